/*
 * Runs a LiveTranscriptStore through starts, failures, refusals and stops, with fakes for
 * permissions, audio, timers and display, and checks the phases, logged events, status line and
 * recordings that result. A test first sets the fakes and settings, then calls make(), and pumps
 * work with runUntil() or main.runUntilIdle() before it asserts. Permission answers and
 * transcriber gates can be held open, so a test can stop or restart a session in the middle of a
 * start. LiveTranscriptStoreTestAccess reaches state and steps that the tests do not get from the
 * store directly.
 */
#include "App/Session/LiveTranscriptStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "App/Session/Control/RecognitionPermissionError.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;
using Phase = LiveSessionPhase;

class LiveTranscriptStoreTests : public LiveTranscriptStoreFixture {
protected:
    // Needs a store, so call it after make(). Subscribing does not replay the current phase: a
    // recording begun in idle lists only the changes that follow.
    void recordPhases() {
        phaseSubscription = store->sessionPhase.subscribe([this](const Phase& phase) { phases.push_back(phase); });
    }
    // Counts exact names among the events logged since the last clearEvents(). The names are held
    // in a local so that both iterators come from the same container.
    std::size_t count(std::string_view name) {
        const auto names = eventNames();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    // Kept as a member so that the subscription outlives recordPhases().
    Subscription phaseSubscription;
    std::vector<Phase> phases;
};

TEST_F(LiveTranscriptStoreTests, AFreshStoreIsIdleWithOneInitialFrame) {
    auto& store = make();
    main.runUntilIdle();
    EXPECT_EQ(store.sessionPhase.get(), Phase::idle);
    EXPECT_FALSE(store.isListening.get());
    EXPECT_EQ(store.statusMessage.get(), "点击开始，或按空格");
    EXPECT_EQ(store.latestBoundarySummary.get(), "—");
    EXPECT_EQ(store.selectedSource.get(), AudioSource::systemAudio());
    EXPECT_EQ(store.sessionDuration.get(), 0);
    // 0.08 is the level shown at rest; a failed start returns to it as well.
    EXPECT_EQ(Access::audioLevel(store), 0.08);
    // Creation must cost one frame only, even after all queued main work has run.
    EXPECT_EQ(display.updateRequests(), 1);
    EXPECT_EQ(Access::pipelinePerf(store).captionFrameBuilds, 1);
    EXPECT_EQ(display.frame.get().statusMessage, "点击开始，或按空格");
    EXPECT_FALSE(Access::hasVisibleSourceText(store));
    EXPECT_EQ(store.committedTranslationQueueSummary(), "空闲 · 待 0 已 0 失败 0");
    // The level held at creation was delivered and, with no session, opened nothing.
    EXPECT_FALSE(store.diagnosticsBridge().coordinator().isRunning());
    EXPECT_TRUE(sentinel.calls.empty());
}

TEST_F(LiveTranscriptStoreTests, AStartPreparesAsksAndListensInOrder) {
    make();
    main.runUntilIdle();
    recordPhases();
    // Drops whatever creation logged, so the exact list below begins with this start.
    clearEvents();
    startListening(LiveSessionControlTrigger::keyboardShortcut());

    EXPECT_EQ(phases, (std::vector<Phase>{Phase::preparing, Phase::loading, Phase::listening}));
    // The list is compared whole, so an added, missing or reordered "listen." event fails here.
    // Pipeline events carry other prefixes, such as "transcriber.", and are filtered out.
    EXPECT_EQ(eventNames("listen."),
              (std::vector<std::string>{"listen.start.prepared", "listen.start.task", "listen.start.permissions.request",
                                        "listen.start.permissions.granted", "listen.start.transcriber.ready",
                                        "listen.audioInactivityAutoStop.started"}));
    const auto prepared = findEvent("listen.start.prepared");
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(prepared->important);
    EXPECT_EQ(prepared->fields["source"], "systemAudio");
    EXPECT_EQ(prepared->fields["trigger"], "keyboard.shortcut.toggleRecord");
    EXPECT_EQ(prepared->fields["trigger.key"], "space");
    EXPECT_EQ(prepared->fields["diagnosticsLevel"], "core");
    // The same setting is logged in both units: 1 minute gives 60.0 seconds.
    EXPECT_EQ(prepared->fields["audioInactivityAutoStopMinutes"], 1);
    EXPECT_EQ(prepared->fields["audioInactivityAutoStopSeconds"], 60.0);
    EXPECT_EQ(findEvent("listen.start.task")->fields["optionID"], settings->selectedRecognitionOptionID.get());
    EXPECT_FALSE(findEvent("listen.start.permissions.request")->important);

    EXPECT_TRUE(store->isListening.get());
    EXPECT_FALSE(Access::isStarting(*store));
    EXPECT_EQ(store->statusMessage.get(), "");
    // A start makes one stop call on the sentinel, tagged with its reason; creating the store made
    // none.
    EXPECT_EQ(sentinel.calls, (std::vector<std::string>{"stop(listen.start)"}));
    EXPECT_TRUE(Access::audioInactivityAutoStop(*store).hasTimer());
    // The core level opened a core run, whose lifecycle log holds the preparation.
    EXPECT_TRUE(store->diagnosticsBridge().coordinator().isRunning());
    EXPECT_FALSE(Access::recorder(*store).isFullDiagnosticsRunning());
    ASSERT_EQ(transcribers.size(), 1u);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[0]);

