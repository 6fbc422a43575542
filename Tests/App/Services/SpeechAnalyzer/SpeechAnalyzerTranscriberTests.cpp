/*
 * Drives the transcriber against a fake analyser and checks its session life cycle, audio
 * batching, finalization, cancellation and draining. Each test builds its own harness, whose task
 * queue, clock and timers move only when told to, so work that was requested is run with
 * runUntilIdle before its effects are checked. Evidence comes from the events recorded, the
 * counters, the engine snapshot and the calls the fake analyser received. The generation in the
 * snapshot goes from 0 to 1 at the first start and to 2 when that session is stopped or drained.
 */
#include <gtest/gtest.h>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerTranscriber.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Tests/App/Services/SpeechAnalyzer/AsrNoticeCapture.hpp"
#include "Tests/App/Services/SpeechAnalyzer/SpeechAnalyzerTestHarness.hpp"

namespace lumenvale {
namespace {

using testing::TranscriberHarness;

// The three base cases show what each callback costs: a summary callback adds the confidence
// attribute, and a raw callback adds both confidence and alternative transcriptions. The option
// order matters, because the lists are compared element by element and also joined with "+" for
// the start notice.
TEST(SpeechAnalyzerTranscriber, StartRequestsOnlyTheOptionsItsCallbacksNeed) {
    struct Case {
        bool summary;
        bool raw;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {false, false, {"reporting.volatileResults", "reporting.fastResults", "attribute.audioTimeRange"}},
        {true,
         false,
         {"reporting.volatileResults", "reporting.fastResults", "attribute.audioTimeRange",
          "attribute.transcriptionConfidence"}},
        {false,
         true,
         {"reporting.volatileResults", "reporting.fastResults", "reporting.alternativeTranscriptions",
          "attribute.audioTimeRange", "attribute.transcriptionConfidence"}},
    };
    for (const auto& c : cases) {
        TranscriberHarness h;
        // Callbacks go in before start, because the options requested there depend on which ones
        // are set.
        if (c.summary) h.transcriber->onSummaryResult = [](const AppleSpeechAnalyzerSummaryRecord&) {};
        if (c.raw) h.transcriber->onRawResult = [](const AppleSpeechAnalyzerRawResultRecord&) {};
        const auto notices = testing::captureAsrMessages([&] { h.start(); });
        std::string joined;
        for (const auto& option : c.options) joined += (joined.empty() ? "" : "+") + option;
        EXPECT_EQ(notices,
                  std::vector<std::string>{"Lumenvale SpeechAnalyzer started (en-US, options=" + joined + ")"});
        EXPECT_EQ(h.transcriber->engineSnapshot().requestedSpeechOptions, c.options);
        const auto& configuration = h.analyzer()->configuration();
        EXPECT_EQ(SpeechAnalyzerTranscriber::optionStrings(configuration), c.options);
        EXPECT_TRUE(h.analyzer()->isStarted());
        EXPECT_EQ(h.analyzer()->preparedFormat(), (SpeechAnalyzerAudioFormat{16000, 1}));
        EXPECT_EQ(h.recorder.names(), std::vector<std::string>{"speechAnalyzer.assets.ready"});
        EXPECT_EQ(h.recorder.events[0].fields["reason"], "start");
    }
}

// The locale passed to start is ignored: both the analyser configuration and the event keep the
// one given at construction.
TEST(SpeechAnalyzerTranscriber, StartUsesTheConstructionLocale) {
    TranscriberHarness h("en-GB");
    auto handle = h.launch(h.transcriber->start("fr-FR"));
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(h.analyzer()->configuration().localeIdentifier, "en-GB");
    EXPECT_EQ(h.recorder.events.at(0).fields["locale"], "en-GB");
}

// Installation comes before any session state, so a failure leaves the generation at 0 and creates
// no analyser. Only the two installation events are recorded.
TEST(SpeechAnalyzerTranscriber, FailedAssetInstallationFailsStartBeforeAnythingChanges) {
    TranscriberHarness h;
    h.backend.fakeInventory().setState("en-US", FakeSpeechAssetInventory::State::installFails);
    auto handle = h.launch(h.transcriber->start("en-US"));
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), SpeechAnalyzerError);
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 0u);
    EXPECT_EQ(h.analyzer(), nullptr);
    EXPECT_EQ(h.recorder.names(), (std::vector<std::string>{"speechAnalyzer.assets.install.start",
                                                            "speechAnalyzer.assets.install.failed"}));
    const auto& failed = h.recorder.events[1];
    EXPECT_TRUE(failed.important);
    // The error text is in Chinese, and the phrase searched for means "speech model".
    EXPECT_NE(failed.fields["error"].get<std::string>().find("语音模型"), std::string::npos);
}

