/*
 * A frameless top-level widget that brings its own buttons, edge grips and scroll bars and tells
 * observers about its life through notifications that carry its handle. Calls from the
 * WindowSystem side enter through Handle, those for the painted buttons through Buttons, and both
 * act on the host that owns them. Sizing turns on two minimums, the one requested and the one the
 * screen has room for, and layoutOverlays() then places the children. Stacking combines a lasting
 * keep-above with a temporary lift that follows activation. Closing merely hides the window, so
 * the same object is shown again later.
 */
#include "App/Views/Window/LumenvaleHostWindow.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <any>
#include <cstdlib>
#include <string>

#include "App/Desktop/QtX11WindowStates.hpp"
#include "App/Views/Icons/LumenvaleAppIcon.hpp"
#include "App/Views/Window/BackgroundDragQuery.hpp"
#include "App/Views/Window/PendingWindowMove.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"

namespace lumenvale {

// --- The window as WindowSystem sees it ---

class LumenvaleHostWindow::Handle final : public WindowSystem::Window {
public:
    using Size = WindowSystem::Size;

    explicit Handle(LumenvaleHostWindow& host) : host_(host) {}

    std::string title() const override { return host_.windowTitle().toStdString(); }
    bool isVisible() const override { return host_.isVisible(); }
    // Linux desktops offer no capture exclusion: the value is kept for what reads it back.
    void setSharingType(WindowSystem::SharingType type) override { sharingType_ = type; }
    void setLevel(WindowSystem::Level level) override { host_.setKeepAbove(level == WindowSystem::Level::floating); }
    void setCollectionBehavior(std::uint64_t behavior) override {
        behavior_ = behavior;
        host_.setSticky((behavior & WindowSystem::canJoinAllSpaces) != 0);
    }
    std::uint64_t collectionBehavior() const override { return behavior_; }
    void makeKeyAndOrderFront() override {
        // The counter is shared by the host windows and starts at one, so a non-zero
        // pendingKeyRequest_ means this window asked for activation and has not received it yet.
        // Until changeEvent() clears it, the focusWindowChanged handler leaves the lift alone.
        static std::uint64_t requests = 0;
        host_.pendingKeyRequest_ = ++requests;
        if (host_.isMinimized()) host_.showNormal();
        host_.fitIntoScreen();
        // A window kept on top would cover the one asked for.
        host_.setLifted(true);
        host_.show();
        host_.raise();
        host_.activateWindow();
    }
    bool isOnActiveWorkspace() const override { return host_.isVisible() && !host_.isMinimized(); }
    // Goes through orderOut() and not QWidget::close(), so closeEvent() and the willClose callback
    // do not run; observers still get the willClose notification.
    void close() override { host_.orderOut(); }
    void center() override {
        QScreen* screen = host_.screen() != nullptr ? host_.screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        // The first fit settles the size that the centring below is computed from; the second
        // checks the position once the window has moved.
        host_.fitIntoScreen();
        QRect frame = host_.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        host_.move(frame.topLeft());
        host_.fitIntoScreen();
    }
    // The minimum asked for: on a screen smaller than it the window itself is allowed less.
    Size minimumSize() const override {
        return {double(host_.requestedMinimum_.width()), double(host_.requestedMinimum_.height())};
    }
    Size maximumSize() const override {
        // Qt marks a side without a maximum by QWIDGETSIZE_MAX, while this interface uses zero.
        // The two sides are translated separately, and setMaximumSize() maps zero or less back, so
        // a value read here can be handed in again unchanged.
        const auto unbounded = [](int value) { return value >= QWIDGETSIZE_MAX ? 0.0 : double(value); };
        return {unbounded(host_.maximumWidth()), unbounded(host_.maximumHeight())};
    }
    void setMinimumSize(Size size) override { host_.setRequestedMinimumSize(QSize(int(size.width), int(size.height))); }
    void setMaximumSize(Size size) override {
        const auto bounded = [](double value) { return value > 0 ? int(value) : QWIDGETSIZE_MAX; };
        host_.setMaximumSize(bounded(size.width), bounded(size.height));
    }

