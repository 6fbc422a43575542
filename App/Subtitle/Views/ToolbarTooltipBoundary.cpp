/*
 * Puts the instant tooltip of toolbar controls on screen. A source watches one control and hands
 * its text and frame to the boundary found on the nearest ancestor; the boundary's request list
 * then reports a change, and refresh() turns the request to be shown into a position, a fade and,
 * when one request replaces another, a slide. The tooltip widget is built on first need as a child
 * of the window, so hiding, stacking and deleting it are handled here and not left to the
 * container.
 */
#include "App/Subtitle/Views/ToolbarTooltipBoundary.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include "App/Subtitle/Views/InstantTooltip.hpp"

namespace lumenvale {

// The container carries the boundary as a property, which is how of() finds it. The pointer is
// stored as QObject* because of() reads that exact type before casting back.
ToolbarTooltipBoundary::ToolbarTooltipBoundary(QWidget* container, double edgePadding)
    : QObject(container), container_(container), requests_(edgePadding) {
    setObjectName(coordinateSpaceName);
    container_->setProperty(coordinateSpaceName, QVariant::fromValue(static_cast<QObject*>(this)));
    container_->installEventFilter(this);
    changed_ = requests_.changed().connect([this] { refresh(); });
}

ToolbarTooltipBoundary::~ToolbarTooltipBoundary() {
    // The subscription is replaced before the rest is taken apart, since its callback calls
    // refresh() on this object.
    changed_ = {};
    container_->setProperty(coordinateSpaceName, QVariant());
    // The tooltip lives in the window, which may outlast the container.
    delete tooltip_;
}

ToolbarTooltipBoundary* ToolbarTooltipBoundary::of(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        const QVariant carried = at->property(coordinateSpaceName);
        // The first hit on the way up wins, so a boundary nested inside another takes the controls
        // below it.
        if (carried.isValid()) return static_cast<ToolbarTooltipBoundary*>(carried.value<QObject*>());
    }
    return nullptr;
}

bool ToolbarTooltipBoundary::eventFilter(QObject* watched, QEvent* event) {
    // A new width moves the right-hand limit for the tooltip, and a new position changes where
    // container coordinates land in the window.
    if (watched == container_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) refresh();
    // shown_ stays set here, which is why refresh() also asks whether the tooltip is visible
    // before it slides it.
    if (watched == container_ && event->type() == QEvent::Hide && tooltip_ != nullptr) tooltip_->hide();
    return QObject::eventFilter(watched, event);
}

// With the container at (40, 10) in its window, the point (5, 30) becomes (45, 40).
QPointF ToolbarTooltipBoundary::inWindow(const QPointF& point) const {
    QWidget* window = container_->window();
    return window == container_ ? point : QPointF(container_->mapTo(window, QPoint(0, 0))) + point;
}

void ToolbarTooltipBoundary::ensureTooltip() {
    QWidget* window = container_->window();
    // A container moved to another window needs a new tooltip there. The effect and both
    // animations are children of the old one and go with it, so their pointers are set again
    // below.
    if (tooltip_ != nullptr && tooltip_->parentWidget() == window) return;
    delete tooltip_;
    tooltip_ = new InstantTooltip(window);
    opacity_ = new QGraphicsOpacityEffect(tooltip_);
    opacity_->setOpacity(0);
    tooltip_->setGraphicsEffect(opacity_);
    fade_ = new QVariantAnimation(tooltip_);
    fade_->setDuration(animationMilliseconds);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, tooltip_.data(),
            [this](const QVariant& value) { opacity_->setOpacity(value.toDouble()); });
    connect(fade_, &QVariantAnimation::finished, tooltip_.data(), [this] {
        // The end of a fade-in arrives here too; only a finished fade-out may hide the widget.
        if (!shown_) tooltip_->hide();
    });
    move_ = new QVariantAnimation(tooltip_);
    move_->setDuration(animationMilliseconds);
    move_->setEasingCurve(QEasingCurve::OutCubic);
    connect(move_, &QVariantAnimation::valueChanged, tooltip_.data(),
            [this](const QVariant& value) { tooltip_->placeCapsule(value.toPointF()); });
    shown_ = false;
}