// A failing analyser start does not undo the input side: the session still accepts and converts
// audio, so the 0.2 s fed afterwards is counted in full.
TEST(SpeechAnalyzerTranscriber, AnalyserStartFailureIsThrownAndAppendedAudioStillGoesIntoTheStream) {
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
        analyzer.setStartError(std::make_exception_ptr(std::runtime_error("start failed")));
    });
    auto handle = h.launch(h.transcriber->start("en-US"));
    EXPECT_THROW(handle.result(), std::runtime_error);
    h.feed(0.2);
    EXPECT_DOUBLE_EQ(h.stat("convertedAudioSeconds"), 0.2);
}

// Two exception_ptr values are equal only when they refer to the same exception object, so the
// handler must receive the original error, not one rebuilt from its message.
TEST(SpeechAnalyzerTranscriber, AnalyserResultErrorReachesOnError) {
    TranscriberHarness h;
    std::exception_ptr seen;
    h.transcriber->onError = [&](std::exception_ptr error) { seen = error; };
    h.start();
    auto error = std::make_exception_ptr(std::runtime_error("analyser broke"));
    h.analyzer()->failResults(error);
    h.tasks.runUntilIdle();
    EXPECT_EQ(seen, error);
}

TEST(SpeechAnalyzerTranscriber, BatchingFeedsTheAnalyserOneConvertedBatchPerNineCaptureBuffers) {
    TranscriberHarness h;
    h.start();
    const double startWall = h.clock.wallNow();
    for (int i = 0; i < 8; ++i) h.transcriber->append(AudioPCMBuffer(AudioFormat{48000, 2}, 480));
    EXPECT_EQ(h.analyzer()->inputCount(), 0u);
    EXPECT_EQ(h.transcriber->engineSnapshot().audioEpoch, 0);
    // Moving the clock between the eighth and ninth buffer shows that the epoch is the wall time
    // at which the first batch goes out, not the time of the start or of the first buffer.
    h.clock.advance(5);
    h.transcriber->append(AudioPCMBuffer(AudioFormat{48000, 2}, 480));
    EXPECT_EQ(h.analyzer()->inputCount(), 1u);
    const auto epoch = h.transcriber->engineSnapshot().audioEpoch;
    EXPECT_DOUBLE_EQ(epoch, startWall + 5);
    h.clock.advance(5);
    for (int i = 0; i < 9; ++i) h.transcriber->append(AudioPCMBuffer(AudioFormat{48000, 2}, 480));
    EXPECT_EQ(h.analyzer()->inputCount(), 2u);
    EXPECT_EQ(h.transcriber->engineSnapshot().audioEpoch, epoch);  // only the first batch sets it

    EXPECT_DOUBLE_EQ(h.stat("analyzerInputSourceBuffers"), 18);
    EXPECT_DOUBLE_EQ(h.stat("fedAudioSeconds"), 18 * 0.01);
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputBatches"), 2);
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputBatchFrames"), 8640);
    // 0.18 s at 16 kHz, less the few frames the resampler holds back.
    EXPECT_NEAR(h.stat("convertedAudioSeconds"), 0.18, 0.005);
    EXPECT_DOUBLE_EQ(h.transcriber->engineSnapshot().latestAudioTime, h.stat("convertedAudioSeconds"));
    EXPECT_NEAR(h.analyzer()->fedAudioSeconds(), h.stat("convertedAudioSeconds"), 1e-9);
}

// If the empty buffer had opened a batch, stop would have flushed it and recorded a flush event.
TEST(SpeechAnalyzerTranscriber, ZeroFrameBufferCountsAsSourceButIsNeverBatched) {
    TranscriberHarness h;
    h.start();
    h.transcriber->append(AudioPCMBuffer(AudioFormat{48000, 1}, 0));
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputSourceBuffers"), 1);
    h.transcriber->stop();
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputFlushes"), 0);
    EXPECT_EQ(h.recorder.find("speechAnalyzer.input.flush"), nullptr);
}

// Covers two ways to have nowhere to put audio: no start at all, and a start where the backend
// offers no audio format. In the second case an analyser exists but receives no input.
TEST(SpeechAnalyzerTranscriber, AudioWithoutASessionIsDroppedUncounted) {
    TranscriberHarness h;
    h.transcriber->append(AudioPCMBuffer(AudioFormat{16000, 1}, 16000));
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputSourceBuffers"), 0);

    TranscriberHarness noFormat;
    noFormat.backend.setAudioFormat(std::nullopt);
    noFormat.start();
    noFormat.feed(1.0);
    EXPECT_DOUBLE_EQ(noFormat.stat("fedAudioSeconds"), 0);
    EXPECT_EQ(noFormat.analyzer()->inputCount(), 0u);
}