    WindowSystem::SharingType sharingType() const { return sharingType_; }

private:
    // The host owns this object through handle_, so the reference stays valid for the handle's
    // whole life.
    LumenvaleHostWindow& host_;
    WindowSystem::SharingType sharingType_ = WindowSystem::SharingType::readOnly;
    std::uint64_t behavior_ = 0;
};

// --- The painted window buttons ---

class LumenvaleHostWindow::Buttons final : public WindowButtons {
public:
    // The pointers are copied once, so the host has to fill windowButtons_ before it creates this
    // object. The indices used below count the buttons in this list.
    explicit Buttons(LumenvaleHostWindow& host) : host_(host) {
        for (auto* button : host_.windowButtons_) {
            if (button != nullptr) list_.push_back(button);
        }
    }

    std::size_t count() const override { return list_.size(); }
    double buttonHeight(std::size_t index) const override { return list_[index]->height(); }
    Point origin(std::size_t index) const override { return {double(list_[index]->x()), double(list_[index]->y())}; }
    void setOrigin(std::size_t index, Point origin) override {
        list_[index]->move(qRound(origin.x), qRound(origin.y));
    }
    void setHidden(bool hidden) override {
        for (auto* button : list_) button->setVisible(!hidden);
    }
    void setAlpha(double alpha) override {
        // A fade still running would overwrite the new opacity at its next step.
        if (animation_ != nullptr) animation_->stop();
        for (auto* button : list_) button->setOpacity(alpha);
    }
    void animateAlpha(double alpha, double seconds, std::function<void()> completed) override {
        if (animation_ != nullptr) animation_->stop();
        auto* animation = new QVariantAnimation(&host_);
        // The animation deletes itself when it stops; the QPointer then turns null, which is why
        // the checks before stop() are enough.
        animation_ = animation;
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
        animation->setEasingCurve(curve);
        animation->setDuration(int(seconds * 1000));
        // Starting from the current opacity lets a fade that overtakes another go on from where
        // that one was, without a jump. It reads the first button, so the list must not be empty.
        animation->setStartValue(list_.front()->opacity());
        animation->setEndValue(alpha);
        QObject::connect(animation, &QVariantAnimation::valueChanged, &host_, [this](const QVariant& value) {
            for (auto* button : list_) button->setOpacity(value.toDouble());
        });
        // A stopped fade (overtaken by a newer request) completes too: its completion decides by the newest state.
        QObject::connect(animation, &QVariantAnimation::finished, &host_, std::move(completed));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

private:
    LumenvaleHostWindow& host_;
    std::vector<WindowControlButton*> list_;
    QPointer<QVariantAnimation> animation_;
};

// --- Edge grips: resizing through the window manager ---

class LumenvaleHostWindow::EdgeGrip final : public QWidget {
public:
    EdgeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges) {
        const bool horizontal = edges == Qt::LeftEdge || edges == Qt::RightEdge;
        const bool vertical = edges == Qt::TopEdge || edges == Qt::BottomEdge;
        // The diagonal from top left to bottom right; the two corners left over fall through to
        // the opposite diagonal cursor.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        setCursor(horizontal ? Qt::SizeHorCursor
                  : vertical ? Qt::SizeVerCursor
                  : falling  ? Qt::SizeFDiagCursor
                             : Qt::SizeBDiagCursor);
    }
    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr) {
            window()->windowHandle()->startSystemResize(edges_);
        }
        // Accepted for the other mouse buttons too. An ignored press would travel up to the host
        // window, which takes presses that arrive there as presses on its background.
        event->accept();
    }

private:
    Qt::Edges edges_;
};

// --- The window ---

