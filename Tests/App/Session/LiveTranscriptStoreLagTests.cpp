// A recogniser starved of CPU: the live captions skip ahead to the present and say so, while the recording keeps
// every sample for the refinement.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

class LiveTranscriptStoreLagTests : public LiveTranscriptStoreFixture {
protected:
    LiveTranscriptStoreLagTests() {
        settings->recordWhileCaptioning = true;
        // The live recogniser over an analyser that takes no input while held, as one that gets no CPU.
        backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHoldsInput(true); });
        makeRecogniser = [this](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
            return SpeechAnalyzerTranscriber::make(
                option.localeIdentifier,
                SpeechAnalyzerTranscriber::Environment{main, timers, clock, backend, sink(), &main});
        };
    }

    std::shared_ptr<FakeSpeechAnalyzer> analyzer() const {
        const auto all = backend.analyzers();
        return all.empty() ? nullptr : all.back();
    }
    double fedSeconds() const {
        const auto transcriber = pipeline->currentTranscriber();
        return transcriber ? transcriber->perfStats().at("fedAudioSeconds") : 0;
    }
    // One second of sound through the capture, run until the recogniser was given it.
    void speakOneSecond() {
        const double before = fedSeconds();
        ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {44100, 2}, 44100)));
        ASSERT_TRUE(runUntil([&] { return fedSeconds() > before + 0.99; }));
    }
    // What waits for the analyser, in seconds of audio.
    double waitingSeconds() const {
        return static_cast<double>(analyzer()->inputBacklog()) * SpeechAnalyzerTranscriber::analyzerInputChunkSeconds;
    }
    std::optional<RecordingMetadata> entry(const Uuid& id) {
        for (const auto& recording : catalogEntries()) {
            if (recording.id == id) return recording;
        }
        return std::nullopt;
    }

    FakeSpeechAnalyzerBackend backend;
};

TEST_F(LiveTranscriptStoreLagTests, AStalledRecogniserSkipsAheadSaysSoOnceAndTheRecordingKeepsEverySample) {
    make();
    std::vector<std::string> notices;
    auto watch = display.frame.subscribe([&](const LiveCaptionDisplayFrame& frame) {
        if (notices.empty() || notices.back() != frame.recognitionNotice) notices.push_back(frame.recognitionNotice);
    });
    startListening();
    awaitCurrentRecording();
    const Uuid id = *store->recordingTracker().currentID();
    ASSERT_TRUE(analyzer());

    // Twelve seconds of a steady tone while the analyser takes nothing: the tone holds no voice, so what waits for
    // it never passes the bound, and nothing more goes in while it is busy.
    for (int second = 0; second < 12; ++second) {
        speakOneSecond();
        EXPECT_LE(waitingSeconds(), SpeechAnalyzerTranscriber::maxRecogniserLagSeconds + 0.1) << second;
    }
    // Said once, below the captions, for the whole stretch of skipping.
    EXPECT_EQ(display.frame.get().recognitionNotice, LiveCaptionUserMessages::recognitionBehindNotice());
    EXPECT_EQ(notices, (std::vector<std::string>{"", LiveCaptionUserMessages::recognitionBehindNotice()}));

    // The analyser gets its CPU back: it goes on with the live audio, told what it missed, and once it has kept up
    // for a while the notice goes.
    analyzer()->setHoldsInput(false);
    for (int second = 0; second < 7; ++second) speakOneSecond();
    const auto stats = pipeline->currentTranscriber()->perfStats();
    EXPECT_GE(stats.at("analyzerInputSkips"), 1.0);
    // All but what waited at the bound (the first second went in at once), the batch that found it too much, and the
    // newest second, from which the analyser went on.
    EXPECT_GT(stats.at("analyzerInputSkippedSeconds"), 12 - 1 - SpeechAnalyzerTranscriber::maxRecogniserLagSeconds - 2);
    ASSERT_TRUE(findEvent("speechAnalyzer.input.skippedAhead"));
    EXPECT_TRUE(findEvent("speechAnalyzer.input.skippedAhead")->important);
    EXPECT_TRUE(findEvent("speechAnalyzer.input.caughtUp"));
    EXPECT_EQ(display.frame.get().recognitionNotice, "");
    EXPECT_EQ(notices, (std::vector<std::string>{"", LiveCaptionUserMessages::recognitionBehindNotice(), ""}));

    // The recording holds all nineteen seconds, and the refinement is given the whole file: the transcript it saves
    // covers what the live captions skipped.
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    const auto recording = entry(id);
    ASSERT_TRUE(recording);
    EXPECT_NEAR(recording->duration, 19.0, 0.05);
    ASSERT_FALSE(refinements.empty());
    ASSERT_TRUE(refinements.back());
    EXPECT_EQ(refinements.back()->recordingID, id);
    EXPECT_EQ(refinements.back()->audioPath, recording->filePath);
    EXPECT_TRUE(std::filesystem::exists(recording->filePath));
}

TEST_F(LiveTranscriptStoreLagTests, WhileHeldSpeechIsRecognisedTheWindowSaysItComesAndNeverAsksForSound) {
    // The model loads for five seconds while the person speaks; then the recogniser works through what was held.
    backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
        analyzer.setHoldsInput(true);
        analyzer.setHoldsPreparation(true);
    });
    make();
    std::vector<std::optional<SubtitleCaptionStageModel::CaptionEmptyPresentation>> shown;
    auto watch = display.frame.subscribe([&](const LiveCaptionDisplayFrame& frame) {
        shown.push_back(SubtitleCaptionStageModel::captionEmptyPresentation(frame));
    });
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return analyzer() && analyzer()->isPreparationWaiting(); }));
    for (int second = 0; second < 5; ++second) {
        ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {44100, 2}, 44100)));
        clock.advance(1);
    }
    ASSERT_TRUE(runUntil([&] { return pipeline->perfStats().at("audioBufferCount") >= 5; }));
    analyzer()->setHoldsPreparation(false);
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
    ASSERT_TRUE(runUntil([&] { return fedSeconds() > 4.99; }));
    main.runUntilIdle();

    // The held speech waits for the recogniser: the captions are promised, no sound is asked for, nothing skipped.
    EXPECT_EQ(display.frame.get().recognitionNotice, LiveCaptionUserMessages::preparingSubtitle());
    EXPECT_EQ(SubtitleCaptionStageModel::captionEmptyPresentation(display.frame.get()), std::nullopt);
    for (const auto& presentation : shown) {
        EXPECT_NE(presentation, SubtitleCaptionStageModel::CaptionEmptyPresentation::checking);
    }
    EXPECT_FALSE(findEvent("speechAnalyzer.input.skippedAhead"));

    // Once it has taken the held audio the promise is kept, and the notice goes.
    analyzer()->setHoldsInput(false);
    speakOneSecond();
    main.runUntilIdle();
    EXPECT_EQ(display.frame.get().recognitionNotice, "");
}

}  // namespace
}  // namespace lumenvale
