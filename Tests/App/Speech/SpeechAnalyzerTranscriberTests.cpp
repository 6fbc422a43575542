#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Tests/App/Speech/AsrNoticeCapture.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"

namespace lumenvale {
namespace {

using testing::TranscriberHarness;


SpeechTranscriptionResult partial(std::vector<SpeechTranscriptionRun> runs) {
    return SpeechTranscriptionResult{std::move(runs), {}, false};
}

SpeechTranscriptionResult final(std::vector<SpeechTranscriptionRun> runs) {
    return SpeechTranscriptionResult{std::move(runs), {}, true};
}

// A started transcriber that has had `audioSeconds` of audio, recording every event.
struct ResultLoop {
    explicit ResultLoop(double audioSeconds = 12.0,
                        const std::function<void(SpeechAnalyzerTranscriber&)>& configure = {}) {
        h.transcriber->onEvent = [this](ASREvent event) { events.push_back(std::move(event)); };
        if (configure) configure(*h.transcriber);
        h.start();
        if (audioSeconds > 0) h.feed(audioSeconds);
        epoch = h.transcriber->engineSnapshot().audioEpoch;
    }
    void deliver(SpeechTranscriptionResult result) {
        h.analyzer()->deliver(std::move(result));
        h.tasks.runUntilIdle();
    }
    void advance(double seconds) {
        h.timers.advance(seconds);
        h.tasks.runUntilIdle();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> list;
        for (const auto& event : events) {
            list.push_back((event.isPartial() ? "partial:" : "final:") +
                           (event.isPartial() ? event.asPartial()->text : event.asFinal()->text));
        }
        return list;
    }

    TranscriberHarness h;
    std::vector<ASREvent> events;
    double epoch = 0;
};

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
        if (c.summary) h.transcriber->onSummaryResult = [](const RecogniserSummaryRecord&) {};
        if (c.raw) h.transcriber->onRawResult = [](const RecogniserRawResultRecord&) {};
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

TEST(SpeechAnalyzerTranscriber, StartUsesTheConstructionLocale) {
    TranscriberHarness h("en-GB");
    auto handle = h.launch(h.transcriber->start("fr-FR"));
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(h.analyzer()->configuration().localeIdentifier, "en-GB");
    EXPECT_EQ(h.recorder.events.at(0).fields["locale"], "en-GB");
}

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
    EXPECT_NE(failed.fields["error"].get<std::string>().find("语音模型"), std::string::npos);
}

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

TEST(SpeechAnalyzerTranscriber, ZeroFrameBufferCountsAsSourceButIsNeverBatched) {
    TranscriberHarness h;
    h.start();
    h.transcriber->append(AudioPCMBuffer(AudioFormat{48000, 1}, 0));
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputSourceBuffers"), 1);
    h.transcriber->stop();
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputFlushes"), 0);
    EXPECT_EQ(h.recorder.find("speechAnalyzer.input.flush"), nullptr);
}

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

TEST(SpeechAnalyzerTranscriber, PerfStatsHoldThirtyTwoEntriesAndStartZeroesThem) {
    TranscriberHarness h;
    EXPECT_EQ(h.transcriber->perfStats().size(), 32u);
    h.start();
    h.feed(1.0);
    h.transcriber->stop();
    h.tasks.runUntilIdle();
    EXPECT_DOUBLE_EQ(h.stat("fedAudioSeconds"), 1.0);  // a stop keeps the totals
    EXPECT_EQ(h.transcriber->perfStats().size(), 32u);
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

TEST(SpeechAnalyzerTranscriber, AnAnalyserTooFarBehindSkipsAheadWithItsClockOnTheSessionsAudio) {
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
    std::vector<std::pair<bool, double>> changes;
    h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
    h.start();
    // Eight seconds were held for the analyser while it got ready: they may wait beyond the bound.
    const double heardFrom = h.clock.wallNow() - 8;
    h.transcriber->setAudioStartTime(heardFrom);
    for (int i = 0; i < 16; ++i) h.feed(0.5);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(h.analyzer()->inputBacklog(), 16u);
    // Held audio is heard with the full search.
    EXPECT_TRUE(h.analyzer()->searchEfforts().empty());

    // Past the held audio and the bound a skip begins (the cheaper search was asked for on the way): the utterance
    // under way ends in the quiet, and nothing more goes in while the analyser is busy.
    for (int i = 0; i < 7; ++i) h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts(), std::vector<SpeechSearchEffort>{SpeechSearchEffort::reduced});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].first);
    const std::size_t given = h.analyzer()->inputBacklog();
    h.feed(0.5);
    EXPECT_EQ(h.analyzer()->inputBacklog(), given);

    // Once it has taken what it was given, it goes on from the quiet with the live audio, told what was left out.
    h.analyzer()->setHoldsInput(false);
    h.feed(0.5);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].first);
    const double skipped = changes[1].second;
    EXPECT_GT(skipped, 4.0);
    EXPECT_DOUBLE_EQ(h.stat("analyzerInputSkippedSeconds"), skipped);
    const auto* event = h.recorder.find("speechAnalyzer.input.skippedAhead");
    ASSERT_TRUE(event);
    EXPECT_DOUBLE_EQ(event->fields["seconds"].get<double>(), skipped);
    // Its clock is the session's: the epoch stays, and the audio it heard and left out add up to all that was fed.
    const auto snapshot = h.transcriber->engineSnapshot();
    EXPECT_DOUBLE_EQ(snapshot.audioEpoch, heardFrom);
    EXPECT_DOUBLE_EQ(snapshot.latestAudioTime, 12.5);
    EXPECT_NEAR(h.analyzer()->heardStretches().back().second, 12.5, 1e-6);
    EXPECT_NEAR(h.analyzer()->fedAudioSeconds() + skipped, 12.5, 1e-6);

    // Fed while it keeps up, it is reported caught up after five seconds of audio.
    for (int i = 0; i < 9; ++i) h.feed(0.5);
    EXPECT_EQ(changes.size(), 2u);
    h.feed(0.5);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_FALSE(changes[2].first);
    EXPECT_DOUBLE_EQ(changes[2].second, skipped);
    EXPECT_TRUE(h.recorder.find("speechAnalyzer.input.caughtUp"));
}