LumenvaleHostWindow::LumenvaleHostWindow(const Recipe& recipe, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      notifications_(recipe.notifications),
      joinsFullScreen_(recipe.joinsFullScreen),
      releasesImageWhenHidden_(recipe.releasesImageWhenHidden),
      firstSizeScreenShare_(recipe.firstSizeScreenShare),
      liftsAboveKeptWindows_(recipe.liftsAboveKeptWindows) {
    setWindowTitle(recipe.title);
    setWindowIcon(LumenvaleAppIcon::icon());
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    resize(recipe.contentSize);
    setMinimumSize(recipe.minimumSize);
    // Read back from the widget, so that later comparisons with minimumSize() start from the value
    // Qt really holds.
    requestedMinimum_ = minimumSize();
    // A maximum with either side at zero or less counts as none, and Qt's unbounded default stays
    // for both sides.
    if (!recipe.maximumSize.isEmpty()) setMaximumSize(recipe.maximumSize);

    using Kind = WindowControlButton::Kind;
    // button() uses the numeric value of a Kind as an index into this array, so the order here has
    // to match the enum's. The zoom button is also addressed below by its index 2.
    windowButtons_ = {new WindowControlButton(Kind::close, this), new WindowControlButton(Kind::minimise, this),
                      new WindowControlButton(Kind::zoom, this)};
    windowButtons_[2]->setEnabled(recipe.zoomEnabled);
    connect(windowButtons_[0], &QAbstractButton::clicked, this, [this] { close(); });
    connect(windowButtons_[1], &QAbstractButton::clicked, this, [this] { showMinimized(); });
    connect(windowButtons_[2], &QAbstractButton::clicked, this, [this] { toggleZoom(); });

    // The same order as the rectangles in layoutOverlays(): grip i gets rectangle i, and a change
    // to one list needs the same change in the other.
    const Qt::Edges edges[] = {Qt::LeftEdge,
                               Qt::RightEdge,
                               Qt::TopEdge,
                               Qt::BottomEdge,
                               Qt::TopEdge | Qt::LeftEdge,
                               Qt::TopEdge | Qt::RightEdge,
                               Qt::BottomEdge | Qt::LeftEdge,
                               Qt::BottomEdge | Qt::RightEdge};
    for (std::size_t i = 0; i < grips_.size(); ++i) grips_[i] = new EdgeGrip(edges[i], this);

    // Shown only while the root view is taller or wider than a window the screen keeps under its minimum.
    for (auto** bar : {&verticalScroll_, &horizontalScroll_}) {
        *bar = new QScrollBar(bar == &verticalScroll_ ? Qt::Vertical : Qt::Horizontal, this);
        (*bar)->setObjectName(QStringLiteral("hostContentScrollBar"));
        (*bar)->setStyleSheet(QStringLiteral(
            "QScrollBar { background: transparent; border: none; margin: 0; }"
            "QScrollBar::handle { background: rgba(255, 255, 255, 90); border-radius: 3px; min-height: 24px;"
            " min-width: 24px; margin: 2px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
        (*bar)->hide();
        // layoutOverlays() moves the root to the new scroll value. It also sets the ranges, which
        // can clamp a value and so enter it a second time; the nested run finds the range already
        // set and the recursion ends there.
        connect(*bar, &QScrollBar::valueChanged, this, [this] { layoutOverlays(); });
    }

    handle_ = std::make_unique<Handle>(*this);
    buttons_ = std::make_unique<Buttons>(*this);

    // Qt gives no event for the end of a resize, so it is inferred: resizeEvent() restarts this
    // timer, and the resize counts as over once a full interval passes without another one.
    liveResizeTimer_.setSingleShot(true);
    liveResizeTimer_.setTimerType(Qt::PreciseTimer);
    liveResizeTimer_.setInterval(liveResizeEndMilliseconds);
    connect(&liveResizeTimer_, &QTimer::timeout, this, [this] {
        post(WindowNotificationNames::didEndLiveResize);
        Q_EMIT liveResizeChanged(false);
    });

    // The native window exists from here on, so its flags and screen can be watched before the first show.
    winId();
    // Expose events are delivered to the QWindow and not to the widget, so the filter is how
    // eventFilter() gets to see them.
    windowHandle()->installEventFilter(this);
    connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        // The minimum is worked out again from the requested one, so a window that a small screen
        // had cut down gets its full minimum back on a larger one.
        boundMinimumByScreen();
        post(WindowNotificationNames::didChangeScreen);
    });
    // Besides bounding the minimum this gives appliedMinimum_ its first value, against which
    // followMinimumChange() detects changes made from outside.
    boundMinimumByScreen();
    // A box of this window that loses the activation to another program or window takes the lift along.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (lifted_ && !isActiveWindow() && pendingKeyRequest_ == 0 && !isInUse()) setLifted(false);
    });
    layoutOverlays();
}

LumenvaleHostWindow::~LumenvaleHostWindow() = default;

WindowSystem::Window& LumenvaleHostWindow::handle() { return *handle_; }
const WindowSystem::Window& LumenvaleHostWindow::handle() const { return *handle_; }
WindowButtons& LumenvaleHostWindow::buttons() { return *buttons_; }

