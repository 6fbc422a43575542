/*
 * Assembles the subtitle window's content as stacked layers and keeps them in step with state held
 * elsewhere. The constructor builds the layers once; afterwards subscriptions to the window
 * settings, the chrome, the root state and its toast call the matching apply method, which reads
 * the current state afresh and pushes it into the layers. Pointer and focus changes travel the
 * other way, into the chrome state. Moves between windows are followed separately, so that the
 * window buttons, the key filter and the root state refer to the window the view is in.
 */
#include "App/Subtitle/Views/SubtitleView.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"
#include "App/Subtitle/Views/SubtitleToastView.hpp"
#include "App/Subtitle/Views/SubtitleToolbarBand.hpp"
#include "App/Views/Application/MouseActivityTracker.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/ParentWindowDragBackground.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "App/Views/Window/WindowDragOverlay.hpp"
#include "App/Views/Window/WindowReferenceReader.hpp"

namespace lumenvale {

namespace {

// Finds the host by the address of its handle among the application's top-level widgets; null when
// none of them owns this window.
LumenvaleHostWindow* subtitleViewHostOf(const WindowSystem::Window& window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* host = qobject_cast<LumenvaleHostWindow*>(widget);
        if (host != nullptr && &host->handle() == &window) return host;
    }
    return nullptr;
}

// Reads the number as 0xRRGGBB: 0x1E90FF gives 30, 144 and 255. Bits above the lowest 24 are
// ignored, so the colour is opaque and the opacity travels separately.
QColor subtitleViewSolidColor(std::uint32_t hex) {
    return QColor::fromRgb(static_cast<int>((hex >> 16) & 0xFF), static_cast<int>((hex >> 8) & 0xFF),
                           static_cast<int>(hex & 0xFF));
}

}  // namespace

// windowButtons_ is initialised from environment_, which works because environment_ is declared
// before it: members are built in the order of declaration, not of this list.
SubtitleView::SubtitleView(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), windowButtons_(environment_.root.mainExecutor) {
    setMinimumSize(0, topbarHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // The fallback goes into a copy, so environment_ keeps what the caller gave, and a caller's
    // own isFullScreen is left in place. The host is looked up at each call, and a window without
    // one counts as not full screen.
    SubtitleRootState::Environment root = environment_.root;
    if (!root.isFullScreen) {
        root.isFullScreen = [](const WindowSystem::Window& window) {
            const LumenvaleHostWindow* host = subtitleViewHostOf(window);
            return host != nullptr && host->isFullScreen();
        };
    }
    rootState_ = std::make_unique<SubtitleRootState>(std::move(root));
    windowButtons_.bandHeight = topbarHeight;
    windowButtons_.fadeDuration = 0;

    // Behind everything, taking no clicks: the pointer tracking and the window reference.
    SubtitleChromeState& chrome = environment_.root.chrome;
    tracker_ = new MouseActivityTracker([&chrome] { chrome.setBodyHovering(true); },
                                        [&chrome] { chrome.setBodyHovering(false); }, this);
    windowReader_ = new WindowReferenceReader([this](QWidget* window) { windowChanged(window); }, this);

    // The body: the caption stage inset in the rounded backdrop, over a surface that drags the window.
    bodyContent_ = new QWidget;
    dragBackground_ = new ParentWindowDragBackground(bodyContent_);
    stage_ = new SubtitleCaptionStage({environment_.root.mainExecutor, environment_.captionDisplay,
                                       environment_.captionSettings, &environment_.root.timers,
                                       &environment_.root.notifications, &environment_.clock,
                                       environment_.retryIncompleteTranslations, environment_.captionFollowRecorder,
                                       environment_.reduceMotion, environment_.startListening},
                                      bodyContent_);
    // Siblings created later lie above earlier ones, so the order of construction is the stacking
    // order: body, drag overlay, band, toast.
    body_ = new RoundedWindow({}, bodyContent_, this);
    dragOverlay_ = new WindowDragOverlay(dragExcludedTrailingWidth, this);
    band_ = new SubtitleToolbarBand(this);
    if (environment_.makeToolbar) band_->setToolbar(environment_.makeToolbar(*rootState_));
    toast_ = new SubtitleToastView(this);

    applyWindowSettings();
    applyChrome();
    subscriptions_.push_back(environment_.root.windowSettings.state.subscribe(
        environment_.root.mainExecutor, [this](const SubtitleWindowSettingsViewState&) { applyWindowSettings(); }));
    subscriptions_.push_back(environment_.root.chrome.isPresented.subscribe(environment_.root.mainExecutor,
                                                                            [this](bool) { applyChrome(); }));
    subscriptions_.push_back(rootState_->changed().connect([this] { applyChrome(); }));
    subscriptions_.push_back(rootState_->toast().changed().connect([this] { applyToast(); }));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        focusWatch_ = QObject::connect(application, &QApplication::focusChanged, this,
                                       [this](QWidget*, QWidget* now) { focusMoved(now); });
    }
}