// The counters outlive a stop so that they can be read afterwards, and the next start clears them.
// Two entries are settings rather than totals and keep their values: the batch length of 0.085 s
// and the fast results flag. A new counter changes the expected size of thirty.
TEST(SpeechAnalyzerTranscriber, PerfStatsHoldThirtyEntriesAndStartZeroesThem) {
    TranscriberHarness h;
    EXPECT_EQ(h.transcriber->perfStats().size(), 30u);
    h.start();
    h.feed(1.0);
    h.transcriber->stop();
    h.tasks.runUntilIdle();
    EXPECT_DOUBLE_EQ(h.stat("fedAudioSeconds"), 1.0);  // a stop keeps the totals
    EXPECT_EQ(h.transcriber->perfStats().size(), 30u);
    h.start();
    for (const auto& [key, value] : h.transcriber->perfStats()) {
        if (key == "analyzerInputChunkSeconds") {
            EXPECT_DOUBLE_EQ(value, 0.085);
        } else if (key == "fastResultsEnabled") {
            EXPECT_DOUBLE_EQ(value, 1.0);
        } else {
            EXPECT_DOUBLE_EQ(value, 0) << key;
        }
    }
}

// The cutoff trails the latest audio by 0.45 s, so 0.6 s gives 0.15 and 0.7 s gives 0.25. The
// first is too early to be requested and leaves no event; the second passes. After that, a request
// needs either enough wall time or enough new audio since the last accepted one.
TEST(SpeechAnalyzerTranscriber, FinalizationCutoffFloorAndThrottle) {
    TranscriberHarness h;
    h.start();
    h.transcriber->requestFinalization("boundary");  // no audio yet
    h.feed(0.6);
    h.transcriber->requestFinalization("boundary");  // cutoff 0.15
    EXPECT_EQ(h.recorder.find("speechAnalyzer.finalize.request"), nullptr);

    h.feed(0.1);
    h.transcriber->requestFinalization("boundary");  // cutoff 0.25
    h.tasks.runUntilIdle();
    const auto* request = h.recorder.find("speechAnalyzer.finalize.request");
    ASSERT_NE(request, nullptr);
    EXPECT_DOUBLE_EQ(request->fields["audioCutoff"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ(request->fields["latestAudioTime"].get<double>(), 0.7);
    EXPECT_EQ(request->fields["reason"], "boundary");
    EXPECT_EQ(request->fields["generation"], 1);
    EXPECT_EQ(h.analyzer()->finalizeRequests(), std::vector<double>{0.25});
    EXPECT_NE(h.recorder.find("speechAnalyzer.finalize.done"), nullptr);

    // 0.5 s more audio and 0.5 s of wall time: throttled.
    h.feed(0.5);
    h.clock.advance(0.5);
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.analyzer()->finalizeRequests().size(), 1u);
    // 1.25 s of wall time after the first: allowed without new audio.
    h.clock.advance(0.75);
    // Latest audio is now 0.7 + 0.5 = 1.2 s, which makes the cutoff 0.75.
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.analyzer()->finalizeRequests(), (std::vector<double>{0.25, 0.75}));
    // 0.9 s of new audio is allowed at once.
    h.feed(0.9);
    // Latest audio is 2.1 s, so the cutoff is 1.65, which is 0.9 s past the previous one with no
    // clock advance in between.
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.analyzer()->finalizeRequests(), (std::vector<double>{0.25, 0.75, 1.65}));
}

// Eight seconds are fed so that a successful finalization would have led to a cancellation, as the
// next test shows. With less audio the empty list of cancellations would prove nothing.
TEST(SpeechAnalyzerTranscriber, FailedFinalizationIsLoggedAsImportantAndCancelsNothing) {
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
        analyzer.setFinalizeError(std::make_exception_ptr(std::runtime_error("no")));
    });
    h.start();
    h.feed(8.0);
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    const auto* failed = h.recorder.find("speechAnalyzer.finalize.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["error"], "no");
    EXPECT_TRUE(h.analyzer()->cancelRequests().empty());
}

