/*
 * Runs the store's whole stop, from the request to idle, and checks what it leaves in the index,
 * the files, the event log, the display and the diagnostics run. A test usually brings up a
 * session with a little sound and one sentence, calls stopListening, and pumps the main executor
 * until the stop task has ended. Some tests step in between: they hold the start back, block a
 * sidecar, or change the recording before it is compressed. Paths and IDs of the current recording
 * have to be read before the stop, because a finished stop lets go of it. Virtual time moves only
 * where a test advances it, and that decides whether a stop waits for a stuck start or gives up on
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Session/LiveTranscriptStore.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;
namespace fs = std::filesystem;

// The helpers use fatal assertions, which leave only the helper itself: the test is marked as
// failed, but its body goes on after the call.
class LiveTranscriptStoreStopTests : public LiveTranscriptStoreFixture {
protected:
    // A listening session with its recording registered, some captured sound and a committed sentence.
    void listeningSession() {
        startListening();
        if (settings->recordWhileCaptioning.get()) awaitCurrentRecording();
        // Each buffer holds 4410 frames at 44100 Hz, or 0.1 seconds, so a session starts with 0.8
        // seconds of sound. Without any sound the stop would keep no recording.
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {44100, 2}, 4410)));
        transcribers.back()->onEvent(ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(),
                                                     EndpointReason::silence));
        // The sentence has to be committed before the caller goes on, since a stop may follow at
        // once.
        main.runUntilIdle();
    }
    // Stops and runs until the stop task has ended.
    void stopAndFinish(const LiveSessionControlTrigger& trigger = LiveSessionControlTrigger::toolbarPill()) {
        store->stopListening(trigger);
        // The task exists as soon as the call returns, before the main executor has run anything.
        ASSERT_TRUE(store->hasStopTask());
        ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    }
    // The index is read again on each call, so the result shows what the stop has left there and
    // not a copy taken earlier.
    std::optional<RecordingMetadata> entry(const Uuid& id) {
        for (const auto& recording : catalogEntries()) {
            if (recording.id == id) return recording;
        }
        return std::nullopt;
    }
    // Gives each breadcrumb as name and phase, for example "listen.stop.persist:start", in the
    // order of the file.
    std::vector<std::string> lifecycleNames(const fs::path& run) {
        std::vector<std::string> names;
        for (const auto& line : readLines(run / "events" / "lifecycle.ndjson")) {
            // A line without a name or phase gives an empty string instead of throwing, and then
            // shows up as a difference in the compared list.
            const std::string name = line.value("name", "");
            // The recorder's own steps inside the finish.
            if (name.starts_with("diagnostics.finish")) continue;
            names.push_back(name + ":" + line.value("phase", ""));
        }
        return names;
    }
};

TEST_F(LiveTranscriptStoreStopTests, AStopIsAcceptedOnlyWhenThereIsASessionToEnd) {
    make();
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    EXPECT_FALSE(store->hasStopTask());
    EXPECT_TRUE(eventNames("listen.stop").empty());

    listeningSession();
    // The partial holds nothing but spaces, to pin down what the request event counts as one.
    Access::core(*store).setCurrentPartial([] {
        CaptionSegment spaces;
        spaces.sourceText = "   ";
        return spaces;
    }());
    clearEvents();
    store->stopListening(LiveSessionControlTrigger::keyboardShortcut());
    store->stopListening(LiveSessionControlTrigger::toolbarPill());  // ignored: one stop per session
    // The main executor has not run since the call, so the phase, the status line and the level
    // are changed inside stopListening itself.
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    EXPECT_EQ(store->statusMessage.get(), "正在收尾保存…");
    EXPECT_EQ(Access::audioLevel(*store), 0.08);
    EXPECT_EQ(eventNames("listen.stop.requested").size(), 1u);
    const auto requested = findEvent("listen.stop.requested");
    EXPECT_TRUE(requested->important);
    // The count is exact, so adding a field to the event means changing it here too.
    EXPECT_EQ(requested->fields.size(), 11u);
    EXPECT_EQ(requested->fields["phase"], "listening");
    EXPECT_EQ(requested->fields["hasRecording"], true);
    EXPECT_EQ(requested->fields["hasPartial"], true);  // spaces count: no trimming
    EXPECT_EQ(requested->fields["committedSegments"], 1);
    // The trigger is that of the first call; the second one left no mark on the event.
    EXPECT_EQ(requested->fields["trigger"], "keyboard.shortcut.toggleRecord");
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_EQ(eventNames("listen.stop.task.done").size(), 1u);
    // The trigger is carried through the whole stop, so the last event can be matched with the
    // request that began it.
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["trigger"],
              LiveSessionControlTrigger::keyboardShortcut().logFields()["trigger"]);
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
    EXPECT_EQ(store->statusMessage.get(), LiveCaptionUserMessages::idleTitle());

    // Idle again, the recording saved and released: nothing left to stop.
    clearEvents();
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    EXPECT_FALSE(store->hasStopTask());
    EXPECT_TRUE(eventNames("listen.stop").empty());
}

TEST_F(LiveTranscriptStoreStopTests, AnIdleSessionThatStillHoldsARecordingIsStopped) {
    make();
    listeningSession();
    // Idle, but with the recording still held: a state in which the phase alone would say that
    // there is nothing to stop.
    Access::enterIdleAfterStop(*store);
    ASSERT_TRUE(store->recordingTracker().hasCurrentRecording());
    clearEvents();
    stopAndFinish();
    // The request reports the phase it found, so this stop can be told from one of a listening
    // session.
    EXPECT_EQ(findEvent("listen.stop.requested")->fields["phase"], "idle");
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["outcome"], "complete");
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
}

TEST_F(LiveTranscriptStoreStopTests, TheFinalisationRunsEveryStepInOrderAndRecordsItInTheRun) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    make();
    listeningSession();
    // Read while the run is open, to compare it with the run the recorder names as finished after
    // the stop.
    const auto run = Access::recorder(*store).runDir();
    ASSERT_TRUE(run);
    const auto recordingID = *store->recordingTracker().currentID();
    clearEvents();
    stopAndFinish();

    // The list is compared whole, so a step that is added, lost or moved fails here. The order
    // carries meaning: the engine is drained before the seal, translations are drained before the
    // save that writes the bilingual text, and the save comes before the compression.
    EXPECT_EQ(eventNames("listen.stop"),
              (std::vector<std::string>{"listen.stop.requested", "listen.stop.engineDrain.start",
                                        "listen.stop.engineDrain.done", "listen.stop.finalize.start",
                                        "listen.stop.seal.done", "listen.stop.translationDrain.done",
                                        "listen.stop.persist.done", "listen.stop.audioCompress.skipped",
                                        "listen.stop.diagnostics.done", "listen.stop.cleanup.done",
                                        "listen.stop.finalize.done", "listen.stop.task.done"}));
    auto breadcrumbs = lifecycleNames(*run);
    const auto first = std::find(breadcrumbs.begin(), breadcrumbs.end(), "listen.stop.requested:instant");
    // If the request were missing, the erase below would empty the list and hide where it went
    // wrong.
    ASSERT_NE(first, breadcrumbs.end());
    // The run also holds breadcrumbs from the start of the session, which are cut off here.
    breadcrumbs.erase(breadcrumbs.begin(), first);
    // The breadcrumbs tell more than the events: a step with a start but no finish shows how far a
    // run got before it ended.
    EXPECT_EQ(breadcrumbs, (std::vector<std::string>{
                               "listen.stop.requested:instant", "listen.stop.engineDrain:start",
                               "listen.stop.engineDrain:finish", "listen.stop.finalize:start",
                               "listen.stop.seal:finish", "listen.stop.translationDrain:start",
                               "listen.stop.translationDrain:finish", "liveCaption.stopSnapshot:finish",
                               "listen.stop.persist:start", "listen.stop.persist:finish",
                               "listen.stop.audioCompress:finish", "listen.stop.diagnostics:start",
                               "listen.stop.diagnostics:finish", "listen.stop.cleanup:start",
                               "listen.stop.cleanup:finish", "listen.stop.finalize:finish",
                               "session.lifecycle.close:instant"}));
    const auto done = findEvent("listen.stop.finalize.done");
    EXPECT_TRUE(done->important);
    EXPECT_EQ(done->fields["outcome"], "complete");
    EXPECT_EQ(done->fields["transcriptPersisted"], true);
    EXPECT_EQ(done->fields["pendingStartAfterStop"], false);
    EXPECT_EQ(findEvent("listen.stop.translationDrain.done")->fields["completed"], true);
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(recordingID)), "Hello there.");
    EXPECT_EQ(refinements.size(), 1u);
    // The run was finished with the recording and the watch was handed this run.
    EXPECT_EQ(Access::recorder(*store).lastFinishedRunDir(), run);
    // The last call names the run as well as the reason, which the watch gets only when the
    // session had one.
    EXPECT_EQ(sentinel.calls.back(), "start(listen.stop.finalize.done, run)");
    EXPECT_EQ(display.frame.get().sessionPhase, LiveSessionPhase::idle);
    // Exactly once for the stop: a second release would show as 2.
    EXPECT_EQ(idleResourceReleases, 1);
}

TEST_F(LiveTranscriptStoreStopTests, AFailedSaveEndsDegradedWithTheSaveMessageAndNoRefinement) {
    make();
    listeningSession();
    const auto recordingID = *store->recordingTracker().currentID();
    // A folder that is not empty stands where the bilingual sidecar belongs, so that one write
    // fails while the rest of the stop can go on.
    fs::create_directories(catalog.paths().bilingualTranscriptURL(recordingID) / "occupied");
    stopAndFinish();
    const auto done = findEvent("listen.stop.finalize.done");
    // The stop still runs to its end after a failed save; only the outcome and the message differ.
    EXPECT_EQ(done->fields["outcome"], "degraded");
    EXPECT_EQ(done->fields["transcriptPersisted"], false);
    EXPECT_EQ(store->statusMessage.get(), "转写保存失败，请检查磁盘空间。");
    // The message must reach the frames the window draws from, not only the store's own property.
    EXPECT_EQ(display.frame.get().statusMessage, "转写保存失败，请检查磁盘空间。");
    EXPECT_TRUE(refinements.empty());
}

TEST_F(LiveTranscriptStoreStopTests, EventsCarryTheLocationOfTheCodeThatReportedThem) {
    make();
    listeningSession();
    const auto recordingID = *store->recordingTracker().currentID();
    // The last case below needs a save that fails, because its event is reported only then.
    fs::create_directories(catalog.paths().bilingualTranscriptURL(recordingID) / "occupied");
    stopAndFinish();
    struct Case {
        const char* event;
        const char* file;
        const char* function;
    };
    // The events come from different places, the control, the finalisation and the tracker. A
    // helper that passed on its own location instead of its caller's would show the same file in
    // every row.
    for (const auto& c : {Case{"listen.start.task", "LiveSessionControl.cpp", "LiveSessionControl::start"},
                          Case{"listen.stop.requested", "LiveSessionControl.cpp", "LiveSessionControl::stop"},
                          Case{"listen.stop.finalize.done", "LiveTranscriptStoreStop.cpp", "finalizeStoppedSession"},
                          Case{"recording.transcript.persist.degraded", "LiveRecordingTracker.cpp", "saveTranscripts"}}) {
        SCOPED_TRACE(c.event);
        const auto site = siteOf(c.event);
        ASSERT_TRUE(site);
        // Only the end is compared, since the path before the file name depends on how the build
        // names its sources.
        EXPECT_TRUE(std::string_view(site->file_name()).ends_with(c.file)) << site->file_name();
        // The text of a function name is up to the compiler and may include the return type and
        // parameters, so it is searched and not compared whole.
        EXPECT_NE(std::string_view(site->function_name()).find(c.function), std::string_view::npos)
            << site->function_name();
    }
}

TEST_F(LiveTranscriptStoreStopTests, TheWindowSnapshotIsWrittenOnlyInAFullRun) {
    for (const auto level : {DiagnosticsLevel::core, DiagnosticsLevel::standard}) {
        SCOPED_TRACE(storageName(level));
        settings->diagnosticsLevel = level;
        // The store is made again for each level, after the setting has changed, so each pass has
        // a recorder and a run of its own.
        makeAgain();
        listeningSession();
        const auto run = Access::recorder(*store).runDir();
        // Both levels have a run folder, so a missing snapshot comes from the level and not from a
        // missing run.
        ASSERT_TRUE(run);
        stopAndFinish();
        const bool written = fs::exists(*run / "live-window-stop-snapshot.json");
        EXPECT_EQ(written, level == DiagnosticsLevel::standard);
        if (!written) continue;
        const auto snapshot = Json::parse(TemporaryFolder::readAll(*run / "live-window-stop-snapshot.json"));
        ASSERT_TRUE(snapshot);
        // The snapshot is taken after the translations are drained and while the phase is still
        // stopping, so it shows the last captions before the clean-up.
        EXPECT_EQ((*snapshot)["reason"], "listen.stop.afterTranslationDrain");
        EXPECT_EQ((*snapshot)["completedTranslations"], true);
        EXPECT_EQ((*snapshot)["sessionPhase"], "stopping");
        EXPECT_EQ((*snapshot)["committedCount"], 1);
        EXPECT_EQ((*snapshot)["sourceText"], "Hello there.");
    }
}

// A process stopped for a minute (SIGSTOP, a suspended debugger, a swap storm): the server keeps its last seconds and
// drops the rest, which its stream finds against the clock. The loss is logged, kept in the entry for History to tell,
// and stands as silence, so the recording keeps its length and everything after it keeps its time.
TEST_F(LiveTranscriptStoreStopTests, AudioTheServerDroppedIsToldAndTheRecordingKeepsItsLength) {
    settings->recordWhileCaptioning = true;
    // With lossless audio the stop skips the compression, so the duration checked below is that of
    // the recording as captured.
    settings->recordLosslessAudio = true;
    makeAgain();
    listeningSession();
    const auto recordingID = store->recordingTracker().currentID();
    ASSERT_TRUE(recordingID);
    constexpr double dropped = 36.7;
    // The server is told the loss in frames: 36.7 seconds at 44100 Hz is 1618470. The cast may cut
    // off a fraction of a frame, far less than the 0.01 seconds allowed below.
    ASSERT_TRUE(server->overflow(static_cast<std::size_t>(dropped * 44100)));
    // Another 0.8 seconds of sound after the gap, through which the stream can find the loss
    // against the clock. The whole comes to 0.8 + 36.7 + 0.8 = 38.3 seconds.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {44100, 2}, 4410)));
    stopAndFinish();

    const auto overrun = findEvent("capture.overrun");
    ASSERT_TRUE(overrun);
    EXPECT_EQ(overrun->fields["origin"], "systemAudio");
    EXPECT_NEAR(overrun->fields["seconds"].get<double>(), dropped, 0.01);
    const auto recording = entry(*recordingID);
    ASSERT_TRUE(recording);
    // An entry without a loss counts as 0 here, and so fails the comparison.
    EXPECT_NEAR(recording->lostAudioSeconds.value_or(0), dropped, 0.01);
    // 0.8 s before the stop, the loss, 0.8 s after.
    EXPECT_NEAR(recording->duration, 0.8 + dropped + 0.8, 0.05);
}

// Each row makes a recording in the state it names, lets the stop run, and checks both the event
// and the file the index names afterwards. Where a row changes the file, it does so between the
// end of the drain and the start of the compression.
TEST_F(LiveTranscriptStoreStopTests, CompressionIsSkippedDoneOrFailsKeepingTheWAV) {
    struct Case {
        const char* name;
        bool record;
        bool lossless;
        std::string extension;  // the recording's file is renamed to it
        bool corrupt;
        std::string outcome;    // the event after "listen.stop.audioCompress."
        std::string reason;     // of a skip
        std::string status;     // the status line the compression left in the frames
    };
    // The ".flac" and ".WAV" files are the same captured WAV under another name. So the skip is
    // decided by the extension alone, and the extension is compared without regard to case.
    const Case cases[] = {
        {"lossless", true, true, ".wav", false, "skipped", "recordLosslessAudio", ""},
        {"no recording", false, false, ".wav", false, "skipped", "missingRecording", ""},
        {"not a WAV", true, false, ".flac", false, "skipped", "notWAV", ""},
        {"upper-case WAV", true, false, ".WAV", false, "done", "", "录音已压缩为 M4A"},
        {"unreadable WAV", true, false, ".wav", true, "failed", "", "录音压缩失败，已保留 WAV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->recordWhileCaptioning = c.record;
        settings->recordLosslessAudio = c.lossless;
        makeAgain();
        listeningSession();
        const auto recordingID = store->recordingTracker().currentID();
        // The recording's file is closed by the stop's drain; its index entry then names it.
        store->stopListening(LiveSessionControlTrigger::toolbarPill());
        std::vector<std::string> statuses;
        // Both flags are filled in at the moment the compressing line is shown. Checking after the
        // stop would not tell whether the save came first.
        bool savedBeforeCompressing = false;
        bool owedBeforeCompressing = false;
        // Subscribed after the stop was requested but before the main executor runs again, so the
        // frames of the stop's later steps are all seen.
        const auto frames = display.frame.subscribe([&](const LiveCaptionDisplayFrame& frame) {
            statuses.push_back(frame.statusMessage);
            if (frame.statusMessage != "正在压缩录音为 M4A…") return;
            savedBeforeCompressing = fs::exists(catalog.paths().transcriptURL(*recordingID));
            // A kill during the transcode must still leave a recording the next start refines.
            ManualExecutor aside;
            // The callback runs in the middle of a main task, so the load gets an executor of its
            // own and the main one is not entered again from inside.
            for (const auto& candidate : testing::runToEnd(aside, catalog.load())) {
                if (candidate.id != *recordingID || !candidate.transcription) continue;
                owedBeforeCompressing = candidate.transcription->state == RecordingTranscription::State::pending &&
                                        candidate.transcription->recognitionOptionID ==
                                            settings->selectedRecognitionOptionID.get();
            }
        });
        // The other rows leave the file as the drain closed it, so they need no halt in the middle
        // of the stop.
        if (recordingID && (c.extension != ".wav" || c.corrupt)) {
            // Between the drain and the compression: the index entry is rewritten while the store waits.
            // One main task at a time: the compression runs only after the save's hop through the catalog, so
            // nothing after the drain has read the entry when its event appears. The entry is read and rewritten
            // without running the main executor.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!findEvent("listen.stop.engineDrain.done")) {
                // When no main task is ready the drain is waiting for work on other threads, so
                // the loop yields for a millisecond before it looks again.
                if (!main.runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            }
            ManualExecutor aside;
            std::optional<RecordingMetadata> found;
            for (const auto& candidate : testing::runToEnd(aside, catalog.load())) {
                if (candidate.id == *recordingID) found = candidate;
            }
            ASSERT_TRUE(found);
            RecordingMetadata recording = *found;
            fs::path moved = fs::path(recording.filePath).replace_extension(c.extension);
            if (c.corrupt) {
                // The file is overwritten in place and keeps its name, so it passes the check of
                // the extension and fails only when it is read as audio.
                std::ofstream(recording.filePath, std::ios::trunc) << "not audio";
            } else {
                fs::rename(recording.filePath, moved);
                recording.filePath = moved.string();
                // The entry has to follow the renamed file, or the compression would look for a
                // recording that is no longer there. This call returns only when the entry is
                // stored.
                ASSERT_TRUE(catalog.upsertBlocking(recording));
            }
        }
        ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));

        // The outcome is the last part of the event's name, as in
        // "listen.stop.audioCompress.done".
        const auto event = findEvent("listen.stop.audioCompress." + c.outcome);
        ASSERT_TRUE(event);
        if (!c.reason.empty()) {
            EXPECT_EQ(event->fields["reason"], c.reason);
        }
        const bool shown = std::find(statuses.begin(), statuses.end(), c.status) != statuses.end();
        EXPECT_EQ(shown, !c.status.empty());
        if (!recordingID) continue;
        // The entry is read afresh because a compression gives it a new path. Whatever the
        // outcome, the file it names must exist.
        const auto after = *entry(*recordingID);
        EXPECT_TRUE(fs::exists(after.filePath));
        if (c.outcome != "skipped") {
            EXPECT_TRUE(savedBeforeCompressing);
            EXPECT_TRUE(owedBeforeCompressing);
        }
        if (c.outcome == "done") {
            EXPECT_EQ(fs::path(after.filePath).extension(), ".m4a");
            EXPECT_EQ(after.audioFormat, "m4a/aac");
            // The WAV goes only in this case. After a skip or a failure the entry still names it.
            EXPECT_FALSE(fs::exists(fs::path(after.filePath).replace_extension(".WAV")));
            EXPECT_EQ(event->fields["destinationPath"], after.filePath);
        } else if (c.outcome == "failed") {
            // A failure is marked as important although the stop goes on, and the recording stays
            // usable as a WAV.
            EXPECT_TRUE(event->important);
            EXPECT_EQ(fs::path(after.filePath).extension(), ".wav");
        }
        // Saved before the compression, whatever it did.
        EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(*recordingID)), "Hello there.");
    }
}

TEST_F(LiveTranscriptStoreStopTests, TheIdleWatchNeverNamesARunOfAnotherSession) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    make();
    store->startResidentMemorySentinel("app.launch");
    // No session has run yet, so the watch starts with a reason and no run.
    EXPECT_EQ(sentinel.calls, (std::vector<std::string>{"start(app.launch)"}));

    listeningSession();
    store->startResidentMemorySentinel("app.launch");  // listening: nothing
    stopAndFinish();
    EXPECT_EQ(sentinel.calls.back(), "start(listen.stop.finalize.done, run)");

    settings->diagnosticsLevel = DiagnosticsLevel::off;
    // The same store is used again, so the changed setting is given time to take effect before the
    // next session starts.
    main.runUntilIdle();
    listeningSession();
    stopAndFinish();
    // This session had no run. The first session's run is still on disk, and naming it here would
    // tie the watch to the wrong session.
    EXPECT_EQ(sentinel.calls.back(), "start(listen.stop.finalize.done)");
    // The call made while listening added nothing, so the launch reason stands in the list once.
    EXPECT_EQ(std::count(sentinel.calls.begin(), sentinel.calls.end(), "start(app.launch)"), 1);
}

TEST_F(LiveTranscriptStoreStopTests, TheIdleWatchSamplesTheStoreOnlyWhileItLives) {
    make();
    store->startResidentMemorySentinel("app.launch");
    // The watch keeps this function and may call it at any time, also after the store is gone.
    ASSERT_TRUE(sentinel.provider);
    EXPECT_EQ(sentinel.provider().at("sessionPhase"), DiagnosticsFieldValue("idle"));

    // The store ends here while the provider is still held. The provider must notice that and
    // answer with an empty map, without touching the store.
    store.reset();
    EXPECT_TRUE(sentinel.provider().empty());
}

TEST_F(LiveTranscriptStoreStopTests, TheIdleSnapshotDescribesTheStoreAndItsWindows) {
    make();
    // One window is visible and one exists but is hidden, so the false for the settings window
    // below is about being seen and not about being there. The subtitle has no window at all and
    // also reads false.
    windowSystem.addWindow("历史记录", true);
    windowSystem.addWindow("设置", false);
    const auto snapshot = Access::idleMemorySentinelSnapshot(*store);
    // A missing key throws, and so does a value that is not a map, so a renamed field fails the
    // test and does not read as empty.
    const auto nested = [&](const char* map, const char* key) {
        return std::get<DiagnosticsFieldMap>(snapshot.at(map).storage()).at(key);
    };
    // Without a recording the ID and the path are present but empty, so a reader finds the same
    // keys in every snapshot taken here.
    EXPECT_EQ(snapshot.at("recordingID"), DiagnosticsFieldValue(std::string()));
    EXPECT_EQ(snapshot.at("recordingPath"), DiagnosticsFieldValue(std::string()));
    EXPECT_EQ(snapshot.at("sessionPhase"), DiagnosticsFieldValue("idle"));
    EXPECT_EQ(nested("translation", "inflightTasks"), DiagnosticsFieldValue(std::int64_t{0}));
    EXPECT_EQ(nested("subtitleChrome", "isPresented"), DiagnosticsFieldValue(false));
    EXPECT_EQ(nested("windows", "historyVisible"), DiagnosticsFieldValue(true));
    EXPECT_EQ(nested("windows", "settingsVisible"), DiagnosticsFieldValue(false));
    EXPECT_EQ(nested("windows", "subtitleVisible"), DiagnosticsFieldValue(false));
    // An exact count of the top-level fields: a new one must be added here as well.
    EXPECT_EQ(snapshot.size(), 20u);

    listeningSession();
    const auto listening = Access::idleMemorySentinelSnapshot(*store);
    EXPECT_EQ(listening.at("recordingID"), DiagnosticsFieldValue(store->recordingTracker().currentID()->uuidString()));
    // Only that there is a path is checked, since its name differs from run to run.
    EXPECT_NE(listening.at("recordingPath"), DiagnosticsFieldValue(std::string()));
    EXPECT_EQ(listening.at("committedCount"), DiagnosticsFieldValue(std::int64_t{1}));
}

TEST_F(LiveTranscriptStoreStopTests, AStopWhileThePipelineComesUpWaitsForItAndKeepsStopping) {
    make();
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    // The next start gets this transcriber, whose start does not return until its gate is
    // answered.
    heldStarts.push_back(held);
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    // The stop must come while the start is under way, so the test waits until the gate is really
    // being waited on.
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    EXPECT_EQ(findEvent("listen.stop.requested")->fields["phase"], "loading");
    // Many rounds without advancing the timers: tasks get every chance to run, but no time limit
    // can pass, so the stop has to go on waiting.
    for (int i = 0; i < 20; ++i) main.runUntilIdle();
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    EXPECT_TRUE(store->hasStopTask());
    EXPECT_FALSE(findEvent("listen.stop.engineDrain.done"));

    // The start succeeds after the stop was requested, the case in which it could wrongly put the
    // session back to listening.
    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
    // The late start never took the phase back, and the recording it made got no sound before the stop: none is
    // kept.
    for (const auto& [name, fields, important] : eventsSnapshot()) {
        if (name == "listen.start.failed") ADD_FAILURE() << fields.dump();
    }
    // Nothing to save counts as saved, so the stop does not end with a failure message.
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["transcriptPersisted"], true);
    EXPECT_FALSE(store->recordingTracker().hasCurrentRecording());
    EXPECT_TRUE(catalogEntries().empty());
    // The folder may never have been made, which is as good as an empty one.
    EXPECT_TRUE(!fs::exists(catalog.paths().recordingsDirectory()) ||
                fs::is_empty(catalog.paths().recordingsDirectory()));
}

// The recording had started, but the stop came before any sound reached it: neither it nor transcripts for it stay,
// whatever the captions held.
TEST_F(LiveTranscriptStoreStopTests, AStopBeforeAnySoundKeepsNoRecordingAndNoTranscripts) {
    make();
    startListening();
    awaitCurrentRecording();
    const Uuid id = *store->recordingTracker().currentID();
    // The path is read now, because the stop lets go of the recording and the index will not list
    // it either.
    const auto file = *store->recordingTracker().currentFilePath();
    // The file is there before the stop, so its absence afterwards means that the stop removed it.
    ASSERT_TRUE(fs::exists(file));
    // There is a committed sentence but no sound, so words alone must not be enough to keep a
    // recording.
    transcribers.back()->onEvent(
        ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
    main.runUntilIdle();
    stopAndFinish();
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
    EXPECT_TRUE(catalogEntries().empty());
    EXPECT_FALSE(fs::exists(file));
    for (const auto& sidecar : {catalog.paths().transcriptURL(id), catalog.paths().bilingualTranscriptURL(id),
                                catalog.paths().wordTimelineURL(id)})
        EXPECT_FALSE(fs::exists(sidecar)) << sidecar;
    // No saved ID is left behind, so a later update has no recording to write to.
    EXPECT_FALSE(store->recordingTracker().lastSavedID());
    // The schedule is still asked once, with no request.
    EXPECT_EQ(refinements, (std::vector<std::optional<HistoryRefinementRequest>>{std::nullopt}));
}

TEST_F(LiveTranscriptStoreStopTests, AStopGivesUpOnAStartThatNeverReturnsAndReachesIdle) {
    make();
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    heldStarts.push_back(held);
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    // Virtual time passes while the capture and the catalog work on their own threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (store->hasStopTask()) {
        main.runUntilIdle();
        // Each round moves virtual time by 0.05 seconds, so 20 rounds make one second. The stop's
        // own limit runs out in virtual time, while the deadline above guards against a hang in
        // real time.
        timers.advance(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stop still waits for the start";
    }
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
    EXPECT_FALSE(store->isListening.get());
    EXPECT_FALSE(store->recordingTracker().hasCurrentRecording());
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["transcriptPersisted"], true);
    // The gate is still waited on, so the stop ended by giving up and not because the start had
    // returned.
    EXPECT_TRUE(held->gate.hasPending());

    // A new start is accepted; once the abandoned start returns it never takes the session back.
    store->startListening(LiveSessionControlTrigger::toolbarPill());
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::preparing);
    // The old start returns only now, with success, while the new session is preparing, when the
    // two could most easily be confused.
    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
    // The new start was taken as a fresh one and not turned away as if the old stop were still
    // running.
    EXPECT_FALSE(findEvent("listen.start.ignoredWhileStopping"));
    // The second session must also stop in the usual way, which shows that the abandoned start
    // left nothing behind that blocks it.
    stopAndFinish();
}

}  // namespace
}  // namespace lumenvale
