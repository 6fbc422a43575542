#pragma once
#include <cstdint>
#include <vector>

#include "App/Subtitle/SubtitlePointer.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Whether the subtitle window shows its chrome (the toolbar band and the window buttons): while the pointer is over
// the window or a menu of the application is open. Showing is immediate; hiding is scheduled `hideDelay` ahead and
// confirmed when due, so a pointer that comes back or a menu that opens in between keeps the chrome. Every show and
// every scheduled hide takes a new token, and a due hide acts only while its token is still the latest. After a show
// the pointer is looked at once more `presenceCheckInterval` later, so a show the pointer was not really inside for
// still hides; it is looked at again and again only while no enter vouches for it (over a popup of ours). A pointer
// resting after an enter is left alone: its leave, or the window's move (MouseActivityTracker), ends the hover.
// GUI thread only.
class SubtitleChromeState {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // fires on the main executor
        const SubtitlePointer& pointer;
        // menuDidBeginTracking and menuDidEndTracking arrive here.
        NotificationCenter& notifications;
    };

    static constexpr double hideDelay = 0.16;
    static constexpr double presenceCheckInterval = 0.85;

    explicit SubtitleChromeState(Environment environment);
    SubtitleChromeState(const SubtitleChromeState&) = delete;
    SubtitleChromeState& operator=(const SubtitleChromeState&) = delete;

    // The process's state; createShared must have run first (start-up makes it before the subtitle window).
    static SubtitleChromeState& shared();
    static SubtitleChromeState& createShared(Environment environment);

    // Starts shown; assigned only when it changes.
    Published<bool, SubtitleChromeState> isPresented{true};

    void show();
    // The pointer entered or moved over the window's content (true) or left it (false).
    void setBodyHovering(bool hovering);
    // Shows when the pointer is over the subtitle window now, else schedules a hide.
    void refreshPresence();
    // The keyboard took the focus into the toolbar (true) or moved it elsewhere (false): the chrome shows meanwhile,
    // wherever the pointer is.
    void setKeyboardHolding(bool holding);
    bool keyboardHolding() const { return keyboardHolding_; }

    bool bodyHovering() const { return bodyHovering_; }
    bool menuTracking() const { return menuTracking_; }
    std::uint64_t hideToken() const { return hideToken_; }

private:
    void scheduleHide(double delay);
    void watchPresence();
    void checkPresence();
    bool isPointerInside() const;
    void menuBegan();
    void menuEnded();

    Environment environment_;
    SequenceChecker sequence_;
    bool bodyHovering_ = false;
    bool menuTracking_ = false;
    bool keyboardHolding_ = false;
    std::uint64_t hideToken_ = 0;
    bool watching_ = false;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
