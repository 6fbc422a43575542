/*
 * Routes commands from the menus, the status icon, key events and reopen requests to the window
 * delegate, the session store and the menu bridge. Menu actions enter perform(), which picks the
 * collaborator; key events enter handleKey(), whose matched command goes to performShortcut(), and
 * four of its cases go back through perform(). The collaborators are fetched through environment_
 * for each command, and a null one turns the command into a no-op. A quit request works once
 * installInto() has supplied it, and shouldTerminateNow() leaves the decision to lifecycle_.
 */
#include "App/Launch/Views/LumenvaleShell.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <QMenuBar>
#include <QWindow>

#include "App/Input/QtShortcutKeyEvent.hpp"
#include "App/Launch/Menus/LumenvaleStatusMenuBuilder.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/Persistence/LiveRecordingTracker.hpp"
#include "App/Subtitle/MenuBridge.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"
#include "App/Views/QtString.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"

namespace lumenvale {

// lifecycle_ is built out of environment_, so environment_ has to stay declared before it in the
// class. The callbacks capture this and look the store up when called, so they work although no
// store exists yet; without one they report no listening, no running stop and no open recording.
LumenvaleShell::LumenvaleShell(Environment environment)
    : environment_(std::move(environment)),
      lifecycle_({
          .mainExecutor = environment_.mainExecutor,
          .timers = environment_.timers,
          .clock = environment_.clock,
          .runtimeEvent = environment_.runtimeEvent,
          .isListening = [this] { return environment_.store() != nullptr && environment_.store()->isListening.get(); },
          .hasRunningStop =
              [this] {
                  // A stop counts as running while its task exists and is not done; a finished
                  // task that is still held does not hold up a quit.
                  const LiveTranscriptStore* store = environment_.store();
                  return store != nullptr && store->hasStopTask() && !store->stopTask().isDone();
              },
          .hasOpenRecording =
              [this] {
                  const LiveTranscriptStore* store = environment_.store();
                  return store != nullptr && store->recordingTracker().hasCurrentRecording();
              },
          .stopListening =
              [this](const LiveSessionControlTrigger& trigger) {
                  if (LiveTranscriptStore* store = environment_.store()) store->stopListening(trigger);
              },
          .terminate = [this] { environment_.terminate(); },
      }),
      menus_([this](LumenvaleMenuAction action, std::optional<int> tag) { perform(action, tag); }) {}

LumenvaleShell::~LumenvaleShell() = default;

// The menu bar is also the connection's context object, so the connection ends when menus_
// destroys the bar, and the callback cannot reach a shell whose menus are gone.
void LumenvaleShell::buildMainMenu() {
    menus_.buildMainMenu();
    // The windows are built after the menu; each gets the menu's keys when it first becomes active.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &menus_.buildMainMenu(),
                     [this] { attachWindowShortcuts(); });
}

// Runs on every change of the focused window. That is cheap to repeat, because addShortcutsTo()
// leaves a window alone that has the keys already, and it picks up windows that were still null
// the last time.
void LumenvaleShell::attachWindowShortcuts() {
    ApplicationController* delegate = environment_.delegate();
    if (delegate == nullptr) return;
    for (QWidget* window : {static_cast<QWidget*>(delegate->subtitleWindow()),
                            static_cast<QWidget*>(delegate->historyWindow()),
                            static_cast<QWidget*>(delegate->settingsWindow())}) {
        if (window != nullptr) menus_.addShortcutsTo(*window);
    }
}

// Call this after buildTrayItem(): until then hasStatusIcon() is false and the window would get
// the menu even on a desktop with a tray. The window owns the menu as its Qt parent. Each call
// that gets past the test adds a menu of its own, so one call per window is enough.
void LumenvaleShell::offerStatusMenuWithoutIcon(QWidget& window) {
    if (hasStatusIcon()) return;
    auto* menu = new QMenu(&window);
    menus_.fill(*menu, LumenvaleStatusMenuBuilder::makeMenu());
    window.setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal is emitted only under the CustomContextMenu policy, and its position is relative
    // to the window, while popup() needs screen coordinates.
    QObject::connect(&window, &QWidget::customContextMenuRequested, menu,
                     [&window, menu](const QPoint& at) { menu->popup(window.mapToGlobal(at)); });
}