TEST(SpeechAnalyzerTranscriber, AnAnalyserFallingBehindIsAskedForTheCheaperSearchBeforeAnythingIsSkipped) {
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
    std::vector<std::pair<bool, double>> changes;
    h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
    h.start();
    using Effort = SpeechSearchEffort;
    // Up to half the bound waiting, the full search goes on; past it the cheaper one is asked for, once, and nothing
    // is skipped.
    for (int i = 0; i < 3; ++i) h.feed(0.5);
    EXPECT_TRUE(h.analyzer()->searchEfforts().empty());
    h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts(), std::vector<Effort>{Effort::reduced});
    const auto* reduced = h.recorder.find("speechAnalyzer.input.searchEffort");
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->fields["effort"], "reduced");
    EXPECT_TRUE(reduced->important);
    h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts().size(), 1u);
    EXPECT_TRUE(changes.empty());

    // Caught up: the full search comes back only after five seconds of audio with little waiting, not at once.
    h.analyzer()->setHoldsInput(false);
    for (int i = 0; i < 9; ++i) h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts(), std::vector<Effort>{Effort::reduced});
    h.feed(0.5);
    h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts(), (std::vector<Effort>{Effort::reduced, Effort::full}));
    EXPECT_TRUE(changes.empty());

    // A stretch of little waiting interrupted by one of more than the kept-up lag starts the count again. (Each
    // feed is one batch; the analyser, asked for input before it was held, still takes the first.)
    h.analyzer()->setHoldsInput(true);
    for (int i = 0; i < 5; ++i) h.feed(0.5);
    ASSERT_EQ(h.analyzer()->searchEfforts().size(), 3u);
    h.analyzer()->setHoldsInput(false);
    for (int i = 0; i < 6; ++i) h.feed(0.5);
    h.analyzer()->setHoldsInput(true);
    for (int i = 0; i < 4; ++i) h.feed(0.5);
    h.analyzer()->setHoldsInput(false);
    for (int i = 0; i < 6; ++i) h.feed(0.5);
    EXPECT_EQ(h.analyzer()->searchEfforts().size(), 3u);
}

TEST(SpeechAnalyzerTranscriber, AHandOverIsJudgedAgainstTheBoundBeforeItWaits) {
    // A capture thread held off the CPU hands over a second at once. With 2.5 s waiting it would leave 3.5 s: the
    // skip comes before it goes in, so no more than the bound ever waits; with 2 s waiting it fits and goes in.
    struct Case {
        int halfSecondsWaiting;
        bool skips;
    };
    for (const auto& [halfSecondsWaiting, skips] : {Case{5, true}, Case{4, false}}) {
        SCOPED_TRACE(halfSecondsWaiting);
        TranscriberHarness h;
        h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
        std::vector<std::pair<bool, double>> changes;
        h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
        h.start();
        for (int i = 0; i < halfSecondsWaiting; ++i) h.feed(0.5);
        const std::size_t waitingValues = h.analyzer()->inputBacklog();
        h.feed(1.0);
        ASSERT_EQ(changes.size(), skips ? 1u : 0u);
        if (!skips) {
            EXPECT_EQ(h.analyzer()->inputBacklog(), waitingValues + 1);
            continue;
        }
        // The utterance under way ends in the quiet of what waited; the rest and the hand-over wait for nothing.
        EXPECT_TRUE(changes[0].first);
        EXPECT_LT(h.analyzer()->inputBacklog(), waitingValues + 1);
    }
}