WindowControlButton* LumenvaleHostWindow::button(WindowControlButton::Kind kind) const {
    return windowButtons_[static_cast<std::size_t>(kind)];
}

// The window takes ownership of the new root and deletes the old one once control returns to the
// event loop. The argument must not be null or the current root, which would be deleted while
// still in use. Lowering keeps the root under the buttons, grips and scroll bars, and show() is
// needed because a widget given a new parent is hidden.
void LumenvaleHostWindow::setRootView(QWidget* root) {
    if (root_ != nullptr) root_->deleteLater();
    root_ = root;
    root->setParent(this);
    root->lower();
    root->show();
    layoutOverlays();
}

QPoint LumenvaleHostWindow::contentScroll() const {
    // Hidden is the bar's own state: before the window is shown no child counts as visible.
    return {horizontalScroll_->isHidden() ? 0 : horizontalScroll_->value(),
            verticalScroll_->isHidden() ? 0 : verticalScroll_->value()};
}

QScrollBar* LumenvaleHostWindow::contentScrollBar(Qt::Orientation orientation) const {
    return orientation == Qt::Vertical ? verticalScroll_ : horizontalScroll_;
}

void LumenvaleHostWindow::post(std::string_view name) {
    // The payload's exact type is WindowSystem::Window*, the address of the handle and not of this
    // widget; an observer's any_cast has to name that type. Without a notification centre the post
    // is dropped.
    if (notifications_ != nullptr) notifications_->post(std::string(name), std::any(&handle()));
}

void LumenvaleHostWindow::layoutOverlays() {
    if (root_ != nullptr) {
        // Where the window is smaller than the minimum asked for, the root keeps the smaller of that minimum and
        // its own, and scrolls over what is left.
        const QSize own = root_->minimumSizeHint().expandedTo(root_->minimumSize()).expandedTo(QSize(0, 0));
        // With a window of 800x500, a requested minimum of 900x600 and a root that needs 1000x560,
        // the bounded need is 900x560. That becomes the content size, leaving 100 pixels to scroll
        // across and 60 down. A window at least as large as the need gives the root its own size
        // and no overflow.
        const QSize content = size().expandedTo(own.boundedTo(requestedMinimum_));
        const auto follow = [](QScrollBar& bar, int overflow, int page) {
            bar.setRange(0, std::max(0, overflow));
            bar.setPageStep(std::max(1, page));
            bar.setSingleStep(24);
            bar.setVisible(overflow > 0);
        };
        follow(*verticalScroll_, content.height() - height(), height());
        follow(*horizontalScroll_, content.width() - width(), width());
        // Read after both ranges are set, since setRange() may have clamped the values and a
        // hidden bar counts as zero. The root then moves left and up by this much.
        const QPoint offset = contentScroll();
        root_->setGeometry(QRect(-offset, content));
    }
    constexpr int scrollBarThickness = 10;
    verticalScroll_->setGeometry(width() - edgeGripThickness - scrollBarThickness, edgeGripThickness,
                                 scrollBarThickness, height() - 2 * edgeGripThickness);
    horizontalScroll_->setGeometry(edgeGripThickness, height() - edgeGripThickness - scrollBarThickness,
                                   width() - 2 * edgeGripThickness, scrollBarThickness);
    verticalScroll_->raise();
    horizontalScroll_->raise();
    const int t = edgeGripThickness;
    const int w = width();
    const int h = height();
    // Left, right, top and bottom strips leave out the corners, which follow in the order top
    // left, top right, bottom left, bottom right.
    const QRect places[] = {{0, t, t, h - 2 * t},     {w - t, t, t, h - 2 * t}, {t, 0, w - 2 * t, t},
                            {t, h - t, w - 2 * t, t}, {0, 0, t, t},             {w - t, 0, t, t},
                            {0, h - t, t, t},         {w - t, h - t, t, t}};
    for (std::size_t i = 0; i < grips_.size(); ++i) {
        grips_[i]->setGeometry(places[i]);
        grips_[i]->raise();
    }
    // Raised last, so that the buttons and not the grips or scroll bars get the clicks wherever
    // they overlap.
    for (auto* button : windowButtons_) button->raise();
}

