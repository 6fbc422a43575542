#pragma once
#include <functional>
#include <source_location>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

// Writes the history window's events. Every event E goes twice with one field map: to the runtime event log as
// "history."+E, and to the live session's runtime record as E (which adds the prefix itself and keeps it only while
// a diagnostics run is open). Every map carries "historyEventVersion" = 1.
class HistoryEventLog {
public:
    struct Environment {
        // The runtime event log (LumenvaleFileLogger through runtimeEventLogSink).
        RuntimeEventSink fileEvent;
        // LiveTranscriptStore::recordHistoryRuntimeEvent; empty while no session store is connected.
        std::function<void(std::string_view name, const nlohmann::json& fields)> recordHistoryRuntimeEvent;
        // AppSettings::historyPlaybackDiagnosticsEnabled; empty counts as off.
        std::function<bool()> playbackDiagnosticsEnabled;
    };

    explicit HistoryEventLog(Environment environment) : environment_(std::move(environment)) {}

    // A routine event: written only at the "verbose" level.
    void event(std::string_view name, nlohmann::json fields,
               std::source_location site = std::source_location::current()) const;
    // A playback event ("playback."+name): only while playback diagnostics are on, important, with
    // "historyPlaybackDiagnosticsVersion" = 1.
    void playbackEvent(std::string_view name, nlohmann::json fields,
                       std::source_location site = std::source_location::current()) const;

    // The playback diagnostics switch as the playback events read it.
    bool playbackDiagnosticsEnabled() const {
        return environment_.playbackDiagnosticsEnabled && environment_.playbackDiagnosticsEnabled();
    }

    // Seconds rounded to the millisecond, halves away from zero: the value of an "elapsedMS" field (0.004 for 4 ms).
    static double elapsedMS(double seconds);

private:
    void write(std::string_view name, nlohmann::json& fields, bool important, std::source_location site) const;

    Environment environment_;
};

}  // namespace lumenvale