void LumenvaleShell::buildTrayItem() {
    trayItem_ = std::make_unique<LumenvaleTrayItem>(menus_, [this] { handleReopen(); });
}

// The request is moved into the member first and the hook then gets a copy of the member, so the
// menu's terminate action and the hook run the same request. The parameter must not be used after
// the move.
void LumenvaleShell::installInto(LumenvaleEventHook& hook, std::function<void()> requestQuit) {
    requestQuit_ = std::move(requestQuit);
    hook.setKeyHandler([this](const QKeyEvent& event, bool isPress) { return handleKey(event, isPress); });
    hook.setQuitRequest(requestQuit_);
}

// Every reply other than now counts as no. The quit is then finished later through the terminate
// callback given to lifecycle_.
bool LumenvaleShell::shouldTerminateNow() {
    return lifecycle_.applicationShouldTerminate() == LumenvaleListeningLifecycleHandler::TerminateReply::now;
}

// Built anew for each reopen. The settings and the store are still read only when the handler
// calls these functions, so it sees their state at that moment.
LumenvaleLauncherReopenHandler::Environment LumenvaleShell::reopenEnvironment() {
    return {
        .windowSystem = environment_.windowSystem,
        .mainExecutor = environment_.mainExecutor,
        .launcherClickTogglesRecord = [this] { return environment_.settings().launcherClickTogglesRecord.get(); },
        .keepOnTop = [this] { return environment_.settings().keepOnTop.get(); },
        .startListening =
            [this](const LiveSessionControlTrigger& trigger) {
                if (LiveTranscriptStore* store = environment_.store()) store->startListening(trigger);
            },
        .stopListening =
            [this](const LiveSessionControlTrigger& trigger) {
                if (LiveTranscriptStore* store = environment_.store()) store->stopListening(trigger);
            },
        .hasStatusIcon = [this] { return hasStatusIcon(); },
    };
}

// True means that the handler left the reopen to the default, not that a window was shown.
bool LumenvaleShell::handleReopen() {
    ApplicationController* delegate = environment_.delegate();
    WindowSystem::Window* subtitle =
        delegate != nullptr && delegate->subtitleWindow() != nullptr ? &delegate->subtitleWindow()->handle() : nullptr;
    const bool useDefault = LumenvaleLauncherReopenHandler::handleReopen(subtitle, reopenEnvironment());
    // Without a subtitle window the default reopen is to bring the application forward.
    if (useDefault) environment_.windowSystem.activateIgnoringOtherApps();
    return useDefault;
}

// The tag matters to showWindow alone, which does nothing without one.
void LumenvaleShell::perform(LumenvaleMenuAction action, std::optional<int> tag) {
    ApplicationController* delegate = environment_.delegate();
    MenuBridge* bridge = environment_.bridge();
    using enum LumenvaleMenuAction;
    switch (action) {
        case checkForUpdates:
            if (environment_.checkForUpdates) environment_.checkForUpdates();
            break;
        case showSubtitleWindow:
            if (delegate != nullptr) delegate->showSubtitleWindow();
            break;
        case showHistoryWindow:
            if (delegate != nullptr) delegate->showHistoryWindow();
            break;
        case showSettingsWindow:
            if (delegate != nullptr) delegate->showSettingsWindow();
            break;
        case showWindow:
            if (delegate != nullptr && tag) delegate->showWindow(*tag);
            break;
        case terminate:
            // Empty until installInto() has run; the action does nothing before that.
            if (requestQuit_) requestQuit_();
            break;
        case copyFormattedBilingualSubtitles:
            if (bridge != nullptr) bridge->copyFormattedBilingualSubtitles();
            break;
        case copyAllSubtitles:
            if (bridge != nullptr) bridge->copyAllSubtitles();
            break;
        case clearSubtitles:
            if (bridge != nullptr) bridge->clearSubtitles();
            break;
        case cut:
        case copy:
        case paste:
        case selectAll:
            // The edit commands go to whichever widget has the focus, not to the subtitles behind
            // the bridge.
            LumenvaleMenus::performOnFocusedWidget(action);
            break;
        case none:
            break;
    }
}

