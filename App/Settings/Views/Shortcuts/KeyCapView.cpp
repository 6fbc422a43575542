/*
 * Draws one keyboard cap whose width follows its text and whose colours follow two flags,
 * highlighted and locked. setCap replaces all three and asks for a new layout, a repaint or
 * neither. sizeHint and paintEvent take the same font from capFont and the same choice of inset
 * from isCompact, so the text is drawn in the room measured for it. The highlighted flag outranks
 * the locked one when the colours are chosen.
 */
#include "App/Settings/Views/Shortcuts/KeyCapView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace keyCapViewDetail {

struct CapLook {
    QColor text;
    QColor fill;
    QColor border;
};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

CapLook look(bool highlighted, bool locked) {
    const QColor white(255, 255, 255);
    if (highlighted) {
        return {white, withAlpha(Theme::accent(), 0.15), Theme::accent()};
    }
    if (locked) return {Theme::txTertiary(), withAlpha(white, 0.035), withAlpha(white, 0.09)};
    return {white, withAlpha(white, 0.08), withAlpha(white, 0.15)};
}

}  // namespace keyCapViewDetail

KeyCapView::KeyCapView(const QString& text, bool isHighlighted, bool isLocked, QWidget* parent)
    : QWidget(parent), text_(text), highlighted_(isHighlighted), locked_(isLocked) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapView::setCap(const QString& text, bool isHighlighted, bool isLocked) {
    if (text == text_ && isHighlighted == highlighted_ && isLocked == locked_) return;
    // The size hint depends on the text and not on the flags, so a change of flags alone repaints
    // without a new layout.
    const bool resized = text != text_;
    text_ = text;
    highlighted_ = isHighlighted;
    locked_ = isLocked;
    if (resized) updateGeometry();
    update();
}

// Empty text is compact too; "Alt", with three characters, is wide.
bool KeyCapView::isCompact() const { return text_.size() < 2 || text_ == QStringLiteral("..."); }

QFont KeyCapView::capFont() const {
    QFont capFont = font();
    capFont.setPointSizeF(fontSize);
    capFont.setBold(true);
    return capFont;
}

QSize KeyCapView::sizeHint() const {
    if (isCompact()) return {side, side};
    const double textWidth = QFontMetricsF(capFont()).horizontalAdvance(text_);
    // A text 38.2 px wide gives 39 + 20 = 59; one 9 px wide gives 29, raised to 32 so the cap is
    // never narrower than it is high.
    return {std::max(side, static_cast<int>(std::ceil(textWidth)) + 2 * wideInset), side};
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const keyCapViewDetail::CapLook capLook = keyCapViewDetail::look(highlighted_, locked_);
    const QRectF cap = QRectF(rect());
    // The frame is the cap: the faint drop shadow beneath it would fall outside the widget.
    QPainterPath body;
    body.addRoundedRect(cap, cornerRadius, cornerRadius);
    painter.fillPath(body, capLook.fill);
    QPainterPath border;
    // The 1 px pen is centred on its path, so the path runs half a pixel inside the cap to keep
    // the whole stroke within the widget; the radius drops from 8 to 7.5 to match.
    border.addRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setPen(QPen(capLook.border, 1));
    painter.drawPath(border);
    painter.setFont(capFont());
    painter.setPen(capLook.text);
    const double inset = isCompact() ? 0 : wideInset;
    painter.drawText(cap.adjusted(inset, 0, -inset, 0), Qt::AlignCenter, text_);
}

}  // namespace lumenvale
