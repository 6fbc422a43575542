/*
 * Gives the recorder tests a ready recorder whose surroundings they can steer and inspect. The
 * constructor fixes the time zone, builds settings over an in-memory store, subscribes to run
 * notifications and then creates the recorder. A test sets the level before it starts a run,
 * because the level at that moment decides which logs are opened. What the recorder does
 * afterwards is visible in three places: the files under the temporary base, the posted paths and
 * the runtime events, the last of which are shared under a mutex.
 */
#pragma once
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {

// A recorder in a temporary base on virtual time (UTC), with in-memory settings, a fake sampler and the runtime
// events and notifications it sends kept for the test.
class RecorderFixture : public ::testing::Test {
protected:
    // The variable is set in the initialiser list and tzset follows, because the C library caches
    // the zone and local-time file names would otherwise use the old one.
    RecorderFixture() : timeZone_("TZ", "UTC") {
        tzset();
        defaults = std::make_unique<InMemoryDefaultsStore>();
        // The settings get an event sink that discards everything, so the events list holds what
        // the recorder reports and nothing from the settings.
        settings = std::make_unique<AppSettings>(AppSettings::Environment{
            *defaults, windowSystem, loginItem, preheater,
            [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        // Subscribed before the recorder exists, so no notification of its is missed. The cast
        // throws if the payload is not a path held by value.
        runUpdates = notifications.addObserver(SessionDiagnosticsRecorder::runDidUpdateNotification,
                                               [this](const std::any& payload) {
                                                   posted.push_back(std::any_cast<std::filesystem::path>(payload));
                                               });
        recorder = makeRecorder();
    }
    ~RecorderFixture() override {
        // The recorder goes first, while the settings, the clock and the event list that its
        // callbacks use are still alive.
        recorder.reset();
        tzset();
    }

    // Builds a recorder on the fixture's shared members; a new call starts a new sequential id
    // generator, which keeps generated names repeatable. The two transcript callbacks compute
    // paths under the base and create nothing.
    std::unique_ptr<SessionDiagnosticsRecorder> makeRecorder() {
        return std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            clock,
            *settings,
            base.path(),
            notifications,
            [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                // Takes the same lock as eventsNamed, so an event reported from another thread
                // cannot race with a reading test.
                std::lock_guard lock(eventsMutex);
                events.push_back({std::string(name), fields, important});
            },
            Uuid::ScopedGenerator::sequential(),
            sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return base.path() / "Transcripts" / (id.uuidString() + ".txt"); },
            [this](const Uuid& id) { return base.path() / "Transcripts" / (id.uuidString() + ".bilingual.txt"); },
        });
    }

    // The title also names the recogniser log: the default gives events/English_(American).ndjson.
    // The last argument asks for full diagnostics.
    void startRun(bool full, std::string title = "English (American)") {
        recorder->start("apple-analyzer-en", std::move(title), AudioSource::systemAudio(), "系统声音",
                        LiveAudioInactivityAutoStopConfiguration::forMinutes(1), 0, full);
    }

    void setLevel(DiagnosticsLevel level) {
        // The level is assigned before the sync call, so that call works from the new value.
        settings->diagnosticsLevel = level;
        settings->syncLegacyDiagnosticsFields();
    }

    // Returns copies in the order reported, so the caller can look at them after the lock is
    // released. No match gives an empty list.
    std::vector<RecordedRuntimeEvent> eventsNamed(std::string_view name) {
        std::lock_guard lock(eventsMutex);
        std::vector<RecordedRuntimeEvent> found;
        for (const auto& event : events) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }

    // Every file below the folder, as paths relative to it.
    static std::set<std::string> filesBelow(const std::filesystem::path& folder) {
        // Folders are left out, and a set makes comparisons independent of the order in which the
        // file system lists entries. A missing folder makes the iterator throw.
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).generic_string());
        }
        return files;
    }

    static nlohmann::json readJSON(const std::filesystem::path& file) {
        // Unparseable text becomes a null document here instead of an exception.
        auto parsed = Json::parse(TemporaryFolder::readAll(file));
        return parsed ? *parsed : nlohmann::json();
    }

    ScopedEnvironment timeZone_;
    ScopedRecordingLog log;
    TemporaryFolder base;
    // The fraction is dropped from run names: this instant gives Live-2026-03-07-21-04-00.
    VirtualClock clock{1'772'917'440.25};  // 2026-03-07 21:04:00 UTC
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    // Declared before the settings, which keep a reference to it, so it is destroyed after them.
    std::unique_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<AppSettings> settings;
    NotificationCenter notifications;
    Subscription runUpdates;
    std::vector<std::filesystem::path> posted;
    std::mutex eventsMutex;
    std::vector<RecordedRuntimeEvent> events;
    FakePerfSampler sampler;
    std::unique_ptr<SessionDiagnosticsRecorder> recorder;
};

}  // namespace lumenvale
