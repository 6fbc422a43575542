#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTextLayout;

namespace lumenvale {

// A paragraph that wraps at word boundaries over as many lines as the width needs, with extra space between lines;
// its height follows its width, so the row holding it grows.
class WrappingText final : public QWidget {
public:
    WrappingText(const QString& text, const QFont& font, const QColor& color, double extraLineSpacing,
                 QWidget* parent = nullptr);

    QString text() const { return text_; }
    // A new text may need another number of lines: the layout is asked again.
    void setText(const QString& text);
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One line as wide as the text needs.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; answers the height it takes.
    double layOut(QTextLayout& layout, double width) const;

    QString text_;
    QColor color_;
    double extraLineSpacing_;
};

}  // namespace lumenvale
