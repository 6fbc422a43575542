/*
 * Drives a live transcript store through its caption path and checks what reaches the engine, the
 * display frame, the history text and the diagnostics log. Recogniser events and audio levels are
 * raised by hand through their callbacks and take effect once the main executor has run. The wall
 * clock and the engine's timers are advanced separately. A test therefore acts, lets the executor
 * run until idle and only then reads the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "App/Session/Diagnostics/LiveCaptionDisplaySettingsObserver.hpp"
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;

class LiveTranscriptStoreCaptionTests : public LiveTranscriptStoreFixture {
protected:
    // A recogniser event as the pipeline reports it: from the recogniser, hopping to the main executor.
    void emit(const ASREvent& event) {
        // Call startListening() first so that a transcriber exists. A failed ASSERT here leaves
        // only emit(), and the calling test goes on.
        ASSERT_FALSE(transcribers.empty());
        transcribers.back()->onEvent(event);
        main.runUntilIdle();
    }
    void emitPartial(std::string text) { emit(ASREvent::partial(std::move(text), ++revision, clock.wallNow())); }
    void emitFinal(std::string text) {
        emit(ASREvent::final(std::move(text), clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
    }
    // Matches the end of an entry only, so a test need not know what the journal puts in front of
    // it.
    std::vector<std::string> journalEntries(std::string_view suffix) {
        std::vector<std::string> found;
        for (const auto& entry : journal->snapshot()) {
            if (entry.ends_with(suffix)) found.push_back(entry);
        }
        return found;
    }
    // Joins the live part of the frame into one searchable string: rows "a" and "b" with the
    // partial "c" give "a|b|c".
    std::string frameText() {
        std::string text;
        const auto& frame = display.frame.get();
        for (const auto& row : frame.liveTailRows) text += row.sourceText + "|";
        if (frame.livePartialRow) text += frame.livePartialRow->sourceText;
        return text;
    }

    // Raised before use, so the first partial of a test carries revision 1 and no two partials
    // share a number.
    int revision = 0;
};

TEST_F(LiveTranscriptStoreCaptionTests, TheGateCountsEveryEventAndPassesOnlyFinalsWhileStopping) {
    make();
    startListening();
    emitPartial("hello there");
    ASSERT_EQ(store->core().currentPartial.get().sourceText, "hello there");

    Access::requestStop(*store);
    ASSERT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    // Later counts are compared with this snapshot, so the partial sent before the stop does not
    // disturb them.
    const auto before = Access::pipelinePerf(*store);
    const double requests = display.updateRequests();
    emitPartial("hello there again");  // dropped: counted only
    EXPECT_EQ(store->core().currentPartial.get().sourceText, "hello there");
    // A dropped partial must not even ask for a display update, let alone publish a frame.
    EXPECT_EQ(display.updateRequests(), requests);
    EXPECT_EQ(Access::pipelinePerf(*store).asrPartialCount, before.asrPartialCount + 1);

    emitFinal("hello there friend.");  // the drain's final reaches the engine and the display
    EXPECT_EQ(store->core().committedSegments.get().size(), 1u);
    EXPECT_EQ(Access::pipelinePerf(*store).asrFinalCount, before.asrFinalCount + 1);
    EXPECT_GT(display.updateRequests(), requests);
    EXPECT_NE(store->liveHistoryText.get().find("hello there friend."), std::string::npos);

    Access::enterIdleAfterStop(*store);
    const auto committed = store->core().committedSegments.get().size();
    // Once the session is idle the gate is shut for finals too, unlike while stopping.
    emitFinal("too late.");
    emitPartial("too late");
    EXPECT_EQ(store->core().committedSegments.get().size(), committed);
    // The four events are the partial and the final sent while stopping and the two sent when
    // idle. They are counted whether or not the gate lets them through.
    EXPECT_EQ(Access::pipelinePerf(*store).asrEventCount, before.asrEventCount + 4);
}

TEST_F(LiveTranscriptStoreCaptionTests, TheHistoryTextIsRebuiltAtMostOnceASecondUnlessAFinalForcesIt) {
    make();
    startListening();
    const auto builds = [&] { return Access::pipelinePerf(*store).liveHistoryTextBuilds; };
    emitPartial("one");
    EXPECT_EQ(builds(), 1);  // empty text: built at once
    EXPECT_EQ(store->liveHistoryText.get(), "one");
    clock.advance(0.4);
    emitPartial("one two");
    // Only 0.4 s have passed since the first build, so the text stays as it was.
    EXPECT_EQ(builds(), 1);
    EXPECT_EQ(store->liveHistoryText.get(), "one");
    clock.advance(0.1);
    emitFinal("one two three.");
    // The final comes 0.5 s after the first build and rebuilds regardless of the spacing.
    EXPECT_EQ(builds(), 2);
    clock.advance(0.5);
    emitPartial("four");
    // A full second after the first build but only 0.5 s after the forced one: a final restarts
    // the interval, so this partial has to wait.
    EXPECT_EQ(builds(), 2);
    clock.advance(0.5);
    emitPartial("four five");
    // Now exactly one second has passed since the forced build, which is enough.
    EXPECT_EQ(builds(), 3);
}

TEST_F(LiveTranscriptStoreCaptionTests, ALevelReportTakesTheSilentWarningOffTheScreen) {
    make();
    startListening();
    Access::handleSystemAudioSilent(*store);
    ASSERT_EQ(store->statusMessage.get(), LiveCaptionUserMessages::silentTitle());
    ASSERT_EQ(display.frame.get().statusMessage, LiveCaptionUserMessages::silentTitle());
    pipeline->onLevel(0.3);
    main.runUntilIdle();
    EXPECT_EQ(store->statusMessage.get(), "");
    // No recogniser event follows (music): the level report itself must refresh the display.
    EXPECT_EQ(display.frame.get().statusMessage, "");
    // A level report also settles the question of access: the system audio permission must read
    // granted afterwards.
    EXPECT_EQ(permissions->systemAudio.get(), PermissionStatus::granted);

    // Any other status stays.
    Access::setStatusMessage(*store, "正在聆听");
    pipeline->onLevel(0.3);
    main.runUntilIdle();
    EXPECT_EQ(store->statusMessage.get(), "正在聆听");
}

// Music brings levels but no recogniser event: the frame says sound is heard, so the empty stage stops asking for
// sound; a quiet level does not count.
TEST_F(LiveTranscriptStoreCaptionTests, ALevelThatCountsAsSoundMarksTheFrameUntilTheSessionEnds) {
    make();
    startListening();
    EXPECT_FALSE(display.frame.get().soundHeard);
    // 0.001 is too quiet to count as sound and 0.3 is loud enough; the limit lies somewhere
    // between them.
    pipeline->onLevel(0.001);
    main.runUntilIdle();
    EXPECT_FALSE(display.frame.get().soundHeard);
    pipeline->onLevel(0.3);
    main.runUntilIdle();
    EXPECT_TRUE(display.frame.get().soundHeard);
    // The stage model is given nothing but the frame, so the flag has to travel in it for the
    // empty stage to change.
    EXPECT_EQ(SubtitleCaptionStageModel::captionEmptyPresentation(display.frame.get()),
              SubtitleCaptionStageModel::CaptionEmptyPresentation::hearing);
}

TEST_F(LiveTranscriptStoreCaptionTests, ASilentStartWithAMicrophoneSelectedChangesNothing) {
    make();
    main.runUntilIdle();
    Access::selectSource(*store, AudioSource::microphone());
    const auto status = store->statusMessage.get();
    const double requests = display.updateRequests();
    // The report concerns system audio, so with a microphone selected it may neither touch the
    // status nor ask for a display update.
    Access::handleSystemAudioSilent(*store);
    EXPECT_EQ(store->statusMessage.get(), status);
    EXPECT_EQ(display.updateRequests(), requests);
}

TEST_F(LiveTranscriptStoreCaptionTests, AnEngineFlushAfterTheEventReachesTheDisplay) {
    make();
    startListening();
    emitPartial("first words");
    // A second partial within the engine's spacing is held back and flushed later by its timer.
    emitPartial("first words and more");
    // Proves that the text really is held back; otherwise the last check could pass without any
    // flush.
    ASSERT_EQ(frameText().find("and more"), std::string::npos);
    // The engine's flush runs on this timer and not on a recogniser event, so the display has to
    // refresh on the engine's own signal.
    timers.advance(CaptionCore::partialMinInterval);
    main.runUntilIdle();
    EXPECT_NE(frameText().find("first words and more"), std::string::npos);
}

TEST_F(LiveTranscriptStoreCaptionTests, AWordCapDecisionAsksTheRecogniserToFinalise) {
    make();
    startListening();
    BoundaryObservation observation;
    observation.decision.leading = {"one two three four"};
    observation.decision.reasons = {BoundaryReason::maxWords(4)};
    // Calls the engine's callback directly, so no real text has to reach the cap. The reason
    // maxWords(4) must turn up in the finalise request as "boundary.maxWords.4".
    Access::core(*store).onBoundaryDecision(observation);
    EXPECT_EQ(journalEntries(".finalize(boundary.maxWords.4)").size(), 1u);
    EXPECT_EQ(store->latestBoundarySummary.get(), LiveRecognitionFeed::boundarySummary(observation));
}

TEST_F(LiveTranscriptStoreCaptionTests, ADeduplicatedPartialKeepsTheTranslationVisible) {
    make();
    main.runUntilIdle();
    auto& core = Access::core(*store);
    Access::setTranslationVisible(*store, true);
    Access::setStatusMessage(*store, "状态");
    // A repeated partial brings no new source text, so the translation on screen still fits it.
    // The status line is cleared all the same.
    core.onActivity(CaptionCore::Activity::partialDeduped);
    EXPECT_TRUE(store->isTranslationVisible.get());
    EXPECT_EQ(store->statusMessage.get(), "");
    // An applied partial does change the source text, so the old translation is taken off the
    // screen.
    core.onActivity(CaptionCore::Activity::partialApplied);
    EXPECT_FALSE(store->isTranslationVisible.get());
}

TEST_F(LiveTranscriptStoreCaptionTests, ClearingHidesEverythingButKeepsTheTranscript) {
    make();
    startListening();
    emitFinal("the first sentence.");
    emitPartial("a live tail");
    ASSERT_TRUE(store->hasVisibleSourceTextFlag.get());
    Access::setTranslationVisible(*store, true);
    const double flagUpdates = Access::pipelinePerf(*store).toolbarTextFlagUpdates;

    // Clearing hides segments by remembering their identifiers instead of deleting them, which is
    // why the checks below find the screen empty and the transcript whole.
    store->clearLive();
    EXPECT_TRUE(store->visibleSourceSegments().empty());
    EXPECT_FALSE(store->hasVisibleSourceTextFlag.get());
    EXPECT_FALSE(store->isTranslationVisible.get());
    EXPECT_EQ(Access::pipelinePerf(*store).toolbarTextFlagUpdates, flagUpdates + 1);
    EXPECT_EQ(frameText().find("live tail"), std::string::npos);
    // One segment is the final sentence, the other the live tail, which the clear commits so that
    // its words are not lost.
    EXPECT_EQ(store->core().committedSegments.get().size(), 2u);
    EXPECT_NE(store->liveHistoryText.get().find("the first sentence."), std::string::npos);
    EXPECT_NE(store->liveHistoryText.get().find("a live tail"), std::string::npos);
    EXPECT_EQ(journalEntries(".reset").size(), 1u);

    // A second clear finds nothing new; a sentence committed afterwards shows normally.
    const auto cleared = store->clearedSegmentIDs.get();
    store->clearLive();
    EXPECT_EQ(store->clearedSegmentIDs.get(), cleared);
    // The flag was already false after the first clear, so the second adds no update.
    EXPECT_EQ(Access::pipelinePerf(*store).toolbarTextFlagUpdates, flagUpdates + 1);
    emitFinal("a new sentence.");
    ASSERT_EQ(store->visibleSourceSegments().size(), 1u);
    EXPECT_EQ(store->visibleSourceSegments()[0].sourceText, "a new sentence.");

    // Idle: no recogniser is touched.
    Access::requestStop(*store);
    Access::enterIdleAfterStop(*store);
    store->clearLive();
    // The two resets belong to the two clears made while listening; the third clear, made when
    // idle, adds none.
    EXPECT_EQ(journalEntries(".reset").size(), 2u);
}

TEST_F(LiveTranscriptStoreCaptionTests, TheSettingsObserverPassesOnEachChangeOnce) {
    make();
    main.runUntilIdle();
    std::vector<std::pair<std::string, DiagnosticsFieldValue>> calls;
    LiveCaptionDisplaySettingsObserver observer(*settings, [&](const std::string& name, const DiagnosticsFieldValue& v) {
        calls.emplace_back(name, v);
    });
    // Creating the observer must not report the present values as if they were changes.
    EXPECT_TRUE(calls.empty());
    settings->bgOpacity = settings->bgOpacity.get();  // the first assignment passes, even unchanged
    settings->bgOpacity = settings->bgOpacity.get();
    settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    settings->launchAtLogin = false;  // not a display setting
    // Four assignments give two calls: the repeated opacity is dropped, and launchAtLogin is not
    // passed on.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "bgOpacity");
    EXPECT_EQ(calls[1].first, "subtitleLayoutMode");
    // The mode arrives as its text name and not as an enum value.
    EXPECT_EQ(calls[1].second, DiagnosticsFieldValue("lyrics"));
}

TEST_F(LiveTranscriptStoreCaptionTests, SettingRecordsShowThePreviousValueAndTheEffectiveLayout) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
    make();
    startListening();
    const auto run = Access::recorder(*store).runDir();
    ASSERT_TRUE(run);
    settings->subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
    // Serves to record the state after translation was switched off: this third record must show
    // lyrics as the effective layout, although bilingualCompare is still the configured one.
    settings->swapCaptionOrder = true;
    // Runs the snapshot to its end before the log file is read, so the records of all three
    // changes can be found in it.
    testing::runToEnd(main, Access::finishDiagnosticsSnapshot(*store));
    std::vector<nlohmann::json> records;
    for (const auto& line : readLines(*run / "events" / "live_caption.ndjson")) {
        if (line.value("event", "") == "display.settingChanged") records.push_back(line);
    }
    ASSERT_EQ(records.size(), 3u);
    const auto field = [](const nlohmann::json& record, const char* name) { return record.at(name); };
    EXPECT_EQ(field(records[0], "value"), "bilingualCompare");
    EXPECT_EQ(field(records[1], "setting"), "translationBackend");
    EXPECT_EQ(field(records[1], "translationEnabled"), true);  // the switch itself shows the previous back end
    EXPECT_EQ(field(records[2], "translationEnabled"), false);
    EXPECT_EQ(field(records[2], "effectiveLayoutMode"), "lyrics");
    EXPECT_EQ(field(records[2], "configuredLayoutMode"), "bilingualCompare");
}

}  // namespace
}  // namespace lumenvale
