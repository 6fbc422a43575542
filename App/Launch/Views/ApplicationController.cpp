/*
 * Brings the windowed application up and then answers for its subtitle, history and settings
 * windows. launch() sets the look, awaits the start-up services, builds the windows through
 * build() from their recipes and applies the stored settings near the end. After that, control
 * comes back in three ways: window notifications, which hostOf() turns into one of the three
 * windows; the willClose callback of a window; and the show actions, which go on to the presenter.
 * The three window pointers are set one by one during the launch, while windows_ is filled once
 * they are built and serves the close check and the destructor.
 */
#include "App/Launch/Views/ApplicationController.hpp"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <any>
#include <charconv>
#include <cmath>

#include "App/History/HistoryWindowLayout.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowResizePolicy.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"

namespace lumenvale {

// The presenter is built from the members because both parameters have been moved from by then, so
// environment_ and collaborators_ must stay declared before presenter_. keepOnTop goes in as a
// lambda, so the setting is read when the presenter asks and not at construction.
ApplicationController::ApplicationController(Environment environment, Collaborators collaborators)
    : environment_(std::move(environment)),
      collaborators_(std::move(collaborators)),
      presenter_({environment_.windowSystem,
                  [this] { return environment_.settings().keepOnTop.get(); },
                  collaborators_.applyHistoryFirstShowFrame}) {
    // Subscribed before any window exists: until launch() has stored a window pointer, hostOf()
    // finds no match and the event is dropped.
    observeWindowEvents();
    qApp->installEventFilter(&dialogStacking_);
    if (collaborators_.applicationWillTerminate) {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, collaborators_.applicationWillTerminate);
    }
}

// The windows are created without a parent, so they are deleted here. The event filter and the
// subscriptions go first, since both lead back into this object. An entry whose window is already
// gone reads as null, and deleting null does nothing.
ApplicationController::~ApplicationController() {
    qApp->removeEventFilter(&dialogStacking_);
    subscriptions_.clear();
    for (auto& window : windows_) delete window.data();
}

// --- Recipes ---

LumenvaleHostWindow::Recipe ApplicationController::subtitleRecipe() {
    // Kept on top of the video it captions: at first no more than half its screen either way.
    LumenvaleHostWindow::Recipe recipe{qt(LumenvaleWindowPresenter::subtitleTitle), QSize(900, 540), QSize(650, 46),
                                       QSize(), true, true};
    // Half of a 1920x1080 screen is 960x540, so the 900x540 content fits; on 1366x768 the limit is
    // 683x384 and the window opens smaller.
    recipe.firstSizeScreenShare = 0.5;
    return recipe;
}

LumenvaleHostWindow::Recipe ApplicationController::historyRecipe(bool hasRecordings) {
    // The first content size is the first-show frame's target; the window is scaled to its screen when it shows.
    using namespace HistoryWindowLayout;
    const QSize content = hasRecordings ? QSize(static_cast<int>(withRecordingsWidth), static_cast<int>(withRecordingsHeight))
                                        : QSize(static_cast<int>(emptyWidth), static_cast<int>(emptyHeight));
    // The minimum width follows the same choice as the content size, 680 with recordings and 758
    // without; the minimum height is 648 in both cases.
    return {.title = qt(LumenvaleWindowPresenter::historyTitle),
            .contentSize = content,
            .minimumSize = QSize(hasRecordings ? 680 : 758, 648),
            .releasesImageWhenHidden = true,
            // Large and read at length beside the live captions: the kept-on-top subtitle window stays above it.
            .liftsAboveKeptWindows = false};
}

// Filled by position, so the values depend on the member order of Recipe. The width is 680 in all
// three sizes; only the height differs.
LumenvaleHostWindow::Recipe ApplicationController::settingsRecipe() {
    return {qt(LumenvaleWindowPresenter::settingsTitle), QSize(680, 680), QSize(680, 680), QSize(680, 1100), false,
            false, nullptr, true};
}

