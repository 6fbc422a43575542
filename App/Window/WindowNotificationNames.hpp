#pragma once
#include <string_view>

namespace lumenvale {

// What host windows post on the process's notification center, on the GUI thread. The payload is the window, as a
// WindowSystem::Window*; an observer ignores a notification whose payload is anything else.
namespace WindowNotificationNames {
inline constexpr std::string_view didBecomeKey = "LumenvaleWindowDidBecomeKey";
inline constexpr std::string_view didResignKey = "LumenvaleWindowDidResignKey";
inline constexpr std::string_view willClose = "LumenvaleWindowWillClose";
inline constexpr std::string_view didResize = "LumenvaleWindowDidResize";
inline constexpr std::string_view didMove = "LumenvaleWindowDidMove";
inline constexpr std::string_view didChangeScreen = "LumenvaleWindowDidChangeScreen";
inline constexpr std::string_view didEnterFullScreen = "LumenvaleWindowDidEnterFullScreen";
inline constexpr std::string_view didExitFullScreen = "LumenvaleWindowDidExitFullScreen";
// The window became exposed or obscured (shown, hidden, minimised, restored).
inline constexpr std::string_view didChangeOcclusionState = "LumenvaleWindowDidChangeOcclusionState";
inline constexpr std::string_view willStartLiveResize = "LumenvaleWindowWillStartLiveResize";
inline constexpr std::string_view didEndLiveResize = "LumenvaleWindowDidEndLiveResize";
}  // namespace WindowNotificationNames

}  // namespace lumenvale