void LumenvaleHostWindow::setKeepAbove(bool above) {
    keepAbove_ = above;
    // Both states map to the one stays-on-top flag, and a kept window has no use for a lift.
    // Clearing it here means that a later setKeepAbove(false) really drops the window to the
    // normal layer.
    if (above) lifted_ = false;
    applyNativeAbove();
}

void LumenvaleHostWindow::applyNativeAbove() {
    // Through the native window: QWidget::setWindowFlags would hide the window. overrideWindowFlags keeps the
    // widget's own copy in step without touching the native window.
    const bool above = keepAbove_ || lifted_;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, above);
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
}

// A request to lift is granted when another visible host window is kept above, this one is not
// kept itself and its recipe permits lifting. The parameter is reused for that answer, so calling
// with true can also end a lift whose reason has gone.
void LumenvaleHostWindow::setLifted(bool lifted) {
    if (lifted) {
        lifted = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const auto* other = qobject_cast<const LumenvaleHostWindow*>(top);
            if (other != nullptr && other != this && other->isVisible() && other->keepsAbove()) lifted = true;
        }
        lifted = lifted && !keepAbove_ && liftsAboveKeptWindows_;
    }
    // Leaves the native flags untouched when nothing changes; activation changes call this often.
    if (lifted == lifted_) return;
    lifted_ = lifted;
    applyNativeAbove();
}

bool LumenvaleHostWindow::isInUse() const {
    if (isActiveWindow()) return true;
    // A modal box takes the activation from the window it belongs to while the person still works in that window.
    for (const QWidget* active = QApplication::activeWindow(); active != nullptr;) {
        const QWidget* owner = active->parentWidget();
        if (owner == nullptr) break;
        active = owner->window();
        if (active == this) return true;
    }
    return false;
}

QSize LumenvaleHostWindow::roomOnScreen() const {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    // An unlimited room makes the bounding in the callers leave sizes as they are.
    if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // The margins are what the window manager draws around the window. With 28 pixels on top and
    // none elsewhere, an available area of 1920x1040 leaves room for 1920x1012.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    return screen->availableGeometry().marginsRemoved(frame).size();
}

void LumenvaleHostWindow::setRequestedMinimumSize(QSize size) {
    // The second test matters when a view has set another minimum through QWidget since the last
    // bounding: the same request must then be applied again.
    if (size == requestedMinimum_ && minimumSize() == appliedMinimum_) return;
    requestedMinimum_ = size;
    boundMinimumByScreen();
    // The geometry of a full-screen or maximised window belongs to the window manager, and a
    // hidden one is fitted when it is brought to the front.
    if (isVisible() && !isFullScreen() && !isMaximized()) fitIntoScreen();
}

void LumenvaleHostWindow::followMinimumChange() {
    // A minimum that differs from the last applied one was set from outside and becomes the new
    // request. The flag covers our own setMinimumSize(), which can resize the window and arrive
    // here before appliedMinimum_ is up to date; without it the bounded value would replace the
    // requested one.
    if (boundingMinimum_ || minimumSize() == appliedMinimum_) return;
    requestedMinimum_ = minimumSize();
    boundMinimumByScreen();
    if (isVisible() && !isFullScreen() && !isMaximized()) fitIntoScreen();
}

void LumenvaleHostWindow::boundMinimumByScreen() {
    // A request of 1000x700 in a room of 1920x650 gives 1000x650. requestedMinimum_ keeps
    // 1000x700, which the scroll range and later screens are measured by.
    const QSize bounded = requestedMinimum_.boundedTo(roomOnScreen());
    if (bounded != minimumSize()) {
        boundingMinimum_ = true;
        setMinimumSize(bounded);
        boundingMinimum_ = false;
    }
    appliedMinimum_ = minimumSize();
    // Needed even if the window keeps its size, because the root's size also depends on the
    // requested minimum.
    layoutOverlays();
}

void LumenvaleHostWindow::fitIntoScreen() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // Catches a minimum set through QWidget that caused no resize event, before the bounding below
    // would overwrite it with the older request.
    if (minimumSize() != appliedMinimum_) requestedMinimum_ = minimumSize();
    boundMinimumByScreen();
    boundFirstSize();
    const QRect available = screen->availableGeometry();
    const QSize room = roomOnScreen();
    // The minimum is applied last and so wins over the room if the two ever disagree.
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSize());
    if (fitted != size()) resize(fitted);
    const QRect outer = frameGeometry();
    // QRect::right() is one less than left plus width, hence the added one. In an area from 0 to
    // 1920 a frame 800 wide may start between 0 and 1120, so one at 1500 moves to 1120. std::max
    // keeps the upper limit from falling below the lower one, which std::clamp does not permit; a
    // frame wider than the area lines up with its left edge.
    const int x = std::clamp(outer.left(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top()) move(x, y);
}

