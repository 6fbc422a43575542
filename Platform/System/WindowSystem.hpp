#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumenvale {

// The application object and its top-level windows, as far as system-level settings touch them. The numbers are
// the ones the settings store works with; each desktop implementation maps them onto what it can do. Main thread only.
class WindowSystem {
public:
    enum class ActivationPolicy { regular = 0, accessory = 1 };
    enum class SharingType { none = 0, readOnly = 1 };
    enum class Level { normal = 0, floating = 3 };

    // Collection-behaviour bits; a window on top joins every workspace and stays out of the window cycle.
    static constexpr std::uint64_t canJoinAllSpaces = 1u << 0;
    static constexpr std::uint64_t moveToActiveSpace = 1u << 1;
    static constexpr std::uint64_t stationary = 1u << 4;
    static constexpr std::uint64_t ignoresCycle = 1u << 6;
    static constexpr std::uint64_t fullScreenPrimary = 1u << 7;
    static constexpr std::uint64_t onTopCollectionBehavior =
        canJoinAllSpaces | stationary | ignoresCycle | fullScreenPrimary;                       // 209
    static constexpr std::uint64_t ordinaryCollectionBehavior = moveToActiveSpace | fullScreenPrimary;  // 130

    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };

    class Window {
    public:
        virtual ~Window() = default;
        virtual std::string title() const = 0;
        virtual bool isVisible() const = 0;
        virtual void setSharingType(SharingType type) = 0;
        virtual void setLevel(Level level) = 0;
        virtual void setCollectionBehavior(std::uint64_t behavior) = 0;
        virtual std::uint64_t collectionBehavior() const = 0;
        virtual void makeKeyAndOrderFront() = 0;
        // Visible on the workspace the user is looking at (a sticky window is on every one).
        virtual bool isOnActiveWorkspace() const = 0;
        // Hides the window; it stays alive and shows again as the same window.
        virtual void close() = 0;
        virtual void center() = 0;
        // Size limits of the content in points; a maximum of 0 in a direction means none.
        virtual Size minimumSize() const = 0;
        virtual Size maximumSize() const = 0;
        virtual void setMinimumSize(Size size) = 0;
        virtual void setMaximumSize(Size size) = 0;
    };

    virtual ~WindowSystem() = default;

    // Regular applications show a taskbar entry; accessory ones do not.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activateIgnoringOtherApps() = 0;
    // The application's windows in the order the application lists them; valid until control returns to the loop.
    virtual std::vector<Window*> windows() = 0;
    // Whether another of the application's windows, stacked above `window`, lies over part of it. False when the
    // desktop does not tell the stacking order.
    virtual bool isCovered(const Window& window) = 0;
    // Puts a window that is about to show on the screen the person asked for it from (the screen of the window they
    // last pressed or typed in, else the one under the pointer). A window already on that screen stays where it is.
    virtual void moveToAskingScreen(Window& window) = 0;
};

}  // namespace lumenvale
