/*
 * Puts a live translation runtime on an executor, clock and timers that a test moves by hand, so
 * nothing happens until the test runs them. The runtime is handed callbacks into this object: one
 * keeps its events behind a mutex, the other makes its translator. The object must therefore
 * outlive each runtime made from its environment.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"
#include "Tests/App/Support/RecordedEvent.hpp"

namespace lumenvale::testing {

// A live translation runtime on virtual time whose translator is a real platform translator over the fake
// platform, made on first need; every runtime event is kept.
class LiveTranslationTestBed {
public:
    // With no platform given, the translator works on the fake one in `platform`, which the test
    // can then script.
    explicit LiveTranslationTestBed(std::shared_ptr<TranslationPlatform> translationPlatform = nullptr)
        : platform(std::make_shared<FakeTranslationPlatform>()),
          runtime(std::make_unique<LiveTranslationRuntime>(runtimeEnvironment(std::move(translationPlatform)))) {}

    // The runtime goes first, while the mutex and event list its callback uses still exist; then
    // work left on the executor is run off.
    ~LiveTranslationTestBed() {
        runtime.reset();
        main.runUntilIdle();
    }

    // What a runtime here is made with: events kept, translators counted.
    LiveTranslationRuntime::Environment runtimeEnvironment(std::shared_ptr<TranslationPlatform> translationPlatform = nullptr) {
        return {main, timers, clock,
                [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                    std::lock_guard lock(mutex_);
                    events_.push_back({std::string(name), fields, important});
                },
                [this, translationPlatform] {
                    // Counted before the attempt, so a call that yields no translator counts too.
                    ++translatorsMade;
                    return ApertiumTranslator::make(main, translationPlatform ? translationPlatform : platform);
                }};
    }

    // Returns copies in the order recorded, so the result stays valid while more events arrive.
    std::vector<RecordedEvent> events(const std::string& name) const {
        std::lock_guard lock(mutex_);
        std::vector<RecordedEvent> found;
        for (const RecordedEvent& event : events_) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }

    ManualExecutor main;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeTranslationPlatform> platform;
    int translatorsMade = 0;
    std::unique_ptr<LiveTranslationRuntime> runtime;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
};

}  // namespace lumenvale::testing