    // The duration follows the clock only while it is on screen.
    timers.advance(3);
    EXPECT_EQ(store->sessionDuration.get(), 0);
    // Showing the duration catches up at once: the 3 hidden seconds appear without waiting for a
    // tick, and the next second makes it 4.
    store->setSessionDurationShown(true);
    EXPECT_EQ(store->sessionDuration.get(), 3);
    timers.advance(1);
    EXPECT_EQ(store->sessionDuration.get(), 4);
}

TEST_F(LiveTranscriptStoreTests, AMicrophoneRefusalFailsTheStartAndShowsWhy) {
    // An undecided status makes the start ask and then wait, which lets the test look at the
    // session while the question is open.
    microphoneAuthorization.status = AuthorizationStatus::notDetermined;
    make();
    Access::selectSource(*store, AudioSource::microphone());
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return microphoneAuthorization.answers.hasPending(); }));
    EXPECT_EQ(store->sessionPhase.get(), Phase::preparing);
    // The path is copied now because the failed start ends the run, and the test must still be
    // able to check that the directory is gone.
    const auto run = Access::recorder(*store).runDir();
    ASSERT_TRUE(run.has_value());
    // Time already counts in the preparing phase: 3 seconds pass with the question open, and the
    // failure sets the duration back to 0.
    store->setSessionDurationShown(true);
    timers.advance(3);
    EXPECT_EQ(store->sessionDuration.get(), 3);

    microphoneAuthorization.answers.answer(AuthorizationStatus::denied);
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == Phase::failed; }));
    // Built from the error type itself, so a change of wording does not break the test.
    const std::string text = RecognitionPermissionError(RecognitionPermissionError::Code::microphoneDenied)
                                 .localizedDescription();
    EXPECT_FALSE(store->isListening.get());
    EXPECT_EQ(Access::audioLevel(*store), 0.08);
    EXPECT_EQ(store->statusMessage.get(), text);
    // The reason is shown in the caption area too, as a final segment, and not only in the status
    // line.
    EXPECT_EQ(store->core().currentPartial.get().sourceText, text);
    EXPECT_EQ(store->core().currentPartial.get().state, CaptionSegmentState::final);
    EXPECT_EQ(store->sessionDuration.get(), 0);
    EXPECT_FALSE(store->diagnosticsBridge().coordinator().isRunning());
    // The run is closed and its directory is removed as well, so a refused start leaves no
    // diagnostics behind.
    EXPECT_FALSE(std::filesystem::exists(*run));
    EXPECT_TRUE(transcribers.empty());
    const auto failed = findEvent("listen.start.failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->fields["error"], text);
    EXPECT_EQ(failed->fields["source"], "microphone:default");

    // A failed session may start again, and the captions are reset again.
    microphoneAuthorization.answers.answerOnRequest = AuthorizationStatus::authorized;
    startListening();
    // The error text that the failure left in the caption area must not carry over into the new
    // session.
    EXPECT_EQ(store->core().currentPartial.get().sourceText, "");
}

