/*
 * Drives a live transcriber against a fake analyser, so that a test decides when queued work runs
 * and when time passes. Audio goes in through the harness, which then runs the manual executor
 * until idle; runtime events come back through the sink into the recorder. Feeding audio does not
 * itself advance the clock or timers, and audio fed before a start is dropped uncounted.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Tests/App/Support/RecordedEvent.hpp"

namespace lumenvale {

// A recognised run with its time range (and confidence), and one without.
inline SpeechTranscriptionRun timed(std::string text, double start, double end,
                                    std::optional<double> confidence = std::nullopt) {
    return SpeechTranscriptionRun{std::move(text), SpeechAudioTimeRange{start, end}, confidence};
}
inline SpeechTranscriptionRun untimed(std::string text) { return SpeechTranscriptionRun{std::move(text), {}, {}}; }

}  // namespace lumenvale

namespace lumenvale::testing {

// Records runtime events in order.
class EventRecorder {
public:
    RuntimeEventSink sink() {
        // The callback holds a bare pointer to this recorder, so the recorder must outlive it and
        // stay at the same address.
        return [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
            events.push_back({std::string(name), fields, important});
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& event : events) list.push_back(event.name);
        return list;
    }
    // Gives the first match, as a pointer into the vector: a later event may reallocate it and
    // leave the pointer dangling.
    const RecordedEvent* find(const std::string& name) const {
        for (const auto& event : events) {
            if (event.name == name) return &event;
        }
        return nullptr;
    }
    std::vector<RecordedEvent> events;
};

// A live transcriber over the fake analyser, on a manual executor and virtual time.
struct TranscriberHarness {
    explicit TranscriberHarness(std::string locale = "en-US") {
        transcriber = SpeechAnalyzerTranscriber::make(
            std::move(locale),
            SpeechAnalyzerTranscriber::Environment{tasks, timers, clock, backend, recorder.sink(), &tasks});
    }
    ~TranscriberHarness() {
        transcriber->stop();
        // Runs what stop() queued while the members it uses still exist.
        tasks.runUntilIdle();
    }

    template <class T>
    TaskHandle<T> launch(Task<T> task) {
        auto handle = spawn(tasks, std::move(task));
        // A task waiting on a timer is still not done here; advance the timers and run the
        // executor again.
        tasks.runUntilIdle();
        return handle;
    }
    void start() {
        auto handle = launch(transcriber->start(transcriber->localeID()));
        ASSERT_TRUE(handle.isDone());
        // Rethrows a failed start.
        handle.result();
    }
    std::shared_ptr<FakeSpeechAnalyzer> analyzer() const {
        auto all = backend.analyzers();
        // After a restart this is the newest analyser.
        return all.empty() ? nullptr : all.back();
    }
    // Appends `seconds` of 16 kHz mono audio (the fake analyser's own rate) in one buffer.
    void feed(double seconds, double rate = 16000, int channels = 1) {
        // The frame count is truncated: 0.5 s at 16000 gives 8000 frames.
        transcriber->append(AudioPCMBuffer(AudioFormat{rate, channels}, static_cast<std::size_t>(seconds * rate)));
        tasks.runUntilIdle();
    }
    double stat(const std::string& key) const { return transcriber->perfStats().at(key); }

    ManualExecutor tasks;
    VirtualClock clock;
    ManualTimerService timers{clock};
    FakeSpeechAnalyzerBackend backend;
    EventRecorder recorder;
    // Declared last so that it is released before the executor, clock and backend it was given.
    std::shared_ptr<SpeechAnalyzerTranscriber> transcriber;
};

}  // namespace lumenvale::testing
