/*
 * Lays a painted thumb over the right edge of a scroll area and drives the area's own hidden
 * scroll bar, which stays the one source of range and position. Scroll actions and the pointer
 * entering call reveal, which shows the thumb at full opacity; settle starts the fade once neither
 * hover nor a drag holds it. Event filters on the area, its viewport and its native window supply
 * hover and geometry. During a live resize of the host window reveal does nothing.
 */
#include "App/Views/Controls/OverlayScrollBar.hpp"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <string>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/WindowDragOverlay.hpp"

namespace lumenvale {

// Stops the build if the window's edge grip ever becomes wide enough to reach the thumb.
static_assert(OverlayScrollBar::edgeInset > LumenvaleHostWindow::edgeGripThickness);

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea& area)
    : QWidget(&area), area_(&area), viewport_(area.viewport()), bar_(area.verticalScrollBar()) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    WindowDragOverlay::markAsControl(*this);
    // Full for the hold, then down to nothing.
    const int total = holdMilliseconds + fadeMilliseconds;
    fade_.setDuration(total);
    fade_.setKeyValueAt(0.0, 1.0);
    // With 800 ms of hold and 250 ms of fade the total is 1050, so opacity stays at 1 until about
    // 0.76 of the run and then falls to 0.
    fade_.setKeyValueAt(static_cast<double>(holdMilliseconds) / total, 1.0);
    fade_.setKeyValueAt(1.0, 0.0);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    QObject::connect(&fade_, &QVariantAnimation::finished, this, [this] {
        opacity_ = 0;
        hide();
    });

    QScrollBar* scrollBar = area.verticalScrollBar();
    // Actions come from the person (wheel, keys, this bar); programmatic scrolling, like a list following its
    // newest row, does not show the bar.
    QObject::connect(scrollBar, &QAbstractSlider::actionTriggered, this, [this] { reveal(); });
    QObject::connect(scrollBar, &QAbstractSlider::valueChanged, this, [this] { update(); });
    QObject::connect(scrollBar, &QAbstractSlider::rangeChanged, this, [this] {
        // Content that now fits leaves nothing to scroll, so the bar goes at once instead of
        // waiting for the fade.
        if (!scrollable()) {
            fade_.stop();
            opacity_ = 0;
            hide();
        }
        update();
    });
    area.installEventFilter(this);
    area.viewport()->installEventFilter(this);

    followHostWindow();
    hide();
    place();
}

// Null once the scroll bar's own destruction began.
QScrollBar* OverlayScrollBar::bar() const { return qobject_cast<QScrollBar*>(bar_.data()); }

bool OverlayScrollBar::scrollable() const {
    const QScrollBar* scrollBar = bar();
    return scrollBar != nullptr && scrollBar->maximum() > scrollBar->minimum();
}

QRect OverlayScrollBar::track() const { return rect().adjusted(0, trackInset, 0, -trackInset); }

QRect OverlayScrollBar::thumbRect() const {
    // The early return also protects the division by range further down, which is above zero only
    // when there is something to scroll.
    if (!scrollable()) return {};
    const QScrollBar& scrollBar = *bar();
    const QRect trackRect = track();
    const double range = scrollBar.maximum() - scrollBar.minimum();
    const double page = std::max(1, scrollBar.pageStep());
    // The thumb takes the share of the track that the page takes of the whole content: a 196 px
    // track, page 200 and range 800 give 196 * 200 / 1000, rounded to 39. The lower bound shrinks
    // with a track shorter than the minimum length, so the clamp's bounds stay in order.
    const int length = std::clamp(static_cast<int>(std::lround(trackRect.height() * page / (range + page))),
                                  std::min(minimumThumbLength, trackRect.height()), trackRect.height());
    const double fraction = (scrollBar.sliderPosition() - scrollBar.minimum()) / range;
    // Only the track left over by the thumb is travelled: in the same example, position 400 is
    // half way, so the top is 2 + 157 / 2, rounded to 81.
    const int top = trackRect.top() + static_cast<int>(std::lround((trackRect.height() - length) * fraction));
    return {width() - thumbWidth - edgeInset, top, thumbWidth, length};
}

void OverlayScrollBar::place() {
    if (viewport_ == nullptr) return;
    const QRect viewport = viewport_->geometry();
    // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
    // the + 1.
    setGeometry(viewport.right() + 1 - barWidth, viewport.top(), barWidth, viewport.height());
}

void OverlayScrollBar::reveal() {
    // Called on each scroll action, so continued scrolling keeps putting the opacity back to 1 and
    // restarting the hold.
    if (liveResizing_ || !scrollable()) return;
    fade_.stop();
    opacity_ = 1;
    place();
    show();
    raise();
    update();
    settle();
}

// Fades unless the pointer or a drag still holds the bar.
void OverlayScrollBar::settle() {
    // While the pointer is over the area nothing starts the fade, so the bar stays at full opacity
    // until the leave event calls this again.
    if (hovered_ || dragging_ || isHidden()) return;
    fade_.stop();
    fade_.start();
}