void LumenvaleHostWindow::setSticky(bool sticky) {
    // Remembered for a hidden window as well; applyDesktopStates() hands it to the window manager
    // after the next show.
    sticky_ = sticky;
    if (isVisible()) QtX11WindowStates::setSticky(*windowHandle(), sticky);
}

void LumenvaleHostWindow::setSkipTaskbar(bool skip) {
    skipTaskbar_ = skip;
    if (isVisible()) QtX11WindowStates::setState(*windowHandle(), "_NET_WM_STATE_SKIP_TASKBAR", skip);
}

void LumenvaleHostWindow::applyDesktopStates() {
    if (!isVisible()) return;
    // Window managers drop these states when a window is withdrawn; a mapped window gets them again.
    QtX11WindowStates::setSticky(*windowHandle(), sticky_);
    QtX11WindowStates::setState(*windowHandle(), "_NET_WM_STATE_SKIP_TASKBAR", skipTaskbar_);
}

void LumenvaleHostWindow::toggleZoom() {
    // Zooming means full screen here, so a window whose recipe does not let it join full screen
    // ignores the request.
    if (!joinsFullScreen_) return;
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

bool LumenvaleHostWindow::event(QEvent* event) {
    if (event->type() == QEvent::Hide) {
        // exposed_ is shared with eventFilter(). Clearing it here reports the change at once, and
        // an expose event that later says the same finds no difference and posts nothing.
        if (exposed_) {
            exposed_ = false;
            post(WindowNotificationNames::didChangeOcclusionState);
        }
        // Once the hide is done: the image may still be flushed while the window is withdrawn.
        if (releasesImageWhenHidden_) QTimer::singleShot(0, this, [this] { releaseImage(); });
    }
    return QWidget::event(event);
}

void LumenvaleHostWindow::releaseImage() {
    // A minimised window is still visible and keeps its image. The smallest image stands in for none: the next show
    // finds it the wrong size and makes the window's own again, painted whole.
    QBackingStore* store = backingStore();
    // The call arrives through a zero timer, so the window may have been shown again in the
    // meantime and then needs its image. The size test skips a store that has already been
    // reduced.
    if (isVisible() || store == nullptr || store->size() == QSize(1, 1)) return;
    store->resize(QSize(1, 1));
}

bool LumenvaleHostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        const bool exposed = windowHandle()->isExposed();
        // Expose events also come for plain repaints; observers hear about the flips alone.
        if (exposed != exposed_) {
            exposed_ = exposed;
            post(WindowNotificationNames::didChangeOcclusionState);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LumenvaleHostWindow::orderOut() {
    if (!isVisible()) return;
    // Observers of the windows on screen learn that this one left, as after a close.
    post(WindowNotificationNames::willClose);
    hide();
}

void LumenvaleHostWindow::closeEvent(QCloseEvent* event) {
    // The owner's callback runs before the observers are told, while the window is still on
    // screen.
    if (willClose) willClose();
    post(WindowNotificationNames::willClose);
    // Accepted: the window hides and lives on.
    event->accept();
}

void LumenvaleHostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Views set the window's minimum through QWidget, which tells nobody; a minimum above the window's size resizes
    // it, and that resize is where a new minimum shows.
    followMinimumChange();
    layoutOverlays();
    if (isVisible()) {
        // The timer starts before the notification goes out, so an observer that resizes the
        // window in answer does not open a second series. Several resizes in quick succession give
        // one start, a didResize for each and one end when the timer runs out. Resizes made by the
        // program while the window is visible count as well.
        const bool starting = !liveResizeTimer_.isActive();
        liveResizeTimer_.start();
        if (starting) {
            post(WindowNotificationNames::willStartLiveResize);
            Q_EMIT liveResizeChanged(true);
        }
    }
    post(WindowNotificationNames::didResize);
}

void LumenvaleHostWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    post(WindowNotificationNames::didMove);
}

void LumenvaleHostWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The activation asked for has arrived, so the focus handler may end the lift again from
        // now on.
        if (isActiveWindow()) pendingKeyRequest_ = 0;
        // Above the kept-on-top windows while in use, its own boxes included; back in its own layer once the person
        // turns elsewhere, also when the desktop never made it active.
        setLifted(isInUse());
        if (isActiveWindow()) {
            // One lifted window at a time: the others go back to their own layer, even where they
            // had no activation change of their own to react to.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* other = qobject_cast<LumenvaleHostWindow*>(top);
                if (other != nullptr && other != this) other->setLifted(false);
            }
        }
        post(isActiveWindow() ? WindowNotificationNames::didBecomeKey : WindowNotificationNames::didResignKey);
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const bool was = old.testFlag(Qt::WindowFullScreen);
        // Minimising and maximising are window state changes too; comparing the full-screen bit
        // before and after leaves them out.
        if (was != isFullScreen()) {
            post(isFullScreen() ? WindowNotificationNames::didEnterFullScreen
                                : WindowNotificationNames::didExitFullScreen);
        }
    }
}

void LumenvaleHostWindow::boundFirstSize() {
    // Written as a negated comparison so that a NaN share is turned away along with zero and
    // negative ones.
    if (shownOnce_ || !(firstSizeScreenShare_ > 0) || isFullScreen() || isMaximized()) return;
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QSize available = screen->availableGeometry().size();
    const QSize share(static_cast<int>(available.width() * firstSizeScreenShare_),
                      static_cast<int>(available.height() * firstSizeScreenShare_));
    // With a share of 0.5 on an available area of 1920x1080 the limit is 960x540, so a first size
    // of 1200x500 becomes 960x500. The minimum wins over the share. fitIntoScreen() may already
    // have done this before the show, and a second pass changes nothing.
    const QSize first = size().boundedTo(share).expandedTo(minimumSize());
    if (first != size()) resize(first);
}

void LumenvaleHostWindow::showEvent(QShowEvent* event) {
    if (!shownOnce_) {
        boundFirstSize();
        // Set after the bounding, which returns at once when this is true. Later shows keep the
        // size the person chose.
        shownOnce_ = true;
    }
    QWidget::showEvent(event);
    // After the map request has reached the window manager.
    QTimer::singleShot(0, this, [this] { applyDesktopStates(); });
}

bool LumenvaleHostWindow::backgroundDragAllowed(const QPoint& position) const {
    // Starts at the deepest child under the point and climbs towards the window, so one refusal
    // along the way is enough. Widgets that do not implement the query are passed over, and bare
    // background with no child permits the drag.
    for (QWidget* widget = childAt(position); widget != nullptr && widget != this; widget = widget->parentWidget()) {
        if (const auto* query = dynamic_cast<const BackgroundDragQuery*>(widget)) {
            if (!query->mouseDownCanMoveWindow(widget->mapFrom(this, position))) return false;
        }
    }
    return true;
}

void LumenvaleHostWindow::wheelEvent(QWheelEvent* event) {
    // Only turns that no view inside took: the root scrolls when the screen keeps the window under its minimum.
    const bool vertical = std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x());
    QScrollBar* bar = vertical ? verticalScroll_ : horizontalScroll_;
    if (bar->isHidden()) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Touchpads report pixels, which are used as they are. Otherwise a wheel notch is 120 units:
    // 120 / 120 * 3 * 24 moves the content by 72 pixels. A positive delta means turning away from
    // the person, so it is subtracted to scroll towards the top, and the bar clamps the result to
    // its range.
    const int step = !pixels.isNull() ? (vertical ? pixels.y() : pixels.x())
                                      : qRound((vertical ? event->angleDelta().y() : event->angleDelta().x()) / 120.0 *
                                               3 * bar->singleStep());
    bar->setValue(bar->value() - step);
    event->accept();
}

void LumenvaleHostWindow::mousePressEvent(QMouseEvent* event) {
    // Only presses that no child took arrive here: they are presses on the background.
    if (event->button() == Qt::LeftButton && backgroundDragAllowed(event->position().toPoint())) {
        // The question above needs the point in window coordinates, while the move gets the global
        // one, which does not shift with the window.
        PendingWindowMove::arm(windowHandle(), event->globalPosition());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace lumenvale
