/*
 * Draws a rounded backdrop, keeps one content widget stretched over it and a border widget above
 * that. The backdrop is painted by the container itself, under its children, while the hairline
 * needs its own widget to appear over the content. Both build their outline with shape() from the
 * same Look, so setLook() repaints both. Whenever children are added or the content is replaced,
 * the border is raised again.
 */
#include "App/Views/Window/RoundedWindow.hpp"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "App/Views/Look/ShapeFill.hpp"
#include "App/Views/Look/VisualEffectView.hpp"

namespace lumenvale {

// The hairline over the content; it never takes an event.
class RoundedWindow::Border final : public QWidget {
public:
    explicit Border(RoundedWindow& owner) : QWidget(&owner), owner_(owner) {
        // The border spans the whole container, so without this it would take the presses meant
        // for the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Look& look = owner_.look();
        if (look.hideChrome) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inside the edge: the stroke's centre line runs half a width in.
        const double inset = borderWidth / 2;
        // With a width of 0.5 the inset is 0.25, which keeps the full stroke inside the widget.
        // The radii shrink by the same amount, 12 to 11.75, so the curve stays parallel to the
        // backdrop's edge; a radius of 0 stays 0.
        const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        auto radii = look.cornerRadii;
        double radius = std::max(0.0, look.cornerRadius - inset);
        if (radii) {
            radii = RectangleCornerRadii{std::max(0.0, radii->topLeading - inset),
                                         std::max(0.0, radii->bottomLeading - inset),
                                         std::max(0.0, radii->bottomTrailing - inset),
                                         std::max(0.0, radii->topTrailing - inset)};
        }
        QPen pen(borderColor(), borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawPath(shape(inner, radius, radii));
    }

private:
    RoundedWindow& owner_;
};

RoundedWindow::RoundedWindow(Look look, QWidget* content, QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Must exist before setContent(), which raises it.
    border_ = new Border(*this);
    setContent(content);
}

void RoundedWindow::setLook(const Look& look) {
    look_ = look;
    update();
    border_->update();
}

void RoundedWindow::setContent(QWidget* content) {
    // Setting the same widget again must stop here, or it would be scheduled for deletion while
    // still in use.
    if (content_ == content) return;
    // The container owns its content: the old widget is deleted once control returns to the event
    // loop, so it may be replaced from one of its own handlers.
    if (content_ != nullptr) content_->deleteLater();
    content_ = content;
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
    }
    border_->raise();
}

QPainterPath RoundedWindow::shape(const QRectF& rect, double radius, const std::optional<RectangleCornerRadii>& radii) {
    const RectangleCornerRadii r = radii.value_or(RectangleCornerRadii{radius, radius, radius, radius});
    // No radius may exceed half the shorter side, or neighbouring arcs would overlap: in a 100 by
    // 40 rectangle a radius of 30 becomes 20.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double tl = std::clamp(r.topLeading, 0.0, limit);
    const double tr = std::clamp(r.topTrailing, 0.0, limit);
    const double br = std::clamp(r.bottomTrailing, 0.0, limit);
    const double bl = std::clamp(r.bottomLeading, 0.0, limit);
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // The outline runs clockwise from the top left. Qt counts angles anticlockwise from three
    // o'clock, so this arc starts at the top (90) and sweeps -90 to the right side. A zero radius
    // skips the arc and leaves a square corner.
    if (tr > 0) path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0) path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void RoundedWindow::paintEvent(QPaintEvent* event) {
    if (look_.hideChrome) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape(QRectF(rect()), look_.cornerRadius, look_.cornerRadii);
    const QRect dirty = event->rect();
    if (look_.translucent) {
        // Backdrop layer and tint fade together. The layer's mask follows `cornerRadius` even when the
        // shape has its own per-corner radii.
        painter.setOpacity(look_.opacity);
        VisualEffectView::paint(painter, QRectF(rect()), look_.cornerRadius, dirty);
        // The painter's opacity multiplies this alpha: an opaque colour at 0.7 under an opacity of
        // 0.5 ends at 0.35.
        QColor tint = look_.solid;
        tint.setAlphaF(static_cast<float>(tint.alphaF() * look_.translucentSolidOpacity));
        fillShape(painter, path, tint, dirty);
        return;
    }
    QColor fill = look_.solid;
    // Here the opacity goes into the colour itself: alpha 0.8 at opacity 0.5 fills with 0.4.
    fill.setAlphaF(static_cast<float>(fill.alphaF() * look_.opacity));
    fillShape(painter, path, fill, dirty);
}

void RoundedWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(rect());
    if (content_ != nullptr) content_->setGeometry(rect());
}

void RoundedWindow::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // The border's own creation arrives here while border_ is still null, hence the check.
    if (event->type() == QEvent::ChildAdded && border_ != nullptr) border_->raise();
}

}  // namespace lumenvale