// Static and free of controller state, which lets launch() run this blocking read on the worker.
bool ApplicationController::indexHoldsRecording(const std::filesystem::path& appSupportBase) {
    return HistoryWindowLayout::hasRecordings(appSupportBase);
}

// The style is set before the palette because changing the style resets the application's colours;
// the other way round the dark palette would be lost.
void ApplicationController::applyLook() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x20));
    palette.setColor(QPalette::WindowText, QColor(0xF2, 0xF2, 0xF4));
    palette.setColor(QPalette::Base, QColor(0x16, 0x16, 0x18));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    palette.setColor(QPalette::ToolTipBase, QColor(0x2C, 0x2C, 0x2F));
    palette.setColor(QPalette::ToolTipText, QColor(0xF2, 0xF2, 0xF4));
    palette.setColor(QPalette::Text, QColor(0xF2, 0xF2, 0xF4));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    palette.setColor(QPalette::Button, QColor(0x2C, 0x2C, 0x2F));
    palette.setColor(QPalette::ButtonText, QColor(0xF2, 0xF2, 0xF4));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Link, QColor(33, 187, 84));
    palette.setColor(QPalette::Highlight, selectionColor());
    palette.setColor(QPalette::HighlightedText, QColor(0xF2, 0xF2, 0xF4));
    // The calls above without a group set a role for every group, disabled included, so these
    // overrides have to come after them.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6E, 0x6E, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6E, 0x6E, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x6E, 0x73));
    // Fusion etches disabled menu text with a copy in the light colour one pixel down and right: on the dark menus
    // that copy is a white outline that makes a dimmed entry look embossed instead of dim.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    QApplication::setPalette(palette);
    // Pixel sizes: the layouts are measured in points of a 1x screen, and Qt scales pixels with the device ratio.
    QApplication::setFont(Theme::font(13));
}

// --- Log texts ---