TEST_F(LiveTranscriptStoreTests, ACaptureFailureAfterTheRecorderStartedLeavesNoRecording) {
    // The connect step comes after the recorder has started, so this failure has a recording to
    // undo.
    server->failStep(FakeAudioServer::Step::connect, 6);
    make();
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == Phase::failed; }));
    EXPECT_TRUE(findEvent("transcriber.recorder.start").has_value());
    // Waited for separately, since the catalog entry may disappear later than the phase turns to
    // failed.
    ASSERT_TRUE(runUntil([&] { return catalogEntries().empty(); }));
    EXPECT_FALSE(store->recordingTracker().hasCurrentRecording());
    EXPECT_FALSE(store->statusMessage.get().empty());
    EXPECT_EQ(store->statusMessage.get(), findEvent("listen.start.failed")->fields["error"]);
}

TEST_F(LiveTranscriptStoreTests, ASecondStartWhileTheFirstRunsIsRefusedSilently) {
    make();
    store->startListening(LiveSessionControlTrigger::launcherReopen());
    // Nothing is pumped between the two calls, so this one meets a start that has only just been
    // accepted. The third call below meets a session that is already listening. Neither may add a
    // prepared event, a task or a transcriber.
    store->startListening(LiveSessionControlTrigger::keyboardShortcut());
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == Phase::listening; }));
    store->startListening(LiveSessionControlTrigger::keyboardShortcut());
    main.runUntilIdle();
    EXPECT_EQ(count("listen.start.prepared"), 1u);
    EXPECT_EQ(count("listen.start.task"), 1u);
    EXPECT_EQ(transcribers.size(), 1u);
}

TEST_F(LiveTranscriptStoreTests, AStartWhileAStopFinishesIsRefusedWithAMessage) {
    make();
    startListening();
    Access::requestStop(*store);
    // Removes the events of the start and the stop, so that the refusal is the only "listen."
    // event left.
    clearEvents();
    store->startListening(LiveSessionControlTrigger::keyboardShortcut());
    // Checked without pumping main: the refusal, its message and the new display frame all happen
    // inside the call.
    EXPECT_EQ(eventNames("listen."), (std::vector<std::string>{"listen.start.ignoredWhileStopping"}));
    EXPECT_EQ(findEvent("listen.start.ignoredWhileStopping")->fields["trigger.shortcut"], "toggleRecord");
    EXPECT_EQ(store->statusMessage.get(), "正在收尾保存，请稍候…");
    EXPECT_EQ(display.frame.get().statusMessage, "正在收尾保存，请稍候…");
    EXPECT_EQ(store->sessionPhase.get(), Phase::stopping);
}

TEST_F(LiveTranscriptStoreTests, AStartStoppedWhileAskingNeverStartsThePipeline) {
    speechAuthorization.status = AuthorizationStatus::notDetermined;
    make();
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return speechAuthorization.answers.hasPending(); }));
    ASSERT_TRUE(Access::requestStop(*store).has_value());
    const auto run = Access::recorder(*store).runDir();

    speechAuthorization.answers.answer(AuthorizationStatus::authorized);
    // The granted event proves that the stopped start did resume after its answer. Without this
    // wait, the checks below that nothing was started could pass too early.
    ASSERT_TRUE(runUntil([&] { return findEvent("listen.start.permissions.granted").has_value(); }));
    main.runUntilIdle();
    EXPECT_TRUE(transcribers.empty());
    EXPECT_FALSE(findEvent("transcriber.start.request").has_value());
    // The stop keeps the session: phase, status line and diagnostics run stay as it left them.
    EXPECT_EQ(Access::machinePhase(*store), Phase::stopping);
    EXPECT_EQ(store->sessionPhase.get(), Phase::stopping);
    EXPECT_EQ(store->statusMessage.get(), "正在收尾保存…");
    EXPECT_EQ(Access::recorder(*store).runDir(), run);
    EXPECT_FALSE(Access::audioInactivityAutoStop(*store).hasTimer());
}

