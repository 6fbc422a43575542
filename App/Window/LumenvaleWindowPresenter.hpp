#pragma once
#include <functional>
#include <string_view>

#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// Shows and toggles the three windows. Windows other than the subtitle window are found by their titles, so a
// window that was never built (its root not registered yet) is simply not found. Main thread only.
class LumenvaleWindowPresenter {
public:
    struct Environment {
        WindowSystem& windowSystem;
        std::function<bool()> keepOnTop;
        // Sizes and places a history window that is about to show; without it the window is centred.
        std::function<void(WindowSystem::Window&)> applyHistoryFirstShowFrame;
    };

    static constexpr std::string_view subtitleTitle = "实时字幕";
    static constexpr std::string_view historyTitle = "历史记录";
    static constexpr std::string_view settingsTitle = "设置";

    explicit LumenvaleWindowPresenter(Environment environment);

    // The first of the application's windows with exactly that title.
    WindowSystem::Window* window(std::string_view title) const;

    // Stacking from keepOnTop, the subtitle limits, to the front; the application is activated in every case.
    void showSubtitleWindow(WindowSystem::Window* window);
    void showHistoryWindow();
    void showSettingsWindow();
    // A window visible on the active workspace and not lain over by another of the application's windows hides;
    // otherwise it shows as the show operation does. A window not built yet: nothing at all happens.
    void toggleHistoryWindow();
    void toggleSettingsWindow();

    // Prepares a window that is about to show: the move to the active workspace, and when it is hidden the screen
    // it was asked from and a frame there.
    void prepareHistoryWindow(WindowSystem::Window& window);
    void prepareSettingsWindow(WindowSystem::Window& window);

private:
    void toggle(std::string_view title, void (LumenvaleWindowPresenter::*prepare)(WindowSystem::Window&));

    Environment environment_;
};

}  // namespace lumenvale
