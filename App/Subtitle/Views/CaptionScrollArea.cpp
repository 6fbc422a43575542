#include "App/Subtitle/Views/CaptionScrollArea.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"

namespace lumenvale {

CaptionScrollArea::CaptionScrollArea(TimerService& timers, QWidget* parent) : QScrollArea(parent), timers_(timers) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Never a Tab stop of its own: the keyboard reads the captions through 字幕记录, and the window's keys scroll them.
    setFocusPolicy(Qt::NoFocus);
    installOverlayScrollBar(*this);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::sliderPressed, this, [this] { begin(); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { end(); });
    // Keyboard keys, page keys and clicks on the track arrive as slider actions; a drag is a slider move. An action
    // is announced before the value moves: the scroll begins there, so the driver measures the whole step, and ends
    // once the step is taken (or was none, at either end of the list).
    connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
        discreteAction_ = true;
        begin();
        QTimer::singleShot(0, this, [this] {
            if (!std::exchange(discreteAction_, false)) return;
            end();
        });
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        const int before = std::exchange(lastValue_, value);
        if (verticalScrollBar()->isSliderDown()) {
            step();
        } else if (discreteAction_) {
            // Moved toward the older rows: the person is reading back, as with the wheel.
            if (value < before && coordinator_ != nullptr) coordinator_->userIsReadingBack();
            step();
        }
    });
}

CaptionScrollArea::~CaptionScrollArea() {
    plainWheelQuiet_.cancel();
    if (coordinator_ != nullptr) coordinator_->detachScroll();
}

void CaptionScrollArea::setCoordinator(CaptionFollowDriver::Coordinator* coordinator) {
    coordinator_ = coordinator;
    if (widget() != nullptr && widget() != observedDocument_) {
        observedDocument_ = widget();
        observedDocument_->installEventFilter(this);
    }
    if (coordinator_ != nullptr) coordinator_->attach(this);
}

void CaptionScrollArea::setTopMargin(int margin) {
    if (viewportMargins().top() == margin) return;
    setViewportMargins(0, margin, 0, 0);
    // The viewport's bottom edge stays; a list that follows keeps its newest row in view.
    if (coordinator_ != nullptr) coordinator_->scheduleFollowSync();
}

CaptionScrollSurface::Reading CaptionScrollArea::read() const {
    Reading reading;
    reading.clipY = verticalScrollBar()->value();
    reading.clipHeight = viewport()->height();
    if (const QWidget* document = widget()) {
        reading.hasDocument = true;
        reading.documentHeight = document->height();
        if (const QLayout* layout = document->layout()) reading.rows = layout->count();
        if (rowReader_) rowReader_(reading);
    }
    return reading;
}

bool CaptionScrollArea::scrollForKey(int key) {
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (key) {
        case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
        case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
        case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
        default: return false;
    }
    verticalScrollBar()->triggerAction(action);
    return true;
}

void CaptionScrollArea::scrollTo(double y) { verticalScrollBar()->setValue(static_cast<int>(std::lround(y))); }

void CaptionScrollArea::redraw() {
    if (QWidget* document = widget()) {
        if (QLayout* layout = document->layout()) layout->activate();
        document->update();
    }
    viewport()->update();
}

bool CaptionScrollArea::hasWindow() const { return window() != nullptr && window() != this; }

bool CaptionScrollArea::windowVisible() const {
    const QWidget* top = window();
    return top != nullptr && top->isVisible() && !top->isMinimized();
}

bool CaptionScrollArea::windowFullScreen() const { return window() != nullptr && window()->isFullScreen(); }

const void* CaptionScrollArea::windowIdentity() const {
    auto* host = qobject_cast<LumenvaleHostWindow*>(window());
    if (host == nullptr) return nullptr;
    WindowSystem::Window* handle = &host->handle();
    return handle;
}

bool CaptionScrollArea::canMoveWindow() const { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void CaptionScrollArea::moveWindowBy(int dx) {
    if (QWidget* top = window(); top != nullptr && top != this) top->move(top->pos() + QPoint(dx, 0));
}

void CaptionScrollArea::begin() {
    if (liveScrollActive_) return;
    liveScrollActive_ = true;
    if (coordinator_ != nullptr) coordinator_->userWillStartLiveScroll();
}

void CaptionScrollArea::step() {
    if (coordinator_ != nullptr) coordinator_->userDidLiveScroll();
}

void CaptionScrollArea::end() {
    plainWheelQuiet_.cancel();
    if (!liveScrollActive_) return;
    liveScrollActive_ = false;
    phasedWheel_ = false;
    if (coordinator_ != nullptr) coordinator_->userDidEndLiveScroll();
}

void CaptionScrollArea::wheelEvent(QWheelEvent* event) {
    switch (event->phase()) {
        case Qt::ScrollBegin:
            phasedWheel_ = true;
            begin();
            QScrollArea::wheelEvent(event);
            return;
        case Qt::ScrollUpdate:
        case Qt::ScrollMomentum:
            phasedWheel_ = true;
            begin();
            QScrollArea::wheelEvent(event);
            step();
            return;
        case Qt::ScrollEnd:
            QScrollArea::wheelEvent(event);
            end();
            return;
        case Qt::NoScrollPhase:
            break;
    }
    // A plain wheel has no end: the gesture ends after a short quiet.
    begin();
    const int before = verticalScrollBar()->value();
    QScrollArea::wheelEvent(event);
    // Moved toward the older rows: the person is reading back.
    if (verticalScrollBar()->value() < before && coordinator_ != nullptr) coordinator_->userIsReadingBack();
    step();
    plainWheelQuiet_.cancel();
    plainWheelQuiet_ = timers_.after(plainWheelQuietSeconds, [this] { end(); });
}

bool CaptionScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedDocument_ && event->type() == QEvent::Resize && coordinator_ != nullptr) {
        coordinator_->documentFrameChanged();
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace lumenvale
