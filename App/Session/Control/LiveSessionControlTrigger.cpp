/*
 * Builds the record of who or what asked for a session start or stop, and turns it into log
 * fields. Fixed origins are shared constants handed out by reference, while the inactivity
 * time-out is built anew for each call because it carries that call's numbers. logFields flattens
 * a trigger into one flat JSON object, and mergedInto lays that object over the fields a caller
 * already has. Nothing here changes after construction, so the calls need no particular order.
 */
#include "App/Session/Control/LiveSessionControlTrigger.hpp"

#include <charconv>

namespace lumenvale {

namespace {

std::string threeDecimals(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

}  // namespace

const LiveSessionControlTrigger& LiveSessionControlTrigger::programmatic() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The other fixed triggers below work the same way.
    static const LiveSessionControlTrigger trigger{"programmatic", "internal", false, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::keyboardShortcut() {
    // The two details reach the log as "trigger.shortcut" = "toggleRecord" and "trigger.key" =
    // "space".
    static const LiveSessionControlTrigger trigger{
        "keyboard.shortcut.toggleRecord", "keyboard", true, {{"shortcut", "toggleRecord"}, {"key", "space"}}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::toolbarPill() {
    static const LiveSessionControlTrigger trigger{"toolbar.listeningPill", "toolbar", true, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::launcherReopen() {
    static const LiveSessionControlTrigger trigger{"dock.reopen.toggleRecord", "dock", true, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::subtitleViewDisappear() {
    static const LiveSessionControlTrigger trigger{"subtitle.view.disappear", "window", false, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::subtitleWindowClose() {
    static const LiveSessionControlTrigger trigger{"window.subtitle.close", "window", true, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::applicationWillTerminate() {
    static const LiveSessionControlTrigger trigger{"app.willTerminate", "app", false, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::applicationShouldTerminate() {
    static const LiveSessionControlTrigger trigger{"app.shouldTerminate", "app", true, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::sourceSwitch() {
    static const LiveSessionControlTrigger trigger{"settings.audioSource.switch", "settings", true, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::pendingRestart() {
    static const LiveSessionControlTrigger trigger{"session.pendingRestart", "internal", false, {}};
    return trigger;
}

const LiveSessionControlTrigger& LiveSessionControlTrigger::pipelineFailure() {
    static const LiveSessionControlTrigger trigger{"audio.pipeline.failure", "automatic", false, {}};
    return trigger;
}

// Returned by value, since the numbers differ from call to call. Details hold only strings, hence
// the formatting: 300 and 300.25 are logged as "300.000" and "300.250".
LiveSessionControlTrigger LiveSessionControlTrigger::audioInactivityTimeout(double idleSeconds,
                                                                            double timeoutSeconds) {
    return {"audio.inactivity.timeout",
            "automatic",
            false,
            {{"idleSeconds", threeDecimals(idleSeconds)}, {"timeoutSeconds", threeDecimals(timeoutSeconds)}}};
}

nlohmann::json LiveSessionControlTrigger::logFields() const {
    nlohmann::json fields = {{"trigger", token}, {"triggerCategory", category}, {"triggerUserInitiated", userInitiated}};
    // The dot in the prefix keeps details apart from the three fixed fields: a detail named
    // "Category" becomes "trigger.Category" and cannot overwrite "triggerCategory".
    for (const auto& [key, value] : details) fields["trigger." + key] = value;
    return fields;
}

nlohmann::json LiveSessionControlTrigger::mergedInto(nlohmann::json fields) const {
    // Writing by string key throws on an array or a plain value, so anything that is not an object
    // is dropped and replaced by an empty one.
    if (!fields.is_object()) fields = nlohmann::json::object();
    // items() only refers to the object it walks, so the fields need a named local that outlives
    // the loop.
    const auto triggerFields = logFields();
    for (const auto& [key, value] : triggerFields.items()) fields[key] = value;
    return fields;
}

}  // namespace lumenvale
