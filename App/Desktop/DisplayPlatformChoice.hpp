#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Which of Qt's display platforms the program starts on. Keeping the subtitle window on top and on every workspace,
// placing it by code and reading the screen's colours need an X11 window, so an X display wins whenever one is
// reachable (Xwayland on a Wayland desktop), whatever platform plugins happen to be installed. Native Wayland is the
// fallback where no X display exists, and a platform the person named in QT_QPA_PLATFORM is kept. When nothing usable
// is there the program says so in Chinese instead of letting Qt abort.
struct DisplayPlatformFacts {
    // QT_QPA_PLATFORM as the person set it; empty when unset.
    std::string requested;
    bool xDisplayReachable = false;
    bool waylandDisplayReachable = false;
    bool xcbPluginInstalled = false;
    bool waylandPluginInstalled = false;
};

struct DisplayPlatformChoice {
    enum class Outcome { start, refuse };

    Outcome outcome = Outcome::refuse;
    // The QT_QPA_PLATFORM the program sets before Qt starts; nullopt leaves the environment as it is.
    std::optional<std::string> platformToSet;
    // The window will be a native Wayland one, which cannot stay on top, keep its place or read the screen.
    bool nativeWayland = false;
    // The one Chinese line printed when the program cannot start.
    std::string refusal;

    static DisplayPlatformChoice choose(const DisplayPlatformFacts& facts);

    static constexpr std::string_view noDisplayMessage =
        "Lumenvale：无法连接到图形显示（请检查 DISPLAY 或 WAYLAND_DISPLAY），窗口程序未启动。";
    static constexpr std::string_view noWaylandPluginMessage =
        "Lumenvale：当前是 Wayland 桌面，但没有可用的 X 显示（Xwayland），也没有安装 Qt 的 Wayland 平台插件"
        "（软件包 qt6-wayland），窗口程序未启动。请安装 qt6-wayland，或在桌面设置中启用 Xwayland。";
    static constexpr std::string_view requestedUnusableMessage =
        "Lumenvale：环境变量 QT_QPA_PLATFORM 指定的图形平台“%@”无法使用（未安装对应的 Qt 平台插件，或连接不到它的显示），"
        "窗口程序未启动。";
    // Said once at a start on native Wayland.
    static constexpr std::string_view nativeWaylandNotice =
        "字幕窗口以原生 Wayland 窗口运行：Wayland 桌面不允许程序把窗口保持在最前、放到所有工作区、记住或移动窗口位置，"
        "也不允许读取屏幕颜色（取色器）。需要这些功能时，请在桌面中启用 Xwayland 后重新启动 Lumenvale。";
};

}  // namespace lumenvale