TEST_F(LiveTranscriptStoreTests, APipelineThatComesUpAfterTheStopIsStoppedAndNothingElse) {
    settings->recordWhileCaptioning = false;
    // Its start blocks at the gate until the test answers. It takes the place of the next
    // transcriber the pipeline would create and is not listed in transcribers.
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    heldStarts.push_back(held);
    make();
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    EXPECT_EQ(store->sessionPhase.get(), Phase::loading);
    ASSERT_TRUE(Access::requestStop(*store).has_value());
    const auto run = Access::recorder(*store).runDir();

    // The pipeline start now succeeds although the session is already stopping. The late start
    // still logs that it is ready, then has to stop the pipeline it brought up.
    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return findEvent("transcriber.stop.request").has_value(); }));
    ASSERT_TRUE(runUntil([&] { return server->openStreams() == 0; }));
    EXPECT_TRUE(findEvent("listen.start.transcriber.ready").has_value());
    const auto entries = journal->snapshot();
    // The journal entry shows that the transcriber itself was stopped, not merely that a stop was
    // requested.
    EXPECT_NE(std::find(entries.begin(), entries.end(), "held.stop"), entries.end());
    EXPECT_EQ(Access::machinePhase(*store), Phase::stopping);
    EXPECT_EQ(store->sessionPhase.get(), Phase::stopping);
    EXPECT_FALSE(store->isListening.get());
    EXPECT_EQ(store->statusMessage.get(), "正在收尾保存…");
    EXPECT_EQ(Access::recorder(*store).runDir(), run);
    EXPECT_FALSE(Access::audioInactivityAutoStop(*store).hasTimer());
    EXPECT_FALSE(findEvent("listen.audioInactivityAutoStop.started").has_value());

    // Only the stop's own end makes the session idle; then a new start is accepted.
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    // Events are not cleared in this test, so the refused start leaves the total at 1 and the
    // accepted one below raises it to 2.
    EXPECT_EQ(count("listen.start.task"), 1u);
    // A stop requested through Access stays in the stopping phase until this call ends it.
    Access::enterIdleAfterStop(*store);
    startListening();
    EXPECT_EQ(count("listen.start.task"), 2u);
}

TEST_F(LiveTranscriptStoreTests, AnOlderStartNeverTouchesTheNewerSession) {
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    heldStarts.push_back(held);
    make();
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    ASSERT_TRUE(Access::requestStop(*store).has_value());
    // The session is idle again while the older start is still blocked at its gate, so the next
    // start overlaps it.
    Access::enterIdleAfterStop(*store);

    // The newer start waits for the older pipeline start before it starts the pipeline itself.
    store->startListening(LiveSessionControlTrigger::keyboardShortcut());
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == Phase::loading; }));
    main.runUntilIdle();
    // Still empty after main has drained, so the newer start really is waiting behind the held
    // one.
    EXPECT_TRUE(transcribers.empty());

    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == Phase::listening; }));
    ASSERT_EQ(transcribers.size(), 1u);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[0]);
    // With no newer session, a late start stops the pipeline. Here it must not, because the
    // pipeline now serves the newer session.
    EXPECT_FALSE(findEvent("transcriber.stop.request").has_value());
    EXPECT_FALSE(findEvent("listen.start.failed").has_value());
    // Both starts report ready, the older one too, although its session is over.
    EXPECT_EQ(count("listen.start.transcriber.ready"), 2u);
    EXPECT_TRUE(store->diagnosticsBridge().coordinator().isRunning());
    EXPECT_TRUE(Access::audioInactivityAutoStop(*store).hasTimer());
    // The recording the older pipeline made is gone; the session keeps its own.
    awaitCurrentRecording();
    // Polled because the older entry may be removed later. Matching by id makes sure that the
    // remaining entry is the session's own.
    ASSERT_TRUE(runUntil([&] {
        const auto entries = catalogEntries();
        return entries.size() == 1 && entries[0].id == *store->recordingTracker().currentID();
    }));
}

