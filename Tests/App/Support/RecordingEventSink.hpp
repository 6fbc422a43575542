/*
 * Collects what components report through the RuntimeEventSink overrides into in-memory lists and
 * a counter, which a test reads back through the const accessors. One mutex guards all of that
 * state, so reports may arrive on other threads while a test reads. Accessors return copies, so a
 * result is a snapshot that later reports leave unchanged.
 */
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "App/Services/RuntimeEventSink.hpp"

namespace lumenvale {

// Test stand-in for the runtime event log: keeps every event and purge request.
class RecordingEventSink final : public RuntimeEventSink {
public:
    struct Event {
        std::string name;
        nlohmann::json fields;
        bool important = false;
    };
    struct Purge {
        std::set<Uuid> recordingIDs;
        std::set<std::string> texts;
    };

    // The name is copied into a string because the view may not outlive the call; the source
    // location is dropped.
    void event(std::string_view name, const nlohmann::json& fields, bool important,
               const std::source_location&) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(name), fields, important});
    }
    void deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts) override {
        std::lock_guard lock(mutex_);
        purges_.push_back({recordingIDs, texts});
    }
    // Only counts the request: events and purges kept so far stay readable afterwards.
    void deleteAllLogs() override {
        std::lock_guard lock(mutex_);
        ++deleteAllCount_;
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& event : events_) names.push_back(event.name);
        return names;
    }
    // Exact matches in order of arrival; empty when there are none.
    std::vector<Event> named(std::string_view name) const {
        std::lock_guard lock(mutex_);
        std::vector<Event> found;
        for (const auto& event : events_) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }
    std::vector<Purge> purges() const {
        std::lock_guard lock(mutex_);
        return purges_;
    }
    int deleteAllCount() const {
        std::lock_guard lock(mutex_);
        return deleteAllCount_;
    }

private:
    // Not recursive, so names() and named() walk events_ themselves: calling events() under their
    // lock would lock it twice.
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<Purge> purges_;
    int deleteAllCount_ = 0;
};

}  // namespace lumenvale
