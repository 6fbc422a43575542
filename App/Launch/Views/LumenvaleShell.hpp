#pragma once
#include <functional>
#include <memory>
#include <optional>

class QWidget;

#include "App/Input/KeyboardLayout.hpp"
#include "App/Input/ShortcutMatcher.hpp"
#include "App/Launch/Lifecycle/LumenvaleLauncherReopenHandler.hpp"
#include "App/Launch/Lifecycle/LumenvaleListeningLifecycleHandler.hpp"
#include "App/Launch/Menus/LumenvaleMenuItem.hpp"
#include "App/Launch/Views/LumenvaleMenus.hpp"
#include "App/Launch/Views/LumenvaleTrayItem.hpp"

class QKeyEvent;

namespace lumenvale {

class ApplicationController;
class AppSettings;
class LiveTranscriptStore;
class LumenvaleEventHook;
class MenuBridge;

// The application shell's commands: the main menu, the status item, the in-app shortcuts, the Dock stand-in
// (a status icon click, a second start, the toggle-window shortcut) and quitting, which waits for a session's
// stop. Collaborators made later than the shell (the delegate, the session store, the menu bridge) are looked up
// when a command runs. GUI thread only; lives as long as the application.
class LumenvaleShell {
public:
    struct Environment {
        WindowSystem& windowSystem;
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
        std::function<ApplicationController*()> delegate;
        std::function<AppSettings&()> settings;
        // Null until the subtitle view made them.
        std::function<LiveTranscriptStore*()> store;
        std::function<MenuBridge*()> bridge;
        std::function<void()> checkForUpdates;
        // Ends the application once a deferred quit is ready.
        std::function<void()> terminate;
    };

    explicit LumenvaleShell(Environment environment);
    ~LumenvaleShell();
    LumenvaleShell(const LumenvaleShell&) = delete;
    LumenvaleShell& operator=(const LumenvaleShell&) = delete;

    // Launch: the main menu, then the status item.
    void buildMainMenu();
    void buildTrayItem();
    // The key handler and the quit request of the application's event hook come from here.
    void installInto(LumenvaleEventHook& hook, std::function<void()> requestQuit);

    void perform(LumenvaleMenuAction action, std::optional<int> tag);
    void performShortcut(InAppShortcut shortcut);
    // The in-app shortcuts' decision for a key press or its shortcut override; true: it goes no further.
    bool handleKey(const QKeyEvent& event, bool isPress);
    // The Dock's reopen with the subtitle window.
    bool handleReopen();
    // A quit from anywhere: true when the application may end now.
    bool shouldTerminateNow();

    LumenvaleListeningLifecycleHandler& lifecycle() { return lifecycle_; }
    LumenvaleMenus& menus() { return menus_; }
    LumenvaleTrayItem* trayItem() { return trayItem_.get(); }
    bool hasStatusIcon() const { return trayItem_ != nullptr && trayItem_->isShown(); }
    // Without a status icon its menu's commands (the windows, the update check, quitting) would be out of reach:
    // the window's context menu offers them then, where nothing inside it has a menu of its own.
    void offerStatusMenuWithoutIcon(QWidget& window);

private:
    LumenvaleLauncherReopenHandler::Environment reopenEnvironment();
    void attachWindowShortcuts();

    Environment environment_;
    LumenvaleListeningLifecycleHandler lifecycle_;
    LumenvaleMenus menus_;
    std::unique_ptr<LumenvaleTrayItem> trayItem_;
    std::function<void()> requestQuit_;
};

}  // namespace lumenvale