TEST(SpeechAnalyzerTranscriber, HeldAudioWaitsBeyondTheBoundOnlyWhileItIsUnheard) {
    // Eight seconds were held while the analyser got ready; it then takes half of them and falls behind. Live audio
    // may wait no more than the bound behind what is left of the held audio, not behind all eight seconds.
    TranscriberHarness h;
    h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
    std::vector<std::pair<bool, double>> changes;
    h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
    h.start();
    h.transcriber->setAudioStartTime(h.clock.wallNow() - 8);
    for (int i = 0; i < 8; ++i) h.feed(0.5);
    h.analyzer()->setHoldsInput(false);  // takes what waits, and the next batch fed
    h.analyzer()->setHoldsInput(true);
    for (int i = 0; i < 8; ++i) h.feed(0.5);
    EXPECT_EQ(h.analyzer()->inputBacklog(), 7u);  // 3.5 s of held audio unheard
    EXPECT_TRUE(changes.empty());

    for (int i = 0; i < 6; ++i) h.feed(0.5);  // 3 s of live audio behind it: at the bound
    EXPECT_TRUE(changes.empty());
    h.feed(0.5);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].first);
}

// Talk for a starved analyser: `zeros` seconds of digital silence, then sentences of eight 0.25 s "words" with short
// 0.15 s gaps between them (each a pause a decoder could cut at, none a sentence's) and 0.6 s between sentences.
struct Talk {
    static constexpr double word = 0.25, wordGap = 0.15, sentencePause = 0.6;
    static constexpr int wordsPerSentence = 8;
    static constexpr double sentence = wordsPerSentence * word + (wordsPerSentence - 1) * wordGap;

    explicit Talk(double zeros, int sentences) : zeros(zeros) {
        const double seconds = zeros + sentences * (sentence + sentencePause);
        std::uint32_t noise = 11;
        for (int i = 0; i < static_cast<int>(seconds * 16000); ++i) {
            const double t = i / 16000.0;
            noise = noise * 1664525u + 1013904223u;
            const float loud = static_cast<float>(static_cast<int>(noise >> 17) - 16384) / 32768.0f;
            samples.push_back(t < zeros ? 0.0f : sounds(t) ? loud : loud / 300);
        }
    }
    // Whether a word sounds at `t` (session seconds).
    bool sounds(double t) const {
        if (t < zeros) return false;
        const double inSentence = std::fmod(t - zeros, sentence + sentencePause);
        return inSentence < sentence && std::fmod(inSentence, word + wordGap) < word;
    }
    // Whether `t` lies inside a sentence, between its first word's start and its last word's end.
    bool insideASentence(double t) const {
        return t > zeros + 0.01 && std::fmod(t - zeros, sentence + sentencePause) > 0.01 &&
               std::fmod(t - zeros, sentence + sentencePause) < sentence - 0.01;
    }
    double seconds() const { return static_cast<double>(samples.size()) / 16000; }

    double zeros;
    std::vector<float> samples;
};