// A finished finalization asks for cancellation up to its own cutoff, and the request keeps a
// further 1.5 s: 8.0 - 0.45 = 7.55, then 7.55 - 1.5 = 6.05. The event reports the time before that
// margin is taken off, while the analyser gets the time after it.
TEST(SpeechAnalyzerTranscriber, FinishedFinalizationCancelsAudioBeforeItsCutoff) {
    TranscriberHarness h;
    h.start();
    h.feed(8.0);
    h.transcriber->requestFinalization("boundary");  // cutoff 7.55
    h.tasks.runUntilIdle();
    const auto* cancel = h.recorder.find("speechAnalyzer.cancel.request");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->fields["reason"], "finalize.boundary");
    EXPECT_DOUBLE_EQ(cancel->fields["sourceAudioTime"].get<double>(), 7.55);
    EXPECT_EQ(h.analyzer()->cancelRequests(), std::vector<double>{6.05});
    EXPECT_DOUBLE_EQ(h.stat("cancelDone"), 1);
    EXPECT_NE(h.recorder.find("speechAnalyzer.cancel.done"), nullptr);
}

// The cutoff is the requested time less 1.5 s. Force skips the minimum step since the last
// accepted cutoff, but neither the floor nor the check for a finite time. Only 1 s of audio is
// fed, so the cutoff is not limited to the audio received.
TEST(SpeechAnalyzerTranscriber, CancellationCutoffFloorAndStep) {
    TranscriberHarness h;
    h.start();
    h.feed(1.0);
    struct Step {
        double before;
        bool force;
        bool accepted;
    };
    // Cutoffs: 0.5 refused (not above the floor), 0.6 accepted, 4.5 (3.9 past) refused unless forced,
    // 1.5 forced although before the last one, then 5.6 (4.1 past 1.5) accepted unforced.
    const std::vector<Step> steps = {{2.0, true, false},
                                     {2.1, true, true},
                                     {6.0, false, false},
                                     {6.0, true, true},
                                     {3.0, true, true},
                                     {7.1, false, true},
                                     {std::numeric_limits<double>::infinity(), true, false}};
    std::vector<double> expected;
    for (const auto& step : steps) {
        h.transcriber->requestAnalysisCancellation(step.before, "test", step.force);
        h.tasks.runUntilIdle();
        // The vectors are compared exactly, and 2.1 - 1.5 is not exactly 0.6 in binary floating
        // point. Rounding to milliseconds gives the value the analyser is expected to receive.
        if (step.accepted) expected.push_back(std::round((step.before - 1.5) * 1000) / 1000);
        EXPECT_EQ(h.analyzer()->cancelRequests(), expected) << step.before;
    }
    // Only accepted requests count. The canceled seconds equal the last cutoff, 5.6, not the sum
    // of all four, 12.2.
    EXPECT_DOUBLE_EQ(h.stat("cancelRequests"), 4);
    EXPECT_DOUBLE_EQ(h.stat("canceledAudioSeconds"), 5.6);
}

// Reset cancels up to 1.5 s before the latest audio, 3.0 - 1.5 = 1.5, and moves the segment start
// to the current wall time. The generation stays at 1 and audio time runs on, so another 0.5 s
// brings it to 3.5.
TEST(SpeechAnalyzerTranscriber, ResetForcesACancellationAndKeepsTheSession) {
    TranscriberHarness h;
    h.start();
    h.feed(3.0);
    h.clock.advance(2);
    h.transcriber->reset();
    h.tasks.runUntilIdle();
    const auto* cancel = h.recorder.find("speechAnalyzer.cancel.request");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->fields["reason"], "recognizerReset");
    EXPECT_EQ(h.analyzer()->cancelRequests(), std::vector<double>{1.5});
    const auto snapshot = h.transcriber->engineSnapshot();
    EXPECT_EQ(snapshot.generation, 1u);
    EXPECT_DOUBLE_EQ(snapshot.segmentStart, h.clock.wallNow());
    h.feed(0.5);
    EXPECT_DOUBLE_EQ(h.transcriber->engineSnapshot().latestAudioTime, 3.5);
}

