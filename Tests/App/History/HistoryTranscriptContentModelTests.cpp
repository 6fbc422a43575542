/*
 * Tests how the transcript view's model ties an AudioPlayer to the sentences of a timeline:
 * playing one sentence, finding the active one, asking for scrolls, colouring a searched word and
 * logging playback. The fixture runs everything on manual executors and a virtual clock, so
 * nothing moves until a test calls settle() or step(). A test usually loads a recording, makes the
 * model, calls appear() and then drives the player or replaces the inputs. Scroll requests and
 * logged events are collected in the fixture for the assertions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/History/HistoryTranscriptContentModel.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// A transcript of `count` lines and a timeline with one sentence every two seconds from 1 s (10 s to 10.3 s for
// sentence 4), over a real player on a fake output and virtual time.
class HistoryTranscriptContentModelTests : public ::testing::Test {
protected:
    static HistoryWordTimeline timeline(int count, std::string kind = "audioWord") {
        HistoryWordTimeline result;
        result.timingKind = std::move(kind);
        for (int i = 0; i < count; ++i) {
            // The regular start of sentence 4 would be 9 s. Moving it to 10 s and ending it at
            // 10.3 s makes one sentence that is shorter than the least time a chip plays.
            const double start = i == 4 ? 10.0 : 1.0 + 2.0 * i;
            result.sentences.push_back({"s" + std::to_string(i), start, i == 4 ? 10.3 : start + 1.5, std::nullopt, ""});
        }
        return result;
    }
    static std::string lines(int count) {
        std::string text;
        // The blank line ends a paragraph, so each sentence is a paragraph of its own and
        // paragraph and sentence indices match.
        for (int i = 0; i < count; ++i) text += "Sentence number " + std::to_string(i) + ".\n\n";
        return text;
    }

    std::unique_ptr<HistoryTranscriptContentModel> make(HistoryTranscriptContentModel::Inputs inputs) {
        auto model = std::make_unique<HistoryTranscriptContentModel>(
            HistoryTranscriptContentModel::Environment{
                .mainExecutor = env.main, .clock = clock, .events = events, .audio = audio},
            std::move(inputs));
        // Cleared so that scrolls holds the requests of this model alone. The connection is made
        // after construction, so a request sent by the constructor would not be recorded.
        scrolls.clear();
        subscriptions.push_back(model->scrollToSentence.connect([this](int index) { scrolls.push_back(index); }));
        return model;
    }
    // The two counts are separate so that a test can have more sentences than paragraphs.
    HistoryTranscriptContentModel::Inputs saved(int paragraphs = 10, int sentences = 10,
                                                std::string kind = "audioWord") {
        return {.recordingID = HistoryTestEnvironment::uuid(1),
                .payload = {lines(paragraphs), ""},
                .wordTimeline = timeline(sentences, std::move(kind))};
    }
    void load(double seconds) {
        const auto file = env.base() / "a.wav";
        testing::writeWav(file, testing::sineAtLevel(-20, seconds, 16000), 16000);
        audio.load(file.string());
        // The player was given two manual executors, so work queued by load() waits until it is
        // run here.
        settle();
    }
    void settle() {
        // A task on one executor may queue work on the other, so the loop ends only after a pass
        // in which both were idle. The plus sign makes both run in each pass, where a logical "or"
        // could skip the second.
        while (worker.runUntilIdle() + env.main.runUntilIdle() > 0) {
        }
    }
    void step(double seconds) {
        // Rounding keeps a quotient that lands just under a whole number from losing a tick; 1.2 s
        // gives 120 ticks.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01)); i < n; ++i) {
            timers.advance(0.01);
            // Settling after each tick lets the tasks that a timer queued run at their own time,
            // not all together at the end.
            settle();
        }
    }
    std::vector<nlohmann::json> records(std::string_view name) const {
        // Returns copies in logging order, so a test can keep a result while further events are
        // recorded.
        std::vector<nlohmann::json> found;
        for (const auto& [recorded, fields] : runtimeRecords) {
            if (recorded == name) found.push_back(fields);
        }
        return found;
    }

    HistoryTestEnvironment env;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    // The player's initialiser uses the clock, timers, executors and output record, so they have
    // to be declared above it.
    AudioPlayer audio{env.main, timers, clock, FakeAudioOutput::factory(timers, output), worker};
    bool playbackDiagnostics = true;
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    // The last function reads playbackDiagnostics at each call, which lets a test switch the
    // playback events on and off midway.
    HistoryEventLog events{{{},
                            [this](std::string_view name, const nlohmann::json& fields) {
                                runtimeRecords.emplace_back(std::string(name), fields);
                            },
                            [this] { return playbackDiagnostics; }}};
    std::vector<int> scrolls;
    std::vector<Subscription> subscriptions;
};

TEST_F(HistoryTranscriptContentModelTests, AChipPlaysItsSentenceAloneAndKeepsItHighlightedForTheWholeSpan) {
    load(60);
    auto model = make(saved());
    model->appear();
    model->playSentence(4);  // 10.0 … 10.3 s
    settle();
    EXPECT_TRUE(audio.isPlaying().get());
    // Playback starts 0.15 s ahead of the sentence: 10.0 - 0.15 = 9.85.
    EXPECT_NEAR(audio.currentTime().get(), 9.85, 1e-9);
    EXPECT_EQ(model->displayActiveSentenceIndex(), 4);
    const auto requested = records("playback.sentencePlayRequested");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["requestedSentenceIndex"], 4);
    EXPECT_EQ(requested[0]["sentenceEnd"], 10.3);
    EXPECT_EQ(requested[0]["historyPlaybackDiagnosticsVersion"], 1);
    // During the whole span, lead-in included, the chip's sentence stays lit although sentence 3 starts at 7 s.
    for (int i = 0; i < 12; ++i) {
        step(0.1);
        EXPECT_EQ(model->displayActiveSentenceIndex(), 4) << audio.currentTime().get();
    }
    // The twelve steps above cover the span of 1.2 s exactly. This extra time shows that playback
    // stopped by itself and did not run on.
    step(0.2);
    EXPECT_FALSE(audio.isPlaying().get());
    // The sentence lasts 0.3 s but is played as if it lasted 0.8 s, followed by a tail of 0.25 s:
    // 10.0 + 0.8 + 0.25 = 11.05.
    EXPECT_NEAR(audio.currentTime().get(), 11.05, 1e-9);
    EXPECT_EQ(audio.boundedPlaybackSentenceIndex().get(), std::nullopt);
    // Paused, the chip's pick still wins.
    EXPECT_EQ(model->displayActiveSentenceIndex(), 4);
    EXPECT_EQ(scrolls.front(), 4);
}

TEST_F(HistoryTranscriptContentModelTests, SpansAreClampedToTheRecording) {
    load(20);
    HistoryTranscriptContentModel::Inputs inputs = saved(3, 3);
    inputs.wordTimeline->sentences[0] = {"early", 0.05, 0.5, std::nullopt, ""};
    inputs.wordTimeline->sentences[1] = {"at the end", 20.0, 21.0, std::nullopt, ""};
    inputs.wordTimeline->sentences[2] = {"past the end", 19.5, 25.0, std::nullopt, ""};
    auto model = make(std::move(inputs));
    model->appear();

    model->playSentence(0);
    settle();
    // The lead-in would begin at 0.05 - 0.15 = -0.1 s, so the start is held at zero.
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 0.0);
    EXPECT_TRUE(audio.isPlaying().get());
    step(1.2);  // at least 0.8 s of sentence, then 0.25 s: ends at 1.1 s
    EXPECT_FALSE(audio.isPlaying().get());
    EXPECT_NEAR(audio.currentTime().get(), 1.1, 1e-9);

    // Starting at the duration: highlighted and logged, not played.
    model->playSentence(1);
    settle();
    EXPECT_FALSE(audio.isPlaying().get());
    EXPECT_EQ(model->displayActiveSentenceIndex(), 1);
    // Counts sentences 0 and 1: a request is logged even when there is nothing left to play.
    EXPECT_EQ(records("playback.sentencePlayRequested").size(), 2u);

    model->playSentence(2);
    // The span runs from 19.35 s to the end of the recording at 20 s, so one second is more than
    // enough to reach its stop.
    step(1.0);
    EXPECT_FALSE(audio.isPlaying().get());
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 20.0);
}

TEST_F(HistoryTranscriptContentModelTests, TheActiveSentenceLagsByTheTimingKindsLeadAndStopsAtTheLastParagraph) {
    load(60);
    auto model = make(saved(10, 10));
    model->appear();
    EXPECT_EQ(model->playbackActiveSentenceIndex(), std::nullopt);  // loaded, never started, at 0
    EXPECT_EQ(model->displayActiveSentenceIndex(), std::nullopt);

    struct Case {
        // The kind sets how far the active sentence lags behind the player: 0.35 s for audioWord,
        // 1.1 s for segmentInterpolated and 0.45 s for estimated. At 5.0 s, segmentInterpolated
        // looks up 3.9 s and finds sentence 1, which starts at 3 s.
        std::string kind;
        // In the last case 29.65 s lies in sentence 9, but with three paragraphs the index is
        // capped at 2.
        int paragraphs;
        double time;
        std::optional<int> expected;
    };
    // Sentence starts: 1, 3, 5, 7, 10, 11, 13 …
    const std::vector<Case> cases = {
        {"audioWord", 10, 12.0, 5},            // 11.65
        {"audioWord", 10, 3.3, 0},             // 2.95
        {"audioWord", 10, 3.4, 1},             // 3.05
        {"segmentInterpolated", 10, 5.0, 1},   // 3.9
        {"segmentInterpolated", 10, 6.2, 2},   // 5.1
        {"estimated", 10, 5.5, 2},             // 5.05
        {"estimated", 10, 1.3, std::nullopt},  // 0.85, before the first sentence
        {"audioWord", 3, 30.0, 2},             // more sentences than paragraphs
    };
    for (const auto& c : cases) {
        // One model serves all the cases, so new inputs must take effect without another appear().
        model->setInputs(saved(c.paragraphs, 10, c.kind));
        audio.seek(c.time, false);
        settle();
        EXPECT_EQ(model->playbackActiveSentenceIndex(), c.expected) << c.kind << " " << c.time;
        // Nothing has been picked by hand, so the displayed sentence has to equal the one found
        // from the playback time.
        EXPECT_EQ(model->displayActiveSentenceIndex(), c.expected) << c.kind << " " << c.time;
    }
    // Without a timeline nothing is active; without paragraphs neither.
    model->setInputs({.payload = {lines(3), ""}});
    // The player still stands at 30 s, far past the first sentence, so the missing timeline alone
    // explains the empty result.
    EXPECT_EQ(model->playbackActiveSentenceIndex(), std::nullopt);
    model->setInputs({.payload = {"", ""}, .wordTimeline = timeline(3)});
    EXPECT_EQ(model->playbackActiveSentenceIndex(), std::nullopt);
}

TEST_F(HistoryTranscriptContentModelTests, PlaybackFollowsTheSentencesAndAsksToCentreEachOne) {
    load(60);
    auto model = make(saved());
    model->appear();
    audio.togglePlay();
    step(4.0);  // sentences 0 (1 s) and 1 (3 s) light up 0.35 s after their starts
    // Sentence 2 starts at 5 s and would light up at 5.35 s, after the four seconds played here.
    EXPECT_EQ(scrolls, (std::vector<int>{0, 1}));
    EXPECT_EQ(model->displayActiveSentenceIndex(), 1);
    // While playing, the hand-picked sentence does not win.
    model->setInputs([&] {
        auto inputs = saved();
        inputs.focusRequest = HistorySentenceFocusRequest{Uuid::random(), 7, 1, "number"};
        return inputs;
    }());
    // The request still scrolls to its sentence during playback, although the highlight stays with
    // the audio.
    EXPECT_EQ(scrolls.back(), 7);
    EXPECT_EQ(model->displayActiveSentenceIndex(), 1);
    audio.togglePlay();
    settle();
    EXPECT_EQ(model->displayActiveSentenceIndex(), 7);
    const auto changes = records("playback.sentenceChanged");
    // One record for each step of the audio, from none to 0 and from 0 to 1. The focus request
    // adds none, and -1 stands for no previous sentence.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["previousSentenceIndex"], -1);
    EXPECT_EQ(changes[1]["activeSentenceIndex"], 1);
}

TEST_F(HistoryTranscriptContentModelTests, AFocusRequestColoursItsWordUntilItIsWithdrawn) {
    auto inputs = saved();
    auto model = make(inputs);
    // A request present at the first showing is not applied.
    inputs.focusRequest = HistorySentenceFocusRequest{Uuid::random(), 2, 1, "NUMBER"};
    model->setInputs(inputs);
    model->appear();
    EXPECT_EQ(model->focusedWordRequest(), std::nullopt);

    // A fresh ID makes this a new request although the sentence and the word are the same as
    // before; now that the view has appeared, it is applied.
    inputs.focusRequest = HistorySentenceFocusRequest{Uuid::random(), 2, 1, "NUMBER"};
    model->setInputs(inputs);
    EXPECT_EQ(model->manualHighlightedSentenceIndex(), 2);
    const auto range = model->focusedWordRange(2, "Sentence number 2.");
    ASSERT_TRUE(range);
    // The match ignores case: "NUMBER" finds "number" at offset 9, after "Sentence" and a space.
    // The end, 15, is one past the last letter.
    EXPECT_EQ(range->begin, 9u);
    EXPECT_EQ(range->end, 15u);
    // The word occurs here too, but the request names sentence 2.
    EXPECT_EQ(model->focusedWordRange(3, "Sentence number 3."), std::nullopt);
    // The same word again is a new request: it scrolls again.
    inputs.focusRequest = HistorySentenceFocusRequest{Uuid::random(), 2, 1, "NUMBER"};
    model->setInputs(inputs);
    // One scroll for each of the two requests made after appear(); the earlier one left no trace.
    EXPECT_EQ(scrolls, (std::vector<int>{2, 2}));
    // Withdrawn: the word and the highlight both go.
    inputs.focusRequest.reset();
    model->setInputs(inputs);
    EXPECT_EQ(model->focusedWordRequest(), std::nullopt);
    EXPECT_EQ(model->manualHighlightedSentenceIndex(), std::nullopt);
}

TEST_F(HistoryTranscriptContentModelTests, TheTelemetryLogsJumpsOnceASecondAndNothingWhileSwitchedOff) {
    load(60);
    auto model = make(saved());
    model->appear();
    ASSERT_EQ(records("playback.viewAppear").size(), 1u);
    ASSERT_EQ(records("playback.loaded").size(), 0u);  // loaded before the view came

    audio.seek(10.0, false);
    settle();
    EXPECT_EQ(records("playback.seekDetected").size(), 1u);  // 0 → 10
    // Moves past the one-second limit on logging, so the next jump is judged by its size alone.
    clock.advance(2.0);
    audio.seek(9.7, false);  // −0.3 while paused
    settle();
    auto seeks = records("playback.seekDetected");
    ASSERT_EQ(seeks.size(), 2u);
    // In doubles 9.7 - 10.0 is not exactly -0.3, so this exact comparison needs the logged value
    // to be rounded.
    EXPECT_EQ(seeks[1]["timeDelta"], -0.3);
    EXPECT_EQ(seeks[1]["previousTime"], 10.0);
    clock.advance(2.0);
    audio.seek(10.7, false);  // +1.0: no jump
    settle();
    // Two seconds had passed, so the limit did not hide this move: a step forward of 1.0 s is too
    // small to count, while 0.3 s backward was enough.
    EXPECT_EQ(records("playback.seekDetected").size(), 2u);
    audio.seek(20.0, false);
    settle();
    clock.advance(0.5);
    audio.seek(30.0, false);  // within a second of the last one logged
    settle();
    // The move to 20 s is the third record; the one to 30 s came half a second later and was
    // dropped.
    EXPECT_EQ(records("playback.seekDetected").size(), 3u);

    // Switched on while playing: "stopped" without a start carries no played time.
    playbackDiagnostics = false;
    // Playback starts while logging is off, so its start time is never noted.
    audio.togglePlay();
    settle();
    playbackDiagnostics = true;
    audio.togglePlay();
    settle();
    const auto stopped = records("playback.stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_FALSE(stopped[0].contains("playedWallSeconds"));

    audio.togglePlay();
    step(1.0);
    audio.togglePlay();
    settle();
    // The tolerance leaves room for one 10 ms tick.
    EXPECT_NEAR(records("playback.stopped").back()["playedWallSeconds"].get<double>(), 1.0, 0.011);
    EXPECT_GE(records("playback.progressSummary").size(), 1u);

    // Off: not a single playback event, a chip click included.
    const auto before = runtimeRecords.size();
    playbackDiagnostics = false;
    model->playSentence(6);
    step(2.0);
    audio.seek(2.0, false);
    settle();
    model->disappear();
    for (std::size_t i = before; i < runtimeRecords.size(); ++i) {
        EXPECT_FALSE(runtimeRecords[i].first.starts_with("playback.")) << runtimeRecords[i].first;
    }
    // The switch covers the playback events alone; the view's own disappear event is still logged.
    EXPECT_EQ(records("transcriptContent.disappear").size(), 1u);
}

}  // namespace
}  // namespace lumenvale
