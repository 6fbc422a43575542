#pragma once
#include <QString>
#include <QWidget>

namespace lumenvale {

// A fixed value at a row's trailing edge: one line, right-aligned in an 84 px box, cut with "…" when longer.
class TranslationStaticValue final : public QWidget {
public:
    explicit TranslationStaticValue(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;

    static constexpr int boxWidth = 84;
    static constexpr double fontSize = 12.5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace lumenvale