void OverlayScrollBar::setLiveResizing(bool resizing) {
    liveResizing_ = resizing;
    // The end of a resize only lifts the block; the bar comes back with the next scroll action or
    // enter event.
    if (!resizing) return;
    fade_.stop();
    opacity_ = 0;
    hide();
}

// An area shown in another window (or first shown in one) follows that window's edge drags.
void OverlayScrollBar::followHostWindow() {
    auto* host = qobject_cast<LumenvaleHostWindow*>(area_->window());
    // Returning for an unchanged host keeps repeated show events from connecting the signal twice.
    // A window of another type gives null, which clears the resize block.
    if (host == hostWindow_) return;
    QObject::disconnect(hostResize_);
    hostWindow_ = host;
    setLiveResizing(host != nullptr && host->isInLiveResize());
    if (host != nullptr) {
        hostResize_ = QObject::connect(host, &LumenvaleHostWindow::liveResizeChanged, this,
                                       [this](bool resizing) { setLiveResizing(resizing); });
    }
}

void OverlayScrollBar::checkPresence() {
    const bool inside = area_->isVisible() && area_->rect().contains(area_->mapFromGlobal(QCursor::pos()));
    if (inside || dragging_) return;
    hovered_ = false;
    settle();
}

void OverlayScrollBar::watchWindow() {
    // The native window may not exist yet when the bar is constructed, so it is looked up when the
    // pointer enters. The filter is taken off the previous window first, so only one is watched at
    // a time.
    QWindow* window = area_->window()->windowHandle();
    if (window == watchedWindow_) return;
    if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window != nullptr) window->installEventFilter(this);
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    // A move by the window manager ends with no leave (X11 drops it after its grab): where the pointer rests once
    // the window has moved says whether it is still over the area. Nothing else looks while the pointer rests.
    if (watched == watchedWindow_ && event->type() == QEvent::Move && hovered_) checkPresence();
    if (watched == area_) {
        switch (event->type()) {
            case QEvent::Enter:
                hovered_ = true;
                watchWindow();
                reveal();
                break;
            case QEvent::Leave:
                hovered_ = false;
                settle();
                break;
            case QEvent::Resize:
            case QEvent::LayoutRequest:
                place();
                break;
            case QEvent::Show:
                followHostWindow();
                break;
            default:
                break;
        }
    } else if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        place();
    }
    // The filter only observes; the area, viewport and window still handle their events.
    return false;
}

void OverlayScrollBar::paintEvent(QPaintEvent*) {
    const QRect thumb = thumbRect();
    if (thumb.isEmpty() || opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor colour = dragging_ ? Theme::scrollThumbDragged() : Theme::scrollThumb();
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity_));
    painter.setBrush(colour);
    const double radius = thumbWidth / 2.0;
    painter.drawRoundedRect(QRectF(thumb), radius, radius);
}

void OverlayScrollBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !scrollable()) return;
    const QRect thumb = thumbRect();
    const int y = event->position().toPoint().y();
    // A press above or below the thumb moves one page through triggerAction, whose signal also
    // reveals the bar. Only a press on the thumb itself starts a drag.
    if (y < thumb.top()) {
        bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    }
    if (y > thumb.bottom()) {
        bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    }
    dragging_ = true;
    // Remembers where the thumb was gripped, so it does not jump to the pointer: a press at y 90
    // on a thumb whose top is 81 gives 9.
    dragOffset_ = y - thumb.top();
    fade_.stop();
    opacity_ = 1;
    bar()->setSliderDown(true);
    update();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_ || !scrollable()) return;
    QScrollBar& scrollBar = *bar();
    const QRect trackRect = track();
    const int travel = trackRect.height() - thumbRect().height();
    // A thumb that fills its track cannot move, and the division below needs a positive travel.
    if (travel <= 0) return;
    const double fraction =
        std::clamp((event->position().y() - dragOffset_ - trackRect.top()) / travel, 0.0, 1.0);
    // The inverse of thumbRect: with that offset of 9, travel 157 and track top 2, the pointer at
    // y 100 gives 89 / 157 of the range, so 454 of 800.
    scrollBar.setSliderPosition(scrollBar.minimum() +
                                static_cast<int>(std::lround(fraction * (scrollBar.maximum() - scrollBar.minimum()))));
}

void OverlayScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_) return;
    dragging_ = false;
    if (QScrollBar* scrollBar = bar()) scrollBar->setSliderDown(false);
    // The pointer may have left the area during the drag, so hover is read afresh before settle
    // decides on the fade.
    hovered_ = area_->underMouse();
    update();
    settle();
}

void OverlayScrollBar::wheelEvent(QWheelEvent* event) {
    // The bar lies over the content: the wheel scrolls the area as it would anywhere else on it.
    if (viewport_ != nullptr) QCoreApplication::sendEvent(viewport_, event);
}

OverlayScrollBar* installOverlayScrollBar(QAbstractScrollArea& area) {
    // The policy only hides the classic bars. The vertical QScrollBar still keeps its range and
    // value, which the overlay depends on.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return new OverlayScrollBar(area);
}

}  // namespace lumenvale