void ToolbarTooltipBoundary::refresh() {
    const auto request = requests_.shownRequest();
    if (!request || !container_->isVisible()) {
        target_.reset();
        // When the tooltip is already going, its running fade is left alone instead of being
        // started again.
        if (!shown_ || tooltip_ == nullptr) return;
        shown_ = false;
        move_->stop();
        fade_->stop();
        // Starting from the present opacity avoids a jump: a fade-in cut off at 0.6 goes from 0.6
        // to 0.
        fade_->setStartValue(opacity_->opacity());
        fade_->setEndValue(0.0);
        fade_->start();
        return;
    }
    ensureTooltip();
    const QString text = QString::fromStdString(request->text);
    const double width = ToolbarTooltipMetrics::size(text).width();
    target_ = QPointF(requests_.xOffset(*request, width, container_->width()),
                      ToolbarTooltipBoundaryModifier::yOffset(*request));
    const QPointF destination = inWindow(*target_);
    // This must be read before show() and before shown_ is set, or a first appearance would count
    // as a replacement.
    const bool replacing = shown_ && tooltip_->isVisible();
    tooltip_->setText(text);
    tooltip_->raise();
    if (replacing) {
        // One request replaced another with no empty moment: the tooltip travels to its new place.
        move_->stop();
        move_->setStartValue(tooltip_->capsuleTopLeft());
        move_->setEndValue(destination);
        move_->start();
    } else {
        tooltip_->placeCapsule(destination);
        tooltip_->show();
    }
    // A refresh during a fade-in, or after it, finds an end value of 1 and lets it be. Otherwise
    // the fade climbs from wherever it stands, say from 0.4 after a broken-off fade-out.
    if (!shown_ || fade_->endValue().toDouble() < 1.0) {
        fade_->stop();
        fade_->setStartValue(opacity_->opacity());
        fade_->setEndValue(1.0);
        fade_->start();
    }
    shown_ = true;
}

ToolbarTooltipSource::ToolbarTooltipSource(QWidget* control) : QObject(control), control_(control) {
    control_->installEventFilter(this);
}

ToolbarTooltipSource::~ToolbarTooltipSource() {
    // The list knows this source by its address, so the entry has to go before the object does.
    // boundary_ is already null if the boundary was destroyed first.
    if (boundary_ != nullptr) boundary_->requests().remove(this);
}

void ToolbarTooltipSource::set(std::optional<QString> text, bool isPresented, double preferredOffsetX) {
    text_ = std::move(text);
    isPresented_ = isPresented;
    preferredOffsetX_ = preferredOffsetX;
    publish();
}

bool ToolbarTooltipSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ParentChange:
            case QEvent::Show:
                publish();
                break;
            case QEvent::Hide:
                // Showing the control again does not bring the tooltip back; that takes another
                // set() with isPresented true.
                isPresented_ = false;
                publish();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ToolbarTooltipSource::publish() {
    // The boundary is looked up on each call because a new parent can lead to a different one. The
    // old boundary loses the request before the new one gets it.
    ToolbarTooltipBoundary* boundary = ToolbarTooltipBoundary::of(control_);
    if (boundary != boundary_) {
        if (boundary_ != nullptr) boundary_->requests().remove(this);
        boundary_ = boundary;
    }
    if (boundary_ == nullptr) return;
    std::optional<ToolbarTooltipRequest> request;
    if (isPresented_ && text_) {
        // mapTo() needs the container to be the control or one of its ancestors, which holds
        // because of() searches only upwards.
        const QPoint origin = control_->mapTo(boundary_->container(), QPoint(0, 0));
        request = ToolbarTooltipRequest{text_->toStdString(),
                                        {double(origin.x()), double(origin.y()), double(control_->width()),
                                         double(control_->height())},
                                        preferredOffsetX_};
    }
    // Joining with no request keeps the sources in the order the controls were shown.
    boundary_->requests().publish(this, std::move(request));
}

}  // namespace lumenvale