SubtitleView::~SubtitleView() {
    // Before QWidget's destructor, whose close moves the focus while this part is gone.
    QObject::disconnect(focusWatch_);
    subscriptions_.clear();
    // Destroyed while in its window: the window lost its content for good.
    if (hostWindow_ != nullptr && !leftWindow_) rootState_->viewLeftWindow();
}

bool SubtitleView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // A widget without a parent is its own window(), which here means being in no window.
        QWidget* now = window() != this ? window() : nullptr;
        // Going straight from window A to window B runs both branches: A is reported as left, then
        // B becomes the host and the flag is cleared. Going from A to no parent runs only the
        // first; hostWindow_ keeps A and the flag stays set.
        if (hostWindow_ != nullptr && now != hostWindow_ && !leftWindow_) {
            leftWindow_ = true;
            rootState_->viewLeftWindow();
        }
        if (now != nullptr && now != hostWindow_) {
            hostWindow_ = now;
            leftWindow_ = false;
        }
        windowReader_->update([this](QWidget* window) { windowChanged(window); });
    }
    return QWidget::event(event);
}

void SubtitleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from the taskbar shows spontaneously; only the application's own show is an appearance.
    if (!event->spontaneous()) rootState_->viewAppeared();
}

QSize SubtitleView::minimumSizeHint() const {
    const QWidget* toolbar = band_->toolbar();
    return {toolbar != nullptr ? toolbar->minimumSizeHint().width() : 0, topbarHeight};
}

void SubtitleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
}

void SubtitleView::layoutLayers() {
    const QRect all = rect();
    tracker_->setGeometry(all);
    windowReader_->setGeometry(0, 0, 0, 0);
    body_->setGeometry(all);
    // The container fills the body with its content; placed here too, so the stage is in place before a show.
    const QRect inside(QPoint(), all.size());
    bodyContent_->setGeometry(inside);
    dragBackground_->setGeometry(inside);
    // For a view 600 by 300 the insets put the stage at (13, 20), 574 wide and 280 high.
    stage_->setGeometry(inside.marginsRemoved(captionViewportInsets));
    dragOverlay_->setGeometry(all);
    band_->setGeometry(0, 0, width(), topbarHeight);
    // Needs the stage and the band already placed, as it subtracts one position from the other.
    applyBandObstruction();
    toast_->move((width() - toast_->width()) / 2, (height() - toast_->height()) / 2);
    windowButtons_.layout();
}

void SubtitleView::applyWindowSettings() {
    const SubtitleWindowSettingsViewState& state = environment_.root.windowSettings.state.get();
    RoundedWindow::Look look;
    look.cornerRadius = bodyCornerRadius;
    look.cornerRadii = RectangleCornerRadii{bodyCornerRadius, bodyCornerRadius, bodyCornerRadius, bodyCornerRadius};
    look.translucent = false;
    look.solid = subtitleViewSolidColor(state.bgColorHex);
    // The setting is a percentage: 80 becomes 0.8.
    look.opacity = static_cast<double>(state.bgOpacity) / 100.0;
    look.translucentSolidOpacity = 0.15;
    look.hideChrome = false;
    body_->setLook(look);
}