// 800 frames at 16 kHz are 0.05 s, short of the 0.085 s a batch needs, so they reach the analyser
// only through the flush in stop.
TEST(SpeechAnalyzerTranscriber, StopFlushesTheLastBatchThenEndsTheSession) {
    TranscriberHarness h;
    h.start();
    h.transcriber->append(AudioPCMBuffer(AudioFormat{16000, 1}, 800));  // below one batch
    EXPECT_EQ(h.analyzer()->inputCount(), 0u);
    auto analyzer = h.analyzer();
    h.transcriber->stop();
    h.tasks.runUntilIdle();
    EXPECT_EQ(analyzer->inputCount(), 1u);
    const auto* flush = h.recorder.find("speechAnalyzer.input.flush");
    ASSERT_NE(flush, nullptr);
    EXPECT_EQ(flush->fields["reason"], "stop");
    EXPECT_EQ(flush->fields["frames"], 800);
    EXPECT_DOUBLE_EQ(flush->fields["sampleRate"].get<double>(), 16000);
    EXPECT_EQ(analyzer->finishRequests(), 1);
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 2u);

    // Once stopped, late requests and audio must leave no trace, neither an event nor an analyser
    // input.
    const auto eventCount = h.recorder.events.size();
    h.transcriber->requestFinalization("late");
    h.transcriber->reset();
    h.feed(1.0);
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.recorder.events.size(), eventCount);
    EXPECT_EQ(analyzer->inputCount(), 1u);
}

TEST(SpeechAnalyzerTranscriber, StopAndResetWithoutASessionDoNothing) {
    TranscriberHarness h;
    h.transcriber->stop();
    h.transcriber->reset();
    h.tasks.runUntilIdle();
    EXPECT_TRUE(h.recorder.events.empty());
    EXPECT_TRUE(h.backend.analyzers().empty());
}

// An analyser that finishes in time gets one finish request and no forced cancellation. The
// held-back audio is flushed first, and the timer for the limit must be gone afterwards, hence the
// check for pending timers.
TEST(SpeechAnalyzerTranscriber, DrainLetsTheAnalyserFinishWithinTheLimit) {
    TranscriberHarness h;
    h.start();
    h.transcriber->append(AudioPCMBuffer(AudioFormat{16000, 1}, 800));
    auto analyzer = h.analyzer();
    auto drain = h.launch(h.transcriber->finishDrainingAndStop());
    ASSERT_TRUE(drain.isDone());
    EXPECT_EQ(analyzer->finishRequests(), 1);
    EXPECT_EQ(analyzer->cancelAndFinishRequests(), 0);
    EXPECT_EQ(analyzer->inputCount(), 1u);
    EXPECT_EQ(h.recorder.find("speechAnalyzer.drain.timeout"), nullptr);
    EXPECT_EQ(h.recorder.find("speechAnalyzer.input.flush")->fields["reason"], "finishDraining");
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 2u);
    EXPECT_EQ(h.timers.pendingCount(), 0u);
}

// The limit is 3 s: after 2.9 s the drain is still waiting, and at 3.1 s it has given up and told
// the analyser to cancel and finish.
TEST(SpeechAnalyzerTranscriber, HungDrainReturnsAfterThreeSecondsOfVirtualTime) {
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHangsWhenFinishing(true); });
    h.start();
    h.feed(2.0);
    auto analyzer = h.analyzer();
    auto drain = h.launch(h.transcriber->finishDrainingAndStop());
    EXPECT_FALSE(drain.isDone());
    // Audio appended once the drain has begun is dropped without being counted.
    h.feed(1.0);
    EXPECT_DOUBLE_EQ(h.stat("fedAudioSeconds"), 2.0);

    h.timers.advance(2.9);
    h.tasks.runUntilIdle();
    EXPECT_FALSE(drain.isDone());
    h.timers.advance(0.2);
    h.tasks.runUntilIdle();
    ASSERT_TRUE(drain.isDone());
    const auto* timeout = h.recorder.find("speechAnalyzer.drain.timeout");
    ASSERT_NE(timeout, nullptr);
    EXPECT_FALSE(timeout->important);
    EXPECT_EQ(timeout->fields["locale"], "en-US");
    EXPECT_DOUBLE_EQ(timeout->fields["latestAudioTime"].get<double>(), 2.0);
    // The event carries the generation of the session being drained, although the snapshot has
    // moved on to 2 by the time the drain returns.
    EXPECT_EQ(timeout->fields["generation"], 1);
    EXPECT_DOUBLE_EQ(h.stat("drainTimeouts"), 1);
    EXPECT_EQ(analyzer->cancelAndFinishRequests(), 1);
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 2u);
}

// With no session there is nothing to flush, finish or report, yet the generation still goes from
// 0 to 1.
TEST(SpeechAnalyzerTranscriber, DrainWithoutASessionOnlyAdvancesTheGeneration) {
    TranscriberHarness h;
    auto drain = h.launch(h.transcriber->finishDrainingAndStop());
    EXPECT_TRUE(drain.isDone());
    EXPECT_TRUE(h.recorder.events.empty());
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 1u);
}

}  // namespace
}  // namespace lumenvale
