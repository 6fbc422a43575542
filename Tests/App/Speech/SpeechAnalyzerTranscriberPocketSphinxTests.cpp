#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Speech/DrainLimitHeldTimers.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

// Only a hang guard: the real decoder under sanitizers on a loaded machine can be many times slower than usual,
// and nothing these tests check depends on how long it takes. Kept below the test runner's own time-out.
constexpr auto pocketSphinxHangGuard = std::chrono::seconds(400);

template <class T>
bool waitUntilDone(const TaskHandle<T>& handle) {
    const auto deadline = std::chrono::steady_clock::now() + pocketSphinxHangGuard;
    while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return handle.isDone();
}

// Live capture at 48 kHz in 10 ms buffers, on real threads, through the real analyser, drained to the end.
class SpeechAnalyzerTranscriberPocketSphinx : public ::testing::Test {
protected:
    void SetUp() override {
        clip = testing::readWavSamples(std::string(testing::librivoxDir()) +
                                       "sense_and_sensibility_01_austen_64kb-0880.wav");
        ASSERT_GT(clip.size(), 16000u);
        clipSeconds = static_cast<double>(clip.size()) / 16000.0;
        transcriber = SpeechAnalyzerTranscriber::make(
            "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, SystemClock::shared(), backend,
                                                            [this](std::string_view name, const nlohmann::json& fields,
                                                                   bool important, std::source_location site) {
                                                                std::lock_guard lock(mutex);
                                                                recorder.sink()(name, fields, important, site);
                                                            }});
        transcriber->onEvent = [this](ASREvent event) {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        };
    }
    void TearDown() override { tasks.close(); }

    // Starts, feeds the whole clip with one early finalisation request after 2 s, and drains. In real time the
    // buffers come as a live capture delivers them, so each utterance lasts long enough for partial windows to end.
    void runClip(bool realTime) {
        auto start = spawn(tasks, transcriber->start("en-US"));
        ASSERT_TRUE(waitUntilDone(start));
        start.result();

        // Upsample by three (sample repetition is enough for a rate test) and scale to float.
        std::vector<float> capture;
        for (auto sample : clip) capture.insert(capture.end(), 3, static_cast<float>(sample) / 32768.0f);
        const AudioFormat format{48000, 1};
        const auto began = std::chrono::steady_clock::now();
        for (std::size_t offset = 0; offset < capture.size(); offset += 480) {
            if (realTime) std::this_thread::sleep_until(began + std::chrono::microseconds(offset * 1'000'000 / 48000));
            const auto count = std::min<std::size_t>(480, capture.size() - offset);
            transcriber->append(AudioPCMBuffer::fromInterleaved(format, std::span(capture).subspan(offset, count)));
            if (offset == 48000 * 2) transcriber->requestFinalization("test");
        }
        auto drain = spawn(tasks, transcriber->finishDrainingAndStop());
        ASSERT_TRUE(waitUntilDone(drain));
    }

    std::vector<std::int16_t> clip;
    double clipSeconds = 0;
    SerialQueue tasks{"SpeechAnalyzerTranscriberPocketSphinxTests"};
    testing::DrainLimitHeldTimers timers{tasks};
    PocketSphinxSpeechBackend backend;
    std::mutex mutex;
    testing::EventRecorder recorder;
    std::vector<ASREvent> events;
    std::shared_ptr<SpeechAnalyzerTranscriber> transcriber;
};

TEST_F(SpeechAnalyzerTranscriberPocketSphinx, LiveClipIsBatchedConvertedFinalisedAndDrained) {
    runClip(false);
    const auto stats = transcriber->perfStats();
    EXPECT_NEAR(stats.at("fedAudioSeconds"), clipSeconds, 1e-6);
    EXPECT_NEAR(stats.at("convertedAudioSeconds"), clipSeconds, 0.01);
    EXPECT_NEAR(stats.at("analyzerInputBatches"), std::ceil(clipSeconds / 0.09), 2);
    EXPECT_EQ(stats.at("analyzerInputFlushes"), 1);
    EXPECT_EQ(stats.at("drainTimeouts"), 0);
    std::lock_guard lock(mutex);
    EXPECT_NE(recorder.find("speechAnalyzer.assets.ready"), nullptr);
    EXPECT_NE(recorder.find("speechAnalyzer.finalize.done"), nullptr);
    EXPECT_EQ(recorder.find("speechAnalyzer.drain.timeout"), nullptr);
}

TEST_F(SpeechAnalyzerTranscriberPocketSphinx, LiveClipYieldsPartialsThenFinalsTimedInsideTheClip) {
    runClip(true);
    const auto snapshot = transcriber->engineSnapshot();
    const double epoch = snapshot.audioEpoch;
    ASSERT_GT(epoch, 0);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.front().isPartial());
    int partialRevision = 0;
    std::size_t finals = 0;
    for (const auto& event : events) {
        if (const auto* partial = event.asPartial()) {
            EXPECT_EQ(partial->revision, ++partialRevision) << partial->text;
            continue;
        }
        const auto& final = *event.asFinal();
        partialRevision = 0;
        ++finals;
        EXPECT_FALSE(final.text.empty());
        EXPECT_EQ(final.reason, EndpointReason::engineFinal);
        EXPECT_GE(final.start, epoch);
        EXPECT_LE(final.start, final.end);
        ASSERT_TRUE(final.words) << final.text;
        double previousEnd = epoch;
        for (const auto& word : *final.words) {
            // Inside the clip, in order, one 10 ms decoder frame of slack at the end.
            EXPECT_GE(word.start, previousEnd - 1e-9) << word.word;
            EXPECT_LE(word.start, word.end) << word.word;
            EXPECT_LE(word.end, epoch + snapshot.latestAudioTime + 0.011) << word.word;
            previousEnd = word.end;
        }
    }
    EXPECT_GE(finals, 1u);
    EXPECT_TRUE(events.back().isFinal());
    EXPECT_DOUBLE_EQ(transcriber->perfStats().at("finalEvents"), static_cast<double>(finals));
}

}  // namespace
}  // namespace lumenvale
