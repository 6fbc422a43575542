#pragma once
#include <QColor>
#include <QPointer>
#include <any>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/DialogStacking.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Window/LumenvaleWindowButtonsController.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

class AppSettings;
class NotificationCenter;
class QtWindowSystem;

// Launches the windowed application and answers the events of its three windows and the window-showing actions.
// It lives until the process ends; so do the windows, which a close only hides. GUI thread only.
class ApplicationController {
public:
    struct Environment {
        QtWindowSystem& windowSystem;
        Executor& mainExecutor;
        // Blocking reads at launch (the recording index probe).
        Executor& worker;
        // Where the windows post their events (WindowNotificationNames) and where the delegate hears them.
        NotificationCenter& notifications;
        std::filesystem::path appSupportBase;
        // The start-up services (settings, log, catalog repairs, pruning, warm-up); awaited before any window.
        std::function<Task<void>()> prepareStartupServices;
        std::function<AppSettings&()> settings;
        std::function<void()> bootstrapPermissions;
    };

    // What later parts of the application connect; each may stay empty.
    struct Collaborators {
        std::function<void()> buildMainMenu;
        std::function<void()> buildTrayItem;
        // Called once when the application is about to quit, after the event loop has ended.
        std::function<void()> applicationWillTerminate;
        // Starts taking screenshots of the subtitle window while that setting is on (a start-up step).
        std::function<void()> startScreenshotObserver;
        // Asked when the subtitle window is closed by the user, before it hides.
        std::function<void(const std::string& trigger)> stopListening;
        // Whether a status icon shows. Without one the subtitle window is given its menu (offerStatusMenu), and
        // closing the last window shown quits as its 退出 does: nothing else could bring a window back.
        std::function<bool()> hasStatusIcon;
        std::function<void(QWidget& window)> offerStatusMenu;
        std::function<void()> quit;
        // The subtitle window's root view; making it makes the live session store. Without it the window is empty.
        std::function<QWidget*()> makeSubtitleRootView;
        std::function<void(const std::string& reason)> startResidentMemorySentinel;
        // Windows whose root is not registered are not built: showing them only activates the application.
        std::function<QWidget*()> makeHistoryRootView;
        std::function<QWidget*()> makeSettingsRootView;
        // The history window's first frame when it shows; without it the window is centred.
        std::function<void(WindowSystem::Window&)> applyHistoryFirstShowFrame;
    };

    enum class WindowTag { subtitle = 0, history = 1, settings = 2 };

    static constexpr double subtitleToolbarHeight = 46;
    static constexpr double historyToolbarHeight = 60;
    static constexpr double settingsToolbarHeight = 52;
    // Text selections in the accent green at 40 %.
    static QColor selectionColor() { return Theme::selectedTextBackground(); }

    ApplicationController(Environment environment, Collaborators collaborators);
    ~ApplicationController();
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;

    // The launch sequence; the windows exist once it has ended.
    Task<void> launch();

    // The host window recipes; `hasRecordings` chooses the history window's size.
    static LumenvaleHostWindow::Recipe subtitleRecipe();
    static LumenvaleHostWindow::Recipe historyRecipe(bool hasRecordings);
    static LumenvaleHostWindow::Recipe settingsRecipe();
    // Whether recordings.json under the base holds at least one entry that decodes; blocking.
    static bool indexHoldsRecording(const std::filesystem::path& appSupportBase);
    // The dark Fusion look every window shares, with the CJK font and the selection colour.
    static void applyLook();
    // "(x, y, width, height)" with numbers written as 900.0.
    static std::string frameText(const QRect& frame);
    static std::string sizeText(const QSize& size);
    static std::string decimalText(double value);

    // --- Actions of menus, the status item and shortcuts ---
    void showSubtitleWindow();
    void showHistoryWindow();
    void showSettingsWindow();
    // Tag 0, 1 or 2; any other tag does nothing at all.
    void showWindow(int tag);

    LumenvaleWindowPresenter& presenter() { return presenter_; }
    const LumenvaleWindowButtonsController& windowButtons() const { return windowButtons_; }
    LumenvaleHostWindow* subtitleWindow() const { return subtitleWindow_; }
    LumenvaleHostWindow* historyWindow() const { return historyWindow_; }
    LumenvaleHostWindow* settingsWindow() const { return settingsWindow_; }
    const std::vector<QPointer<LumenvaleHostWindow>>& windows() const { return windows_; }

private:
    LumenvaleHostWindow* build(const LumenvaleHostWindow::Recipe& recipe, QWidget* root, double toolbarHeight);
    LumenvaleHostWindow* hostOf(const std::any& payload) const;
    void observeWindowEvents();
    void logWindow(std::string_view heading, LumenvaleHostWindow& window) const;

    Environment environment_;
    Collaborators collaborators_;
    LumenvaleWindowPresenter presenter_;
    LumenvaleWindowButtonsController windowButtons_;
    std::vector<QPointer<LumenvaleHostWindow>> windows_;
    QPointer<LumenvaleHostWindow> subtitleWindow_;
    QPointer<LumenvaleHostWindow> historyWindow_;
    QPointer<LumenvaleHostWindow> settingsWindow_;
    std::vector<Subscription> subscriptions_;
    DialogStacking dialogStacking_;
};

}  // namespace lumenvale