void SubtitleView::applyChrome() {
    // The band must take its new state first: applyBandObstruction asks the band, not the chrome
    // state, whether it shows.
    band_->setPresented(environment_.root.chrome.isPresented.get());
    applyBandObstruction();
    band_->raise();
    toast_->raise();
    windowButtons_.configure(rootState_->windowButtonsVisible(), false);
}

void SubtitleView::applyBandObstruction() {
    // The band lies over the stage's top while it shows: the captions begin below it then.
    const int covered = band_->isPresented() ? band_->geometry().bottom() + 1 - stage_->y() : 0;
    stage_->setTopObstruction(covered);
}

void SubtitleView::applyToast() {
    const SubtitleToastState& toast = rootState_->toast();
    toast_->present(toast.isShown(), toast.icon(), toast.message());
    // Centred again after present(), because the position depends on the toast's current size.
    toast_->move((width() - toast_->width()) / 2, (height() - toast_->height()) / 2);
}

bool SubtitleView::focusNextPrevChild(bool next) {
    // With no toolbar there is nothing to bring out, and a band already presented needs no change;
    // in both cases the key just moves the focus.
    if (!band_->isPresented() && band_->toolbar() != nullptr) {
        environment_.root.chrome.setKeyboardHolding(true);
        // At once: the focus chain skips the toolbar's controls while they are hidden.
        applyChrome();
    }
    return QWidget::focusNextPrevChild(next);
}

void SubtitleView::focusMoved(QWidget* now) {
    // The toolbar stays out while the keyboard is in it, and goes as the pointer says once the focus leaves it.
    SubtitleChromeState& chrome = environment_.root.chrome;
    const bool inToolbar = now != nullptr && band_->isAncestorOf(now);
    // Focus inside the toolbar starts or keeps the hold. Once held, focus elsewhere in this view
    // keeps it too, so tabbing on from the toolbar into the body does not end it. Focus outside
    // the view, or none at all (now is null), releases it.
    if (inToolbar || (chrome.keyboardHolding() && now != nullptr && isAncestorOf(now))) {
        chrome.setKeyboardHolding(true);
    } else if (chrome.keyboardHolding()) {
        chrome.setKeyboardHolding(false);
    }
}

bool SubtitleView::eventFilter(QObject* watched, QEvent* event) {
    // A key press gets as far as the window when the focused widget below has not accepted it, so
    // a control that accepts Home or End keeps them.
    if (watched == keyWindow_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that Page Up on the keypad counts as the plain key, while
        // Ctrl+Home still has a modifier and passes on. A key that scrollForKey turns down passes
        // on as well.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && stage_->captions() != nullptr && stage_->captions()->scrollForKey(key->key())) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SubtitleView::windowChanged(QWidget* window) {
    // The filter moves with the view: left on the old window, it would go on scrolling these
    // captions for keys pressed there. keyWindow_ is a QPointer, so a window already destroyed
    // reads as null and is skipped.
    if (keyWindow_ != window) {
        if (keyWindow_ != nullptr) keyWindow_->removeEventFilter(this);
        keyWindow_ = window;
        if (keyWindow_ != nullptr) keyWindow_->installEventFilter(this);
    }
    auto* host = qobject_cast<LumenvaleHostWindow*>(window);
    // For null, or a window that is not a LumenvaleHostWindow, both the buttons and the root state
    // are given null. The chrome is applied last, so the visibility is configured after the new
    // buttons are attached.
    windowButtons_.attach(host != nullptr ? &host->buttons() : nullptr);
    rootState_->windowReferenceChanged(host != nullptr ? &host->handle() : nullptr);
    applyChrome();
}

}  // namespace lumenvale