TEST(SpeechAnalyzerTranscriber, ASkipLeavesOutWholeUtterancesAndTheAnalysersClockStaysTheSessions) {
    // The analyser takes nothing for stretches of four seconds of audio (starved of CPU), then takes what waits and
    // keeps up, twice. Each stretch of audio it hears begins and ends between sentences (or where the audio does), so
    // none of its utterances holds pieces of two sentences, and its clock runs on across what was left out: a time
    // it gives is that of the session's audio, whatever was skipped before.
    struct Case {
        const char* name;
        double zeros;
    };
    for (const Case& c : {Case{"sentences with short gaps between words", 0}, Case{"after digital silence", 5}}) {
        SCOPED_TRACE(c.name);
        const Talk talk(c.zeros, 7);
        TranscriberHarness h;
        std::vector<std::pair<bool, double>> changes;
        h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
        std::vector<ASREvent> events;
        h.transcriber->onEvent = [&](ASREvent event) { events.push_back(std::move(event)); };
        h.start();
        const auto fed = [&](std::size_t offset) { return static_cast<double>(offset) / 16000; };
        double epoch = 0;
        for (std::size_t offset = 0; offset < talk.samples.size(); offset += 8000) {
            const double at = fed(offset) - c.zeros;
            const bool starved = (at >= 2 && at < 6) || (at >= 13 && at < 17);
            h.analyzer()->setHoldsInput(starved);
            const auto count = std::min<std::size_t>(8000, talk.samples.size() - offset);
            h.transcriber->append(AudioPCMBuffer::fromInterleaved(
                AudioFormat{16000, 1}, std::span<const float>(talk.samples).subspan(offset, count)));
            h.tasks.runUntilIdle();
            if (offset == 0) epoch = h.transcriber->engineSnapshot().audioEpoch;
        }
        ASSERT_GE(changes.size(), 2u);
        const auto stretches = h.analyzer()->heardStretches();
        ASSERT_GE(stretches.size(), 3u) << "two skips, each leaving out audio";
        double heard = 0;
        for (const auto& [from, to] : stretches) {
            EXPECT_FALSE(talk.insideASentence(from)) << "a stretch heard from " << from << " s";
            if (to < talk.seconds() - 0.01) {
                EXPECT_FALSE(talk.insideASentence(to)) << "a stretch heard to " << to << " s";
            }
            heard += to - from;
        }
        // The analyser's clock ends where the session's audio fed so far does (all but the batch being filled):
        // nothing moved its origin.
        const auto snapshot = h.transcriber->engineSnapshot();
        EXPECT_DOUBLE_EQ(snapshot.audioEpoch, epoch);
        EXPECT_NEAR(snapshot.latestAudioTime, talk.seconds(), 0.085);
        EXPECT_NEAR(stretches.back().second, snapshot.latestAudioTime, 1e-6);
        EXPECT_NEAR(h.analyzer()->fedAudioSeconds(), heard, 1e-6);
        EXPECT_NEAR(h.stat("analyzerInputSkippedSeconds"), snapshot.latestAudioTime - heard, 1e-6);
        // A final of the last sentence, timed on the analyser's clock, is timed where it was said.
        const double lastSentence = talk.seconds() - Talk::sentencePause - Talk::sentence;
        h.analyzer()->deliver(final({timed("the last sentence", lastSentence, lastSentence + Talk::sentence)}));
        h.tasks.runUntilIdle();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NEAR(events[0].asFinal()->start, epoch + lastSentence, 1e-6);
    }
}

TEST(SpeechAnalyzerTranscriber, ASentenceThatWouldStartLateIsLeftOutWhole) {
    // A starved analyser gets through only part of what it is given, so audio piles up while a sentence is said and
    // drains in the pauses. Once more than the kept-up lag (a third of the bound) still waits when a sentence's pause
    // begins, well under the bound itself, the next sentence would start late: it is left out whole, and the analyser
    // goes on from a later pause on time. An analyser that keeps up hears every sentence.
    struct Case {
        const char* name;
        double takes;  // seconds of audio the analyser gets through in each half second
        bool allHeard;
    };
    for (const Case& c : {Case{"a starved analyser", 0.3, false}, Case{"an analyser that keeps up", 0.5, true}}) {
        SCOPED_TRACE(c.name);
        const Talk talk(0, 6);
        TranscriberHarness h;
        h.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
        std::vector<std::pair<bool, double>> changes;
        h.transcriber->onLagChange = [&](bool behind, double skipped) { changes.emplace_back(behind, skipped); };
        h.start();
        std::size_t mostWaiting = 0;
        // A tenth of a second at a time, each one value for the analyser.
        for (std::size_t offset = 0; offset < talk.samples.size(); offset += 1600) {
            const auto count = std::min<std::size_t>(1600, talk.samples.size() - offset);
            h.transcriber->append(AudioPCMBuffer::fromInterleaved(
                AudioFormat{16000, 1}, std::span<const float>(talk.samples).subspan(offset, count)));
            h.tasks.runUntilIdle();
            mostWaiting = std::max(mostWaiting, h.analyzer()->inputBacklog());
            if (offset % 8000 == 6400) h.analyzer()->takeHeldInput(c.takes);
        }
        // Never near the bound (3 s, 30 values): only the late start skips.
        EXPECT_LT(mostWaiting, 25u);
        const auto stretches = h.analyzer()->heardStretches();
        double heard = 0;
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            const auto [from, to] = stretches[i];
            EXPECT_FALSE(talk.insideASentence(from)) << "a stretch heard from " << from << " s";
            // The last one ends where the analyser has got to.
            if (i + 1 < stretches.size()) {
                EXPECT_FALSE(talk.insideASentence(to)) << "a stretch heard to " << to << " s";
            }
            heard += to - from;
        }
        EXPECT_EQ(stretches.size() == 1, c.allHeard);
        EXPECT_EQ(changes.empty(), c.allHeard);
        if (c.allHeard) continue;
        // Whole sentences were left out, and at least half of them were heard.
        EXPECT_GE(talk.seconds() - heard, Talk::sentence);
        EXPECT_GE(heard, talk.seconds() / 2);
    }
}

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
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.analyzer()->finalizeRequests(), (std::vector<double>{0.25, 0.75}));
    // 0.9 s of new audio is allowed at once.
    h.feed(0.9);
    h.transcriber->requestFinalization("boundary");
    h.tasks.runUntilIdle();
    EXPECT_EQ(h.analyzer()->finalizeRequests(), (std::vector<double>{0.25, 0.75, 1.65}));
}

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
        if (step.accepted) expected.push_back(std::round((step.before - 1.5) * 1000) / 1000);
        EXPECT_EQ(h.analyzer()->cancelRequests(), expected) << step.before;
    }
    EXPECT_DOUBLE_EQ(h.stat("cancelRequests"), 4);
    EXPECT_DOUBLE_EQ(h.stat("canceledAudioSeconds"), 5.6);
}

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
    EXPECT_EQ(timeout->fields["generation"], 1);
    EXPECT_DOUBLE_EQ(h.stat("drainTimeouts"), 1);
    EXPECT_EQ(analyzer->cancelAndFinishRequests(), 1);
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 2u);
}