TEST_F(LiveTranscriptStoreTests, SilenceStopsTheSessionAtTheFirstCheckPastTheTimeout) {
    make();
    startListening();
    clearEvents();
    timers.advance(30);
    // Just under the 0.01 threshold: the level is stored for display but is not meant to count as
    // sound.
    Access::handleAudioLevel(*store, 0.0099);
    EXPECT_EQ(Access::audioLevel(*store), 0.0099);
    timers.advance(10);
    Access::handleAudioLevel(*store, 0.01);  // 40 s after arming
    // Now 95 s after arming and 55 s after the last sound. Had 0.01 not counted as sound, the
    // timeout would have come at 60 s and the counter would already be 1.
    timers.advance(55);
    EXPECT_EQ(Access::pipelinePerf(*store).audioInactivityAutoStops, 0);
    std::vector<std::string> shownStatuses;
    // Declared after shownStatuses so that it is destroyed first, since its callback writes to
    // that vector.
    const auto frames = display.frame.subscribe(
        [&](const LiveCaptionDisplayFrame& frame) { shownStatuses.push_back(frame.statusMessage); });
    timers.advance(5);  // 60 s of silence since the last sound
    EXPECT_EQ(Access::pipelinePerf(*store).audioInactivityAutoStops, 1);
    // The message is on screen until the stop it announces takes over the status line.
    EXPECT_EQ(shownStatuses, (std::vector<std::string>{"1 分钟未检测到声音，正在自动停止…", "正在收尾保存…"}));
    const auto timeout = findEvent("listen.audioInactivityAutoStop.timeout");
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->fields["idleSeconds"], 60.0);
    EXPECT_EQ(timeout->fields["timeoutSeconds"], 60.0);
    EXPECT_EQ(timeout->fields["activeLevelThreshold"], 0.01);
    const auto stop = findEvent("listen.stop.requested");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->fields["trigger"], "audio.inactivity.timeout");
    // Trigger details are logged as text with three decimals, while the timeout event carries the
    // same 60 seconds as a number.
    EXPECT_EQ(stop->fields["trigger.idleSeconds"], "60.000");
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    // This stop runs its own task through to idle, without enterIdleAfterStop().
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
    // Another full timeout passes after the session has ended, and no second stop may follow.
    timers.advance(60);
    EXPECT_EQ(Access::pipelinePerf(*store).audioInactivityAutoStops, 1);
}

TEST_F(LiveTranscriptStoreTests, LevelsOutsideListeningDoNotCountAndZeroMinutesDisarm) {
    // Set before the start, because a session takes its configuration when it starts. Zero minutes
    // means no timer at all, and the event says so with the configured value.
    settings->audioInactivityAutoStopMinutes = 0;
    make();
    startListening();
    EXPECT_FALSE(Access::audioInactivityAutoStop(*store).hasTimer());
    const auto disabled = findEvent("listen.audioInactivityAutoStop.disabled");
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->fields["configuredMinutes"], 0);
    EXPECT_EQ(findEvent("listen.start.prepared")->fields["audioInactivityAutoStopSeconds"], 0.0);
    EXPECT_EQ(Access::mergedLivePerfStats(*store).at("audioInactivityAutoStopEnabled"), 0);
    EXPECT_EQ(Access::mergedLivePerfStats(*store).at("audioInactivityActiveLevelThreshold"), 0.01);

    // The setting changed during the session leaves it alone.
    settings->audioInactivityAutoStopMinutes = 5;
    // The session keeps the 0 it started with; the 5 is not applied to it.
    EXPECT_EQ(Access::sessionAudioInactivityAutoStopConfiguration(*store)->minutes, 0);
    Access::requestStop(*store);
    // 0.5 is fifty times the threshold, yet it records no activity: the session is stopping and
    // its timer was not armed.
    Access::handleAudioLevel(*store, 0.5);
    EXPECT_FALSE(Access::audioInactivityAutoStop(*store).lastActivityAt().has_value());
}

}  // namespace
}  // namespace lumenvale
