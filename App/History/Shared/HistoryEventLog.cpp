/*
 * Passes history events to the environment's two sinks, skipping one that is not set; both public
 * methods end in write, which gives the sinks the same map.
 */
#include "App/History/Shared/HistoryEventLog.hpp"

#include <cmath>
#include <string>

namespace lumenvale {

void HistoryEventLog::event(std::string_view name, nlohmann::json fields, std::source_location site) const {
    write(name, fields, false, site);
}

void HistoryEventLog::playbackEvent(std::string_view name, nlohmann::json fields, std::source_location site) const {
    if (!playbackDiagnosticsEnabled()) return;
    fields["historyPlaybackDiagnosticsVersion"] = 1;
    write("playback." + std::string(name), fields, true, site);
}

void HistoryEventLog::write(std::string_view name, nlohmann::json& fields, bool important,
                            std::source_location site) const {
    // Anything but an object is replaced by an empty one, because indexing a string or an array by
    // key throws.
    if (!fields.is_object()) fields = nlohmann::json::object();
    fields["historyEventVersion"] = 1;
    if (environment_.fileEvent) environment_.fileEvent("history." + std::string(name), fields, important, site);
    if (environment_.recordHistoryRuntimeEvent) environment_.recordHistoryRuntimeEvent(name, fields);
}

// 1.23456 becomes 1234.56, rounds to 1235 and returns 1.235, so the result is still in seconds.
double HistoryEventLog::elapsedMS(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

}  // namespace lumenvale