TEST(SpeechAnalyzerTranscriber, DrainWithoutASessionOnlyAdvancesTheGeneration) {
    TranscriberHarness h;
    auto drain = h.launch(h.transcriber->finishDrainingAndStop());
    EXPECT_TRUE(drain.isDone());
    EXPECT_TRUE(h.recorder.events.empty());
    EXPECT_EQ(h.transcriber->engineSnapshot().generation, 1u);
}

TEST(SpeechAnalyzerTranscriberResults, PartialsAreCoalescedIntoOneEventPerWindow) {
    ResultLoop loop;
    const double first = loop.h.clock.wallNow();
    loop.deliver(partial({timed("one", 1.0, 1.2)}));
    loop.advance(0.01);
    loop.deliver(partial({timed("one", 1.0, 1.2), timed(" two", 1.2, 1.4)}));
    loop.advance(0.01);
    loop.deliver(partial({timed("one", 1.0, 1.2), timed(" two  ", 1.2, 1.4), untimed("three\n")}));
    loop.advance(0.03);
    EXPECT_TRUE(loop.events.empty());
    loop.advance(0.01);
    ASSERT_EQ(loop.events.size(), 1u);
    EXPECT_EQ(*loop.events[0].asPartial(), (ASREvent::Partial{"one two  three", 1, first + 0.02}));
    EXPECT_DOUBLE_EQ(loop.h.stat("rawPartialResults"), 3);
    EXPECT_DOUBLE_EQ(loop.h.stat("coalescedPartialResults"), 2);
    EXPECT_DOUBLE_EQ(loop.h.stat("partialEvents"), 1);

    // A later partial opens a new window; the revision counts on.
    loop.deliver(partial({timed("one two three four", 1.0, 1.8)}));
    loop.advance(0.06);
    ASSERT_EQ(loop.events.size(), 2u);
    EXPECT_EQ(loop.events[1].asPartial()->revision, 2);
    // A running result that is empty once trimmed (its words were music) takes the partial back: an empty one.
    loop.deliver(partial({untimed(" \n ")}));
    loop.advance(0.06);
    ASSERT_EQ(loop.events.size(), 3u);
    EXPECT_EQ(loop.events[2].asPartial()->text, "");
    EXPECT_EQ(loop.events[2].asPartial()->revision, 3);
    EXPECT_DOUBLE_EQ(loop.h.stat("rawPartialResults"), 4);
    // A final after it is no longer measured against the withdrawn words, and an empty final is dropped.
    loop.deliver(final({untimed(" ")}));
    loop.advance(0.06);
    EXPECT_EQ(loop.events.size(), 3u);
}

