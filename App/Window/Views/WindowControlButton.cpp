/*
 * Paints a round window button and tracks the pointer so that its glyph shows only on hover.
 * Enter, leave and hide events set hovered_, setOpacity() sets opacity_, and paintEvent() combines
 * both with the enabled and pressed states. What a click does is left to the users of the button's
 * signals.
 */
#include "App/Window/Views/WindowControlButton.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lumenvale {

namespace {
constexpr int diameter = 12;

QColor colour(WindowControlButton::Kind kind) {
    switch (kind) {
        case WindowControlButton::Kind::close: return QColor(0xFF, 0x5F, 0x57);
        case WindowControlButton::Kind::minimise: return QColor(0xFE, 0xBC, 0x2E);
        case WindowControlButton::Kind::zoom: return QColor(0x28, 0xC8, 0x40);
    }
    return {};
}
}  // namespace

WindowControlButton::WindowControlButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setFixedSize(diameter, diameter);
    // Without keyboard focus, a click on the button leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // Indexed by the enum's value, so the order must match Kind: close, minimise, zoom.
    static constexpr const char* names[] = {"关闭", "最小化", "全屏"};
    setAccessibleName(QString::fromUtf8(names[static_cast<int>(kind)]));
}

QSize WindowControlButton::sizeHint() const { return {diameter, diameter}; }

void WindowControlButton::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::hideEvent(QHideEvent* event) {
    // No update() is needed, as the button is painted again when it next shows.
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // The inset turns the 12-point square into an 11-point disc centred on (6, 6), which leaves
    // room for the outline.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = isEnabled() ? colour(kind_) : QColor(0x4A, 0x4A, 0x4D);
    painter.setPen(QPen(fill.darker(130), 0.5));
    painter.setBrush(isDown() ? fill.darker(120) : fill);
    painter.drawEllipse(disc);
    if (!hovered_ || !isEnabled()) return;
    // The glyph shows under the pointer only, as the desktop's own buttons do.
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = disc.center();
    // Half the glyph's extent: around a centre of 6, the cross runs from 3.4 to 8.6.
    constexpr double r = 2.6;
    switch (kind_) {
        case Kind::close:
            painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
            painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
            break;
        case Kind::minimise: painter.drawLine(c + QPointF(-r - 0.6, 0), c + QPointF(r + 0.6, 0)); break;
        // Two filled triangles point to opposite corners. The first has its corners at (3.4, 3.4),
        // (7.56, 3.4) and (3.4, 7.56); the second mirrors it through the centre, leaving a
        // diagonal gap between them.
        case Kind::zoom: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            QPainterPath arrows;
            arrows.moveTo(c + QPointF(-r, -r));
            arrows.lineTo(c + QPointF(r * 0.6, -r));
            arrows.lineTo(c + QPointF(-r, r * 0.6));
            arrows.closeSubpath();
            arrows.moveTo(c + QPointF(r, r));
            arrows.lineTo(c + QPointF(-r * 0.6, r));
            arrows.lineTo(c + QPointF(r, -r * 0.6));
            arrows.closeSubpath();
            painter.drawPath(arrows);
            break;
        }
    }
}

}  // namespace lumenvale
