/*
 * Decides from plain facts which Qt platform to start on, without touching the environment or Qt
 * itself. Platforms named in `requested` are judged first and settle the outcome either way. With
 * none named, X11 is preferred over Wayland, and when neither is usable the choice is a refusal
 * with its message.
 */
#include "App/Desktop/DisplayPlatformChoice.hpp"

#include <vector>

namespace lumenvale {
namespace {

// "wayland;xcb" lists platforms Qt tries in order; "xcb:option" passes options to one.
std::vector<std::string> requestedNames(std::string_view requested) {
    std::vector<std::string> names;
    while (!requested.empty()) {
        const auto end = requested.find(';');
        std::string_view entry = requested.substr(0, end);
        // "wayland;xcb:option" gives "wayland" and "xcb". Empty entries are dropped, so ";" alone
        // counts as nothing requested.
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty()) names.emplace_back(entry);
        if (end == std::string_view::npos) break;
        requested.remove_prefix(end + 1);
    }
    return names;
}

bool isWayland(std::string_view name) { return name.starts_with("wayland"); }

DisplayPlatformChoice refuse(std::string refusal) {
    DisplayPlatformChoice choice;
    choice.refusal = std::move(refusal);
    return choice;
}

}  // namespace

DisplayPlatformChoice DisplayPlatformChoice::choose(const DisplayPlatformFacts& facts) {
    const bool x11 = facts.xDisplayReachable && facts.xcbPluginInstalled;
    const bool wayland = facts.waylandDisplayReachable && facts.waylandPluginInstalled;
    DisplayPlatformChoice choice;
    choice.outcome = Outcome::start;

    const auto names = requestedNames(facts.requested);
    if (!names.empty()) {
        for (const std::string& name : names) {
            // Platforms without a display server (offscreen, vnc, eglfs …) are the person's and Qt's business.
            const bool usable = name == "xcb" ? x11 : isWayland(name) ? wayland : true;
            if (!usable) continue;
            // platformToSet stays empty, so the person's own list remains in force. With
            // "wayland;xcb" and only X usable, wayland is skipped and nativeWayland becomes false.
            choice.nativeWayland = isWayland(name);
            return choice;
        }
        std::string refusal(requestedUnusableMessage);
        // The message must contain "%@": without it find() gives npos and replace() throws.
        refusal.replace(refusal.find("%@"), 2, facts.requested);
        return refuse(std::move(refusal));
    }
    if (x11) {
        choice.platformToSet = "xcb";
        return choice;
    }
    if (wayland) {
        choice.platformToSet = "wayland";
        choice.nativeWayland = true;
        return choice;
    }
    // A Wayland display that is reachable at this point can only lack its plugin.
    if (facts.waylandDisplayReachable && !facts.xDisplayReachable) return refuse(std::string(noWaylandPluginMessage));
    return refuse(std::string(noDisplayMessage));
}

}  // namespace lumenvale