TEST(SpeechAnalyzerTranscriberResults, AFinalSupersedesThePendingPartialButADroppedOneDoesNot) {
    ResultLoop loop;
    loop.deliver(partial({timed("good morning", 1.0, 1.6)}));
    loop.deliver(final({timed("Good morning.", 1.0, 1.7)}));
    loop.advance(0.1);
    EXPECT_EQ(loop.texts(), std::vector<std::string>{"final:Good morning."});

    loop.deliver(partial({timed("and then", 2.0, 2.4)}));
    loop.deliver(final({timed("...", 2.0, 2.4)}));  // punctuation only: dropped
    loop.advance(0.1);
    EXPECT_EQ(loop.texts(), (std::vector<std::string>{"final:Good morning.", "partial:and then"}));
    EXPECT_EQ(loop.events.back().asPartial()->revision, 1);  // counting restarted after the final
    EXPECT_DOUBLE_EQ(loop.h.stat("appleReconcileUseFinal"), 1);
    EXPECT_DOUBLE_EQ(loop.h.stat("appleReconcileDropSuppressed"), 1);
    EXPECT_DOUBLE_EQ(loop.h.stat("finalEvents"), 1);
    EXPECT_DOUBLE_EQ(loop.h.stat("finalCharacters"), 13);
}

TEST(SpeechAnalyzerTranscriberResults, KeptFinalIsTimedOnTheWallClockWithItsWords) {
    ResultLoop loop;
    loop.h.clock.advance(5);
    const double received = loop.h.clock.wallNow();
    loop.deliver(final({timed("one two three four", 1.0, 2.0)}));
    ASSERT_EQ(loop.events.size(), 1u);
    const auto& event = *loop.events[0].asFinal();
    const double e = loop.epoch;
    EXPECT_EQ(event.text, "one two three four");
    EXPECT_EQ(event.reason, EndpointReason::engineFinal);
    EXPECT_DOUBLE_EQ(event.start, e + 1.0);
    EXPECT_DOUBLE_EQ(event.end, e + 2.0);
    ASSERT_TRUE(event.words);
    const std::vector<std::pair<double, double>> expected = {{1.0, 1.25}, {1.25, 1.5}, {1.5, 1.75}, {1.75, 2.0}};
    ASSERT_EQ(event.words->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ((*event.words)[i].start, e + expected[i].first);
        EXPECT_DOUBLE_EQ((*event.words)[i].end, e + expected[i].second);
    }
    EXPECT_EQ((*event.words)[3].end, e + 2.0);
    EXPECT_DOUBLE_EQ(loop.h.stat("timedWords"), 4);
    EXPECT_DOUBLE_EQ(loop.h.stat("timingRuns"), 1);
    // The final ended long before its receipt: the next segment starts no earlier than the receipt.
    EXPECT_DOUBLE_EQ(loop.h.transcriber->engineSnapshot().segmentStart, received);
    EXPECT_EQ(loop.h.transcriber->engineSnapshot().revision, 0);

    // A final ending at 8.0 s lets the analyser forget the audio before 6.5 s.
    loop.deliver(final({timed("later on", 7.0, 8.0)}));
    EXPECT_EQ(loop.h.analyzer()->cancelRequests(), std::vector<double>{6.5});
    EXPECT_EQ(loop.h.recorder.find("speechAnalyzer.cancel.request")->fields["reason"], "engineFinal");
}

TEST(SpeechAnalyzerTranscriberResults, WordsSpreadOverEachRunsRange) {
    struct Case {
        const char* name;
        std::vector<SpeechTranscriptionRun> runs;
        std::vector<std::tuple<std::string, double, double>> words;  // audio seconds
        std::optional<std::pair<double, double>> span;
    };
    const std::vector<Case> cases = {
        {"untimed first run sits at the epoch",
         {untimed("well"), timed(" yes no", 3.0, 4.0)},
         {{"well", 0.0, 0.0}, {"yes", 3.0, 3.5}, {"no", 3.5, 4.0}},
         std::pair(3.0, 4.0)},
        {"untimed run sits at the end of the run before",
         {timed("alpha", 1.0, 2.0), untimed(" beta gamma"), timed(" delta", 5.0, 6.0)},
         {{"alpha", 1.0, 2.0}, {"beta", 2.0, 2.0}, {"gamma", 2.0, 2.0}, {"delta", 5.0, 6.0}},
         std::pair(1.0, 6.0)},
        {"a range ending before it starts has no length",
         {timed("back", 4.0, 3.0), timed(" on", 4.5, 5.0)},
         {{"back", 4.0, 4.0}, {"on", 4.5, 5.0}},
         std::pair(4.0, 5.0)},
        {"no timed run gives no words", {untimed("just text")}, {}, std::nullopt},
    };
    const double epoch = 1'700'000'000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = SpeechAnalyzerTranscriber::timingInfo(final(c.runs), epoch);
        EXPECT_EQ(info.span, c.span);
        EXPECT_EQ(info.runCount, static_cast<int>(c.runs.size()));
        if (c.words.empty()) {
            EXPECT_FALSE(info.words);
            continue;
        }
        ASSERT_TRUE(info.words);
        ASSERT_EQ(info.words->size(), c.words.size());
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ((*info.words)[i].word, std::get<0>(c.words[i]));
            EXPECT_DOUBLE_EQ((*info.words)[i].start, epoch + std::get<1>(c.words[i]));
            EXPECT_DOUBLE_EQ((*info.words)[i].end, epoch + std::get<2>(c.words[i]));
        }
    }
    // Without an epoch the words keep their audio times but there is no span.
    const auto early = SpeechAnalyzerTranscriber::timingInfo(final({timed("hi", 1.0, 2.0)}), 0);
    EXPECT_FALSE(early.span);
    EXPECT_TRUE(early.words);
}