std::string ApplicationController::decimalText(double value) {
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back as the same value, at
    // most 24 characters for a double, so the buffer cannot run out and the error code is not
    // looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Only plain whole numbers get the suffix: 900 becomes "900.0", 0.5 stays as it is, and 100000
    // stays "1e+05" because the exponent form is shorter. Infinity and NaN are left as words.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// QRect(0, 25, 900, 540) gives "(0.0, 25.0, 900.0, 540.0)".
std::string ApplicationController::frameText(const QRect& frame) {
    return "(" + decimalText(frame.x()) + ", " + decimalText(frame.y()) + ", " + decimalText(frame.width()) + ", " +
           decimalText(frame.height()) + ")";
}

std::string ApplicationController::sizeText(const QSize& size) {
    return "(" + decimalText(size.width()) + ", " + decimalText(size.height()) + ")";
}

void ApplicationController::logWindow(std::string_view heading, LumenvaleHostWindow& window) const {
    // The lambda holds the heading and the window by reference, so it must not be kept and run
    // after this method has returned.
    LumenvaleLog::ui().debug([&] {
        const QWidget* content = window.rootView();
        return std::string(heading) + " Window '" + window.windowTitle().toStdString() +
               "' frame: " + frameText(window.frameGeometry()) +
               ", contentView size: " + sizeText(content != nullptr ? content->size() : QSize(0, 0));
    });
}

// --- Launch ---

LumenvaleHostWindow* ApplicationController::build(const LumenvaleHostWindow::Recipe& recipe, QWidget* root,
                                                  double toolbarHeight) {
    // Copied because the recipes are static and know nothing of this controller's notification
    // centre, which each window needs in order to post its events.
    LumenvaleHostWindow::Recipe posting = recipe;
    posting.notifications = &environment_.notifications;
    auto* window = new LumenvaleHostWindow(posting);
    // A window without a registered root still gets an empty one, so its content size is what it is.
    window->setRootView(root != nullptr ? root : new QWidget());
    window->handle().center();
    environment_.windowSystem.addWindow(*window);
    windowButtons_.setToolbarHeight(window->handle(), toolbarHeight);
    // Runs before the window hides. The raw window pointer is fine to capture, as the callback is
    // stored in that same window and goes with it.
    window->willClose = [this, window] {
        if (window == subtitleWindow_ && collaborators_.stopListening) {
            collaborators_.stopListening("window.subtitle.close");
        }
        // Quits only if both collaborators are connected, no status icon shows and no other window
        // is on screen. The closing window is left out of the search because it still counts as
        // visible here. With history minimised and settings hidden, closing the subtitle window
        // therefore queues the quit.
        if (collaborators_.hasStatusIcon && !collaborators_.hasStatusIcon() && collaborators_.quit &&
            std::none_of(windows_.begin(), windows_.end(), [window](const QPointer<LumenvaleHostWindow>& other) {
                // A minimised window is no way back: nothing of it is on screen.
                return other != nullptr && other != window && other->isVisible() && !other->isMinimized();
            })) {
            // After the close is done: the quit stops and saves the session first, as 退出 does.
            QTimer::singleShot(0, window, [quit = collaborators_.quit] { quit(); });
        }
    };
    return window;
}

// A coroutine that uses members after each wait, so the controller must outlive it. The functions
// in environment_ are called unchecked and must all be set, unlike the collaborators, which may be
// empty.
Task<void> ApplicationController::launch() {
    applyLook();
    co_await environment_.prepareStartupServices();
    if (collaborators_.buildMainMenu) collaborators_.buildMainMenu();
    if (collaborators_.buildTrayItem) collaborators_.buildTrayItem();
    LumenvaleLog::app().notice("Lumenvale internal tools enabled: false");

    // The subtitle window is built even without a root view, since build() then puts in an empty
    // widget; the other two are skipped when theirs is not connected.
    QWidget* subtitleRoot = collaborators_.makeSubtitleRootView ? collaborators_.makeSubtitleRootView() : nullptr;
    subtitleWindow_ = build(subtitleRecipe(), subtitleRoot, subtitleToolbarHeight);
    FloatingSubtitleWindowConfigurator::configure(subtitleWindow_->handle(),
                                                  environment_.settings().keepOnTop.get());

    // The index is probed only for the history window's size, so only when that window is built.
    if (collaborators_.makeHistoryRootView) {
        // The path is copied into the probe, so the worker never reads this object.
        auto probe = [base = environment_.appSupportBase] { return indexHoldsRecording(base); };
        const bool hasRecordings = co_await offload(environment_.worker, std::move(probe));
        historyWindow_ = build(historyRecipe(hasRecordings), collaborators_.makeHistoryRootView(), historyToolbarHeight);
    }
    if (collaborators_.makeSettingsRootView) {
        settingsWindow_ = build(settingsRecipe(), collaborators_.makeSettingsRootView(), settingsToolbarHeight);
    }

    subtitleWindow_->handle().center();
    subtitleWindow_->handle().makeKeyAndOrderFront();
    if (collaborators_.offerStatusMenu) collaborators_.offerStatusMenu(*subtitleWindow_);
    // Only now that the subtitle window is up: a notice shown before it would open beneath it.
    if (LumenvaleApplication::isNativeWayland()) LumenvaleApplication::showNativeWaylandNotice(subtitleWindow_);
    // Filled only after the last wait, so the loop below, the close check and the destructor see
    // the finished set.
    windows_ = {subtitleWindow_};
    if (historyWindow_ != nullptr) windows_.push_back(historyWindow_);
    if (settingsWindow_ != nullptr) windows_.push_back(settingsWindow_);

    for (auto& window : windows_) {
        // First placement of the buttons; later the resize and key handlers repeat it.
        windowButtons_.positionButtons(window->handle(), window->buttons());
        logWindow("=== INITIAL WINDOW ===", *window);
    }

    AppSettings& settings = environment_.settings();
    // Applied after the windows have been added to the window system, so a setting that acts on
    // windows finds them there.
    settings.applyTaskbarIcon();
    settings.applyCaptureProtection();
    settings.applyLaunchAtLogin();
    settings.applyKeepOnTop();
    environment_.bootstrapPermissions();
    if (collaborators_.startResidentMemorySentinel) collaborators_.startResidentMemorySentinel("app.launch");
    environment_.windowSystem.activateIgnoringOtherApps();
}

// --- Window events ---

LumenvaleHostWindow* ApplicationController::hostOf(const std::any& payload) const {
    // The pointer form of any_cast gives null on another type instead of throwing. The type must
    // match exactly: a payload holding a pointer to a derived window class is not recognised.
    const auto* window = std::any_cast<WindowSystem::Window*>(&payload);
    if (window == nullptr || *window == nullptr) return nullptr;
    // The windows built so far, including those built before `windows_` is set at the end of the launch.
    for (LumenvaleHostWindow* host : {subtitleWindow_.data(), historyWindow_.data(), settingsWindow_.data()}) {
        if (host != nullptr && &host->handle() == *window) return host;
    }
    return nullptr;
}

void ApplicationController::observeWindowEvents() {
    auto& center = environment_.notifications;
    // Wraps a handler so that it runs only for one of the three windows. The handler is copied
    // into the observer because it outlives this function, and the subscription is kept in
    // subscriptions_.
    const auto observe = [&](std::string_view name, std::function<void(LumenvaleHostWindow&)> handler) {
        subscriptions_.push_back(center.addObserver(std::string(name), [this, handler](const std::any& payload) {
            if (auto* host = hostOf(payload)) handler(*host);
        }));
    };
    const auto reassertIfSubtitle = [this](LumenvaleHostWindow& window) {
        if (&window == subtitleWindow_) LumenvaleWindowResizePolicy::reassertSubtitleLimits(window.handle());
    };
    observe(WindowNotificationNames::didResize, [this, reassertIfSubtitle](LumenvaleHostWindow& window) {
        // Limits first, so that the buttons are placed and the frame is logged after any
        // correction.
        reassertIfSubtitle(window);
        windowButtons_.positionButtons(window.handle(), window.buttons());
        logWindow("=== WINDOW RESIZED ===", window);
    });
    // Moving or changing screen leaves the buttons alone and only renews the subtitle window's
    // limits.
    observe(WindowNotificationNames::didMove, reassertIfSubtitle);
    observe(WindowNotificationNames::didChangeScreen, reassertIfSubtitle);
    observe(WindowNotificationNames::didBecomeKey, [this, reassertIfSubtitle](LumenvaleHostWindow& window) {
        reassertIfSubtitle(window);
        windowButtons_.positionButtons(window.handle(), window.buttons());
        logWindow("=== WINDOW KEY ===", window);
    });
    observe(WindowNotificationNames::didResignKey, [this](LumenvaleHostWindow& window) {
        windowButtons_.positionButtons(window.handle(), window.buttons());
    });
}

// --- Actions ---

void ApplicationController::showSubtitleWindow() {
    // The pointer is null before the launch has built the window, so a null handle is passed on
    // instead of being dereferenced.
    presenter_.showSubtitleWindow(subtitleWindow_ != nullptr ? &subtitleWindow_->handle() : nullptr);
}

void ApplicationController::showHistoryWindow() { presenter_.showHistoryWindow(); }

void ApplicationController::showSettingsWindow() { presenter_.showSettingsWindow(); }

// The enum values are the tags themselves, so renumbering WindowTag would send existing callers to
// another window: 1 opens the history.
void ApplicationController::showWindow(int tag) {
    switch (tag) {
        case static_cast<int>(WindowTag::subtitle): showSubtitleWindow(); break;
        case static_cast<int>(WindowTag::history): showHistoryWindow(); break;
        case static_cast<int>(WindowTag::settings): showSettingsWindow(); break;
        default: break;
    }
}

}  // namespace lumenvale