void LumenvaleShell::performShortcut(InAppShortcut shortcut) {
    MenuBridge* bridge = environment_.bridge();
    using enum LumenvaleMenuAction;
    switch (shortcut) {
        // The same commands as the menu items.
        case InAppShortcut::history: perform(showHistoryWindow, std::nullopt); break;
        // Unqualified names here are menu actions. InAppShortcut::copy therefore runs the
        // bilingual subtitle copy, while the menu action called copy is the edit command for the
        // focused widget.
        case InAppShortcut::copy: perform(copyFormattedBilingualSubtitles, std::nullopt); break;
        case InAppShortcut::clear: perform(clearSubtitles, std::nullopt); break;
        case InAppShortcut::copyOriginal: perform(copyAllSubtitles, std::nullopt); break;
        case InAppShortcut::pin:
            if (bridge != nullptr) bridge->toggleKeepOnTop();
            break;
        case InAppShortcut::swapLayout:
            if (bridge != nullptr) bridge->toggleCaptionOrder();
            break;
        case InAppShortcut::lyricsLayout:
            if (bridge != nullptr) bridge->cycleSubtitleLayoutMode();
            break;
        case InAppShortcut::toggleWindow:
            handleReopen();
            break;
        case InAppShortcut::toggleRecord:
            if (LiveTranscriptStore* store = environment_.store()) {
                store->startListening(LiveSessionControlTrigger::keyboardShortcut());
            }
            break;
    }
}

// Collects what the matcher needs to know about the focus and the session, then lets it decide.
// The answer is the same kind for a press and for a shortcut override, but a command runs on the
// press alone; otherwise one keystroke would run it twice.
bool LumenvaleShell::handleKey(const QKeyEvent& event, bool isPress) {
    const QWidget* key = QApplication::activeWindow();
    ShortcutContext context;
    // The window is recognised by its title, so the title set on it and this constant have to stay
    // equal.
    context.subtitleWindowIsKey = key != nullptr && key->windowTitle() == qt(LumenvaleWindowPresenter::subtitleTitle);
    QWidget* focused = QApplication::focusWidget();
    context.focusedTextHasSelection = QtShortcutKeyEvent::hasTextSelection(focused);
    // Space belongs to the focused control if it has the focus ring, is enabled and can be
    // pressed, either as a Qt button or as a painted control with an accessible press.
    if (focused != nullptr && KeyboardFocusRing::surrounds(focused) && focused->isEnabled()) {
        const auto* painted = dynamic_cast<const AccessibleControl*>(focused);
        context.focusedButtonTakesSpace = qobject_cast<const QAbstractButton*>(focused) != nullptr ||
                                          (painted != nullptr && painted->hasAccessiblePress());
    }
    // Without a store the phase keeps the default of ShortcutContext.
    if (const LiveTranscriptStore* store = environment_.store()) context.phase = store->sessionPhase.get();
    // Read afresh for every press, so a shortcut changed in the settings window counts from the next one.
    const ShortcutDecision decision = ShortcutMatcher::decide(ShortcutMatcher::bindings(environment_.settings()),
                                                              QtShortcutKeyEvent::fromQt(event), context);
    if (isPress && decision.command) performShortcut(*decision.command);
    return decision.consumed;
}

}  // namespace lumenvale
