/*
 * Breaks a text into lines with QTextLayout and takes line count, height and drawing from the same
 * routine, layOut, so measuring and painting follow the same rules. No line breaks are kept
 * between calls: each question and each repaint lays the text out afresh at the width it is given.
 */
#include "App/Settings/Views/Controls/WrappingText.hpp"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace lumenvale {

WrappingText::WrappingText(const QString& text, const QFont& font, const QColor& color, double extraLineSpacing,
                           QWidget* parent)
    : QWidget(parent), text_(text), color_(color), extraLineSpacing_(extraLineSpacing) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    // Every enclosing layout is asked at once: otherwise each level asks its parent one event-loop turn later, and
    // the rows in between are painted cut off.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (ancestor->layout() != nullptr) ancestor->layout()->invalidate();
        // Stops at the text's own window: the layouts of a window that owns this one do not depend
        // on its height.
        if (ancestor->isWindow()) break;
    }
    update();
}

double WrappingText::layOut(QTextLayout& layout, double width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    double y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The extra space goes between lines only, not above the first or below the last: three
        // lines of 16 px with 2 px extra take 52 px.
        if (!first) y += extraLineSpacing_;
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappingText::lineCount(int width) const {
    QTextLayout layout(text_);
    layOut(layout, std::max(1, width));
    return layout.lineCount();
}

int WrappingText::heightForWidth(int width) const {
    QTextLayout layout(text_);
    // A width of zero or less is laid out as 1 px, and the height is rounded up so that a fraction
    // of a pixel does not cut off the last line.
    return static_cast<int>(std::ceil(layOut(layout, std::max(1, width))));
}

QSize WrappingText::sizeHint() const {
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {width, heightForWidth(width)};
}

// A minimum width of zero lets a layout squeeze the text below its one-line width, which is what
// makes it wrap.
QSize WrappingText::minimumSizeHint() const { return {0, heightForWidth(sizeHint().width())}; }

void WrappingText::paintEvent(QPaintEvent*) {
    QTextLayout layout(text_);
    layOut(layout, width());
    QPainter painter(this);
    painter.setPen(color_);
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace lumenvale
