#pragma once
#include <memory>
#include <set>
#include <source_location>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Where the recording services send runtime events and ask for log lines to be purged. The start-up code installs
// the daily runtime event log here; until something is installed, events are dropped and there is nothing to purge.
class RuntimeEventSink {
public:
    virtual ~RuntimeEventSink() = default;

    // One event with its fields; returns at once and never fails towards the caller.
    virtual void event(std::string_view name, const nlohmann::json& fields, bool important,
                       const std::source_location& site) = 0;
    // Removes every log line that mentions one of the recordings or one of the texts; returns when done.
    virtual void deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts) = 0;
    // Removes the whole log; returns when done.
    virtual void deleteAllLogs() = 0;

    static void install(std::shared_ptr<RuntimeEventSink> sink);
    static std::shared_ptr<RuntimeEventSink> installed();
};

// Shorthands over the installed sink (no-ops without one).
namespace RuntimeEvents {
void event(std::string_view name, const nlohmann::json& fields = nlohmann::json::object(), bool important = false,
           const std::source_location& site = std::source_location::current());
void deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts);
void deleteAllLogs();
}  // namespace RuntimeEvents

}  // namespace lumenvale
