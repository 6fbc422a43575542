#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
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

// A fresh store over an in-memory defaults domain, fake window system, login item and preheater.
class AppSettingsFixture : public ::testing::Test {
protected:
    AppSettings& load(SeededDefaults seeded = {}) {
        settings.reset();
        defaults = std::make_unique<InMemoryDefaultsStore>(std::move(seeded));
        settings = std::make_unique<AppSettings>(AppSettings::Environment{
            *defaults, windowSystem, loginItem, preheater,
            [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                events.push_back({std::string(name), fields, important});
            }});
        return *settings;
    }

    // Every value written under key, in order.
    std::vector<DefaultsValue> writesTo(std::string_view key) const { return lumenvale::writesTo(*defaults, key); }

    std::vector<std::string> writtenKeys() const {
        std::vector<std::string> keys;
        for (const auto& write : defaults->writes()) keys.push_back(write.first);
        return keys;
    }

    ScopedRecordingLog log;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    std::vector<RecordedRuntimeEvent> events;
    std::unique_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<AppSettings> settings;
};

}  // namespace lumenvale
