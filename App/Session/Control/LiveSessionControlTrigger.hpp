#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace lumenvale {

// Who or what asked for a start or a stop; its fields travel into the log records of both paths.
struct LiveSessionControlTrigger {
    std::string token;     // dotted origin
    std::string category;  // "internal", "keyboard", "toolbar", "dock", "window", "app", "settings", "automatic"
    bool userInitiated = false;
    std::map<std::string, std::string> details;

    static const LiveSessionControlTrigger& programmatic();
    static const LiveSessionControlTrigger& keyboardShortcut();
    static const LiveSessionControlTrigger& toolbarPill();
    static const LiveSessionControlTrigger& launcherReopen();
    static const LiveSessionControlTrigger& subtitleViewDisappear();
    static const LiveSessionControlTrigger& subtitleWindowClose();
    static const LiveSessionControlTrigger& applicationWillTerminate();
    static const LiveSessionControlTrigger& applicationShouldTerminate();
    static const LiveSessionControlTrigger& sourceSwitch();
    static const LiveSessionControlTrigger& pendingRestart();
    // The audio pipeline cannot go on (the sound server went away, the recording cannot be written).
    static const LiveSessionControlTrigger& pipelineFailure();
    // The inactivity auto-stop; both numbers go into the details with three decimals.
    static LiveSessionControlTrigger audioInactivityTimeout(double idleSeconds, double timeoutSeconds);

    // "trigger", "triggerCategory", "triggerUserInitiated" and "trigger.<key>" for each detail.
    nlohmann::json logFields() const;
    // `fields` with the log fields written over it, a trigger key replacing an equal key.
    nlohmann::json mergedInto(nlohmann::json fields) const;

    friend bool operator==(const LiveSessionControlTrigger&, const LiveSessionControlTrigger&) = default;
};

}  // namespace lumenvale