TEST(SpeechAnalyzerTranscriberResults, FinalWithoutUsableTimesFallsBackToSegmentStartAndReceipt) {
    ResultLoop loop;
    const double segmentStart = loop.h.transcriber->engineSnapshot().segmentStart;
    loop.h.clock.advance(3);
    const auto notices = testing::captureAsrMessages([&] { loop.deliver(final({untimed("no times here")})); });
    EXPECT_EQ(notices, std::vector<std::string>{
                           "Lumenvale SpeechAnalyzer: final had no audioTimeRange runs (runs=1, locale=en-US)"});
    ASSERT_EQ(loop.events.size(), 1u);
    EXPECT_DOUBLE_EQ(loop.events[0].asFinal()->start, segmentStart);
    EXPECT_DOUBLE_EQ(loop.events[0].asFinal()->end, loop.h.clock.wallNow());
    EXPECT_FALSE(loop.events[0].asFinal()->words);

    // Before any audio is recorded the epoch is 0, and ranges cannot be placed on the wall clock.
    ResultLoop silent(0);
    silent.h.clock.advance(2);
    silent.deliver(final({timed("early", 1.0, 2.0)}));
    ASSERT_EQ(silent.events.size(), 1u);
    EXPECT_DOUBLE_EQ(silent.events[0].asFinal()->start, silent.h.clock.wallNow() - 2);
    EXPECT_DOUBLE_EQ(silent.events[0].asFinal()->end, silent.h.clock.wallNow());
    EXPECT_FALSE(silent.events[0].asFinal()->words);
}

TEST(SpeechAnalyzerTranscriberResults, DiagnosticsSeeEachResultBeforeItIsActedOn) {
    std::vector<std::string> order;
    std::vector<RecogniserSummaryRecord> summaries;
    std::vector<RecogniserRawResultRecord> raws;
    std::vector<RecogniserFinalReconcileDecisionRecord> decisions;
    ResultLoop loop(4.0, [&](SpeechAnalyzerTranscriber& transcriber) {
        transcriber.onSummaryResult = [&](const RecogniserSummaryRecord& record) {
            order.push_back("summary:" + std::to_string(record.sequence));
            summaries.push_back(record);
        };
        transcriber.onRawResult = [&](const RecogniserRawResultRecord& record) {
            order.push_back("raw:" + std::to_string(record.sequence));
            raws.push_back(record);
        };
        transcriber.onReconcileDecision = [&](const RecogniserFinalReconcileDecisionRecord& record) {
            order.push_back("decision:" + std::to_string(record.sequence));
            decisions.push_back(record);
        };
        transcriber.onEvent = [&](ASREvent event) { order.push_back(event.isFinal() ? "final" : "partial"); };
    });

    loop.deliver(partial({timed("thanks for watching the whole show", 1.0, 3.0, 0.9)}));
    loop.deliver(final({timed("Thanks.", 2.0, 2.5, 0.4)}));
    EXPECT_EQ(order, (std::vector<std::string>{"summary:1", "raw:1", "summary:2", "raw:2", "decision:2", "final"}));
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_TRUE(summaries[1].pendingPartialBeforeLumenvaleProcessing);
    EXPECT_EQ(summaries[1].minConfidence, 0.4);
    EXPECT_EQ(summaries[1].requestedSpeechOptions.size(), 5u);
    EXPECT_EQ(raws[1].receivedAt, summaries[1].receivedAt);
    EXPECT_TRUE(raws[1].engineState.pendingPartialBeforeLumenvaleProcessing);
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].decision, RecogniserFinalReconcileDecisionRecord::Decision::useLastPartial);
    EXPECT_EQ(decisions[0].lastPartial->sequence, 1);
    EXPECT_EQ(decisions[0].suppressedFinalsUntilAudioTime, 3.0);
    EXPECT_DOUBLE_EQ(loop.h.stat("appleSummaryResults"), 2);
    EXPECT_DOUBLE_EQ(loop.h.stat("appleFullRawResults"), 2);
    EXPECT_DOUBLE_EQ(loop.h.stat("appleReconcileUseLastPartial"), 1);
}

