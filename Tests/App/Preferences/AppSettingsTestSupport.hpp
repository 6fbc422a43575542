/*
 * Provides the fixture that the settings tests share: load builds settings over a seeded in-memory
 * store, with fakes for the windows, login item and preheater, and returns them for use.
 * Assignments then leave their traces in the store's write log, the fakes and the recorded events,
 * which tests read directly. The free helpers turn a stored JSON file into seeds and copy an
 * option's value between two settings objects when its type is known only at run time.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/DefaultsWrites.hpp"

namespace lumenvale {

class RecordingPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override { ++calls; }
    int calls = 0;
};

struct RecordedRuntimeEvent {
    std::string name;
    nlohmann::json fields;
    bool important;
};

using SeededDefaults = std::map<std::string, DefaultsValue, std::less<>>;

// The stored file of today with every option away from its default, as seeded defaults.
inline SeededDefaults everyOptionAwayFromDefault() {
    std::ifstream file(LUMENVALE_FIXTURES_DIR "/settings/defaults-with-every-option.json");
    const nlohmann::json stored = nlohmann::json::parse(file);
    SeededDefaults seeded;
    // Integers, signed or not, go in as 64-bit values and floats as doubles, so at most one branch
    // applies to a value. Null, arrays and objects match none and are left out.
    for (const auto& [key, value] : stored.items()) {
        if (value.is_boolean()) seeded.emplace(key, value.get<bool>());
        if (value.is_number_integer()) seeded.emplace(key, value.get<std::int64_t>());
        if (value.is_number_float()) seeded.emplace(key, value.get<double>());
        if (value.is_string()) seeded.emplace(key, value.get<std::string>());
    }
    return seeded;
}

// Succeeds when both slots are an assignable option of T. With any other type a cast gives null,
// nothing is assigned, and the caller can try the next type.
template <class T>
bool assignOptionOfType(AppSettings::OptionSlot& to, const AppSettings::OptionSlot& from) {
    auto* target = dynamic_cast<AppSettings::Option<T>*>(&to);
    const auto* source = dynamic_cast<const AppSettings::Option<T>*>(&from);
    if (target == nullptr || source == nullptr) return false;
    *target = source->get();
    return true;
}

// Assigns `to` the value of `from`, the same declared option of another store. False for a read-only option.
inline bool assignOptionFrom(AppSettings::OptionSlot& to, const AppSettings::OptionSlot& from) {
    // The chain stops at the first type that fits, so one assignment at most takes place. An
    // option of a new value type has to be added here, or it is reported as read-only.
    return assignOptionOfType<bool>(to, from) || assignOptionOfType<std::int64_t>(to, from) ||
           assignOptionOfType<double>(to, from) || assignOptionOfType<std::string>(to, from) ||
           assignOptionOfType<std::uint64_t>(to, from) || assignOptionOfType<std::uint32_t>(to, from) ||
           assignOptionOfType<std::uint16_t>(to, from) || assignOptionOfType<SubtitleLayoutMode>(to, from) ||
           assignOptionOfType<RecogniserDiagnosticsMode>(to, from) || assignOptionOfType<DiagnosticsLevel>(to, from);
}

// A fresh store over an in-memory defaults domain, fake window system, login item and preheater.
class AppSettingsFixture : public ::testing::Test {
protected:
    // Replaces the store and the settings, which makes references from an earlier load invalid.
    // The fakes, log and recorded events carry over, so a test with several loads clears what it
    // counts.
    AppSettings& load(SeededDefaults seeded = {}) {
        // The settings refer to the store and must go before it is replaced.
        settings.reset();
        defaults = std::make_unique<InMemoryDefaultsStore>(std::move(seeded));
        settings = std::make_unique<AppSettings>(AppSettings::Environment{
            *defaults, windowSystem, loginItem, preheater,
            [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                // The name is copied into a string because the view may not outlive the call.
                events.push_back({std::string(name), fields, important});
            }});
        return *settings;
    }

    // Every value written under key, in order.
    std::vector<DefaultsValue> writesTo(std::string_view key) const { return lumenvale::writesTo(*defaults, key); }

    // Keys come in write order, and a key written twice appears twice.
    std::vector<std::string> writtenKeys() const {
        std::vector<std::string> keys;
        for (const auto& write : defaults->writes()) keys.push_back(write.first);
        return keys;
    }

    // Members are destroyed in reverse order: the settings go first, while the store, the fakes
    // and the recording log they use still exist.
    ScopedRecordingLog log;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    std::vector<RecordedRuntimeEvent> events;
    std::unique_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<AppSettings> settings;
};

}  // namespace lumenvale
