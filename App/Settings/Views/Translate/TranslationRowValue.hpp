#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

namespace lumenvale {

// A value text in a fixed-width slot at a row's trailing edge: right-aligned, wrapped over at most two lines (the
// second cut with "…" when the text needs more), 2 px between the lines. A placeholder is dimmer and lighter.
class TranslationRowValue final : public QWidget {
public:
    TranslationRowValue(const QString& text, bool isPlaceholder, double width, QWidget* parent = nullptr);

    void setValue(const QString& text, bool isPlaceholder);
    QString text() const { return text_; }
    bool isPlaceholder() const { return isPlaceholder_; }
    // The lines as drawn.
    QStringList lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int maximumLines = 2;
    static constexpr double lineSpacing = 2;
    static constexpr double fontSize = 12.5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool isPlaceholder_;
    int width_;
};

}  // namespace lumenvale