// The partial shown in place of a collapsed final keeps the final's capital, full stop and the times of the word
// they share; its other words share the rest of its audio, so the row is cut and timed as a sentence.
TEST(SpeechAnalyzerTranscriberResults, SubstitutedPartialIsEmittedWithItsOwnTimesAndTheFinalsEnding) {
    ResultLoop loop;
    loop.deliver(partial({timed("thanks for watching the whole show", 5.0, 10.0)}));
    loop.deliver(final({timed("Thanks.", 5.2, 5.6, 0.4)}));
    ASSERT_EQ(loop.events.size(), 1u);
    const auto& event = *loop.events[0].asFinal();
    EXPECT_EQ(event.text, "Thanks for watching the whole show.");
    EXPECT_DOUBLE_EQ(event.start, loop.epoch + 5.0);
    EXPECT_DOUBLE_EQ(event.end, loop.epoch + 10.0);
    ASSERT_TRUE(event.words);
    const std::vector<std::string> written = {"Thanks", "for", "watching", "the", "whole", "show."};
    ASSERT_EQ(event.words->size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto& word = (*event.words)[i];
        EXPECT_EQ(word.word, written[i]);
        const double start = i == 0 ? 5.2 : 5.6 + 0.88 * static_cast<double>(i - 1);
        const double end = i == 0 ? 5.6 : start + 0.88;
        EXPECT_NEAR(word.start, loop.epoch + start, 1e-5) << word.word;
        EXPECT_NEAR(word.end, loop.epoch + end, 1e-5) << word.word;
    }
}

TEST(SpeechAnalyzerTranscriberResults, SuppressionWindowEndsOnlyWellPastItself) {
    struct Case {
        const char* name;
        SpeechTranscriptionResult next;
        bool clears;
    };
    const std::vector<Case> cases = {
        {"dropped final ending 0.12 s before the window", final({timed("show", 9.7, 9.88)}), true},
        {"dropped final ending earlier", final({timed("show", 9.6, 9.8)}), false},
        {"partial starting 0.3 s past the window", partial({timed("next words here", 10.3, 11.0)}), true},
        {"partial starting 0.2 s past the window", partial({timed("next words here", 10.2, 11.0)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultLoop loop;
        // The partial replaces a collapsed final and leaves a window at 10.0 s.
        loop.deliver(partial({timed("thanks for watching the whole show", 5.0, 10.0)}));
        loop.deliver(final({timed("Thanks.", 9.0, 9.5, 0.4)}));
        loop.deliver(c.next);
        loop.advance(0.1);
        loop.events.clear();
        // A final ending at 10.1 s lies inside the window while it is open.
        loop.deliver(final({timed("probe words", 10.0, 10.1)}));
        EXPECT_EQ(loop.texts().size(), c.clears ? 1u : 0u);
    }
}

TEST(SpeechAnalyzerTranscriberResults, DrainDeliversAPartialOfItsOwnBeforeItReturnsAndStopDiscardsOne) {
    ResultLoop loop;
    loop.deliver(partial({timed("already pending", 10.0, 10.5)}));  // discarded when the drain begins
    loop.h.analyzer()->setResultsAtFinish({partial({timed("last words", 11.0, 11.5)})});
    auto drain = loop.h.launch(loop.h.transcriber->finishDrainingAndStop());
    ASSERT_TRUE(drain.isDone());
    EXPECT_EQ(loop.texts(), std::vector<std::string>{"partial:last words"});
    loop.advance(0.1);
    EXPECT_EQ(loop.events.size(), 1u);

    ResultLoop stopped;
    stopped.deliver(partial({timed("cut off", 11.0, 11.5)}));
    stopped.h.transcriber->stop();
    stopped.advance(0.1);
    EXPECT_TRUE(stopped.events.empty());
}

}  // namespace
}  // namespace lumenvale
