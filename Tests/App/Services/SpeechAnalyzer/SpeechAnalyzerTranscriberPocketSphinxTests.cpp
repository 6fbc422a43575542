/*
 * Streams one recorded clip through the transcriber and the real PocketSphinx decoder, then
 * compares the performance counters with the clip's length. Start and drain run as tasks on a
 * serial queue while the test thread appends audio and polls for completion. Events land in a
 * recorder that the sink and the final checks share under one mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Services/SpeechAnalyzer/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

// Only sleeps and polls, since the serial queue makes progress without the caller's help. Returns
// false if the limit passes first.
template <class T>
bool waitUntilDone(const TaskHandle<T>& handle, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return handle.isDone();
}

// Live capture at 48 kHz in 10 ms buffers, on real threads, through the real analyser, drained to the end.
TEST(SpeechAnalyzerTranscriberPocketSphinx, LiveClipIsBatchedConvertedFinalisedAndDrained) {
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav");
    ASSERT_GT(clip.size(), 16000u);
    // Upsample by three (sample repetition is enough for a rate test) and scale to float.
    std::vector<float> capture;
    // Each 16 kHz sample appears three times, so capture.size() / 48000 equals clip.size() / 16000
    // and the durations below can be compared directly.
    for (auto sample : clip) capture.insert(capture.end(), 3, static_cast<float>(sample) / 32768.0f);

    SerialQueue tasks("SpeechAnalyzerTranscriberPocketSphinxTests");
    // The drain's 3 s limit stays on virtual time: on a busy machine the real decoder may need longer, and this
    // test is about the analyser finishing everything it was given.
    VirtualClock limitClock;
    // Nothing in this test advances limitClock, so the drain limit cannot expire and drainTimeouts
    // must stay 0.
    ManualTimerService timers(limitClock);
    PocketSphinxSpeechBackend backend;
    testing::EventRecorder recorder;
    std::mutex eventsMutex;
    RuntimeEventSink sink = [&](std::string_view name, const nlohmann::json& fields, bool important,
                                std::source_location site) {
        std::lock_guard lock(eventsMutex);
        recorder.sink()(name, fields, important, site);
    };
    auto transcriber = SpeechAnalyzerTranscriber::make(
        "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, SystemClock::shared(), backend, sink});

    auto start = spawn(tasks, transcriber->start("en-US"));
    ASSERT_TRUE(waitUntilDone(start));
    start.result();

    const AudioFormat format{48000, 1};
    for (std::size_t offset = 0; offset < capture.size(); offset += 480) {
        const auto count = std::min<std::size_t>(480, capture.size() - offset);
        transcriber->append(AudioPCMBuffer::fromInterleaved(format, std::span(capture).subspan(offset, count)));
        // 96000 is a multiple of 480, so the loop hits this offset exactly once, with 2.01 s
        // appended, provided the clip is longer than 2 s. Another buffer size could skip it
        // silently, and the finalize.done check would then fail.
        if (offset == 48000 * 2) transcriber->requestFinalization("test");
    }
    auto drain = spawn(tasks, transcriber->finishDrainingAndStop());
    ASSERT_TRUE(waitUntilDone(drain));

    const double clipSeconds = static_cast<double>(clip.size()) / 16000.0;
    const auto stats = transcriber->perfStats();
    EXPECT_NEAR(stats.at("fedAudioSeconds"), clipSeconds, 1e-6);
    EXPECT_NEAR(stats.at("convertedAudioSeconds"), clipSeconds, 0.01);
    // Nine 10 ms buffers make one 0.09 s batch, and a shorter remainder still counts as one: 3 s
    // would give ceil(33.3) = 34.
    EXPECT_NEAR(stats.at("analyzerInputBatches"), std::ceil(clipSeconds / 0.09), 2);
    // The one flush belongs to the drain, so the finalization request in mid-clip must not add
    // another.
    EXPECT_EQ(stats.at("analyzerInputFlushes"), 1);
    EXPECT_EQ(stats.at("drainTimeouts"), 0);
    std::lock_guard lock(eventsMutex);
    EXPECT_NE(recorder.find("speechAnalyzer.assets.ready"), nullptr);
    EXPECT_NE(recorder.find("speechAnalyzer.finalize.done"), nullptr);
    EXPECT_EQ(recorder.find("speechAnalyzer.drain.timeout"), nullptr);
    tasks.close();
}

}  // namespace
}  // namespace lumenvale
