/*
 * Checks how the words of a session reach the sidecar files beside its recording, and when a
 * refinement is asked for afterwards. Most tests use a helper that takes a session to an accepted
 * stop, run the save step by itself, and then read the files, the events and the collected
 * notifications. Running the save alone leaves a gap in which a test can damage the index, the
 * audio file or the folders. The order is strict: the pipeline is drained before the stop is
 * requested, and a later rewrite counts only after the store has entered idle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/Persistence/LiveTranscriptPersistencePresentationState.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;

// The steps of a stop are driven one at a time through the test access, not by the store's own
// stop task, so nothing saves behind the test's back between two of its lines.
class LiveTranscriptStorePersistenceTests : public LiveTranscriptStoreFixture {
protected:
    LiveTranscriptStorePersistenceTests() {
        transcriptUpdates = notifications.addObserver(std::string(recordingTranscriptDidUpdate), [this](const std::any& id) {
            // The cast throws for any other payload type, so the notification has to carry the
            // Uuid itself and not its text.
            updatedRecordings.push_back(std::any_cast<Uuid>(id));
        });
    }

    // A listening session that heard some sound and said one sentence, its pipeline drained and its stop accepted: what the stop finds
    // when it saves. Returns the recording, when the session records.
    std::optional<RecordingMetadata> stoppingSession() {
        // The store is made anew here, so a test must change its settings before the call, and a
        // loop over cases may call this once per case.
        makeAgain();
        startListening();
        // With recording off there is no current recording to wait for.
        if (settings->recordWhileCaptioning.get()) awaitCurrentRecording();
        feedAudio();
        // The sentence goes straight into the core, so the tests depend on no recogniser for their
        // text.
        Access::core(*store).ingest(ASREvent::final("Hello there.", 0, 1.2, EndpointReason::silence));
        // The drain runs to its end before the stop is requested, so no audio is still on its way
        // to the recording file when the save looks at it.
        testing::runToEnd(main, pipeline->finishDrainingAndStop());
        EXPECT_TRUE(Access::requestStop(*store).has_value());
        const auto id = store->recordingTracker().currentID();
        if (!id) return std::nullopt;
        for (const auto& entry : catalogEntries()) {
            if (entry.id == *id) return entry;
        }
        // The plain nullopt above means that the session did not record. A current recording the
        // index does not list is a failure of the set-up, and is reported as one.
        ADD_FAILURE() << "the current recording is not in the index";
        return std::nullopt;
    }
    // True means that nothing went wrong, which includes a save that found nothing to write. False
    // means that a sidecar could not be written.
    bool persist() { return testing::runToEnd(main, Access::persistTranscript(*store)); }

    Subscription transcriptUpdates;
    // One entry for each announcement, in order and with duplicates kept, so the size also tells
    // how many saves were announced.
    std::vector<Uuid> updatedRecordings;
};

TEST_F(LiveTranscriptStorePersistenceTests, SavesTheSidecarsAndSchedulesTheRefinementPastADamagedEntry) {
    const auto recording = stoppingSession();
    ASSERT_TRUE(recording);
    // A neighbour the index cannot decode hides nothing else.
    auto index = Json::parse(TemporaryFolder::readAll(catalog.paths().indexURL()));
    ASSERT_TRUE(index && index->is_array());
    // The bad entry goes to the front, so a reader that gave up at the first failure would never
    // reach the real recording behind it.
    index->insert(index->begin(), nlohmann::json{{"id", "not a uuid"}, {"filePath", 7}});
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // save reads the index.
    std::ofstream(catalog.paths().indexURL()) << index->dump();

    EXPECT_TRUE(persist());
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(recording->id)), "Hello there.");
    EXPECT_EQ(updatedRecordings, (std::vector<Uuid>{recording->id}));
    // The outer size counts the calls to the schedule, and the inner optional tells whether a call
    // carried a request.
    ASSERT_EQ(refinements.size(), 1u);
    ASSERT_TRUE(refinements[0].has_value());
    const auto option = *ModelCatalog::recognitionOption(settings->selectedRecognitionOptionID.get());
    EXPECT_EQ(*refinements[0], (HistoryRefinementRequest{recording->id, recording->filePath, option.id,
                                                                   option.engine.localeIdentifier,
                                                                   settings->translationBackend.get(),
                                                                   settings->translationTargetLanguage.get()}));
    // A good save lets go of the current recording but remembers its ID, which is all that later
    // updates have to go by.
    EXPECT_FALSE(store->recordingTracker().hasCurrentRecording());
    EXPECT_EQ(store->recordingTracker().lastSavedID(), recording->id);
    // A second save in the same stop finds nothing to save.
    EXPECT_TRUE(persist());
    // Success without a new announcement: the second call wrote nothing.
    EXPECT_EQ(updatedRecordings.size(), 1u);
}

// A crash must not take the words shown with it: while listening they are saved beside the recording within
// seconds of being committed, at most once per checkpoint interval, with no stop needed.
TEST_F(LiveTranscriptStorePersistenceTests, TheWordsShownAreSavedWhileListening) {
    makeAgain();
    startListening();
    awaitCurrentRecording();
    feedAudio();
    const auto id = *store->recordingTracker().currentID();
    // Before the first checkpoint there may be no file, which reads as empty text here. The
    // overload with an error code keeps the check from throwing.
    const auto transcript = [&] {
        std::error_code error;
        return std::filesystem::exists(catalog.paths().transcriptURL(id), error)
                   ? TemporaryFolder::readAll(catalog.paths().transcriptURL(id))
                   : std::string();
    };
    Access::core(*store).ingest(ASREvent::final("Hello there.", 0, 1.2, EndpointReason::silence));
    // No earlier checkpoint holds the first one back, so one second of virtual time is enough for
    // it.
    timers.advance(1);
    // The file is read as soon as the announcement arrives, so the test relies on the write being
    // complete by then.
    ASSERT_TRUE(runUntil([&] { return updatedRecordings.size() == 1; }));
    EXPECT_EQ(transcript(), "Hello there.");

    Access::core(*store).ingest(ASREvent::final("General Kenobi.", 1.5, 2.6, EndpointReason::silence));
    timers.advance(1);
    main.runUntilIdle();
    EXPECT_EQ(updatedRecordings.size(), 1u);  // the last checkpoint is a second old
    // One second has passed since the first checkpoint, so this step brings the total to 1 +
    // (checkpointSeconds - 1) = checkpointSeconds, the earliest time for the next one.
    timers.advance(LiveTranscriptPersistence::checkpointSeconds - 1);
    ASSERT_TRUE(runUntil([&] { return updatedRecordings.size() == 2; }));
    EXPECT_EQ(transcript(), "Hello there.\nGeneral Kenobi.");
    // Still listening, so both saves came from checkpoints and not from a stop.
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::listening);
}

TEST_F(LiveTranscriptStorePersistenceTests, NoRefinementWithoutRecordingSettingOrAudio) {
    struct Case {
        const char* name;
        bool record;
        bool refine;
        bool removeAudio;
    };
    // Each row takes away one thing a refinement needs: the recording, the setting, or the audio
    // file while both settings are on.
    for (const auto& c : {Case{"recording off", false, true, false}, Case{"refinement off", true, false, false},
                          Case{"audio missing", true, true, true}}) {
        SCOPED_TRACE(c.name);
        // Both lists belong to the fixture and outlive the store made for a row, so without
        // clearing them the counts of one row would run into the next.
        refinements.clear();
        updatedRecordings.clear();
        settings->recordWhileCaptioning = c.record;
        settings->recogniserHistoryRefinement = c.refine;
        const auto recording = stoppingSession();
        // This also guards the dereference below: the row that removes the audio is one that
        // records.
        ASSERT_EQ(recording.has_value(), c.record);
        // The file goes after the stop was accepted, so the index still names a recording whose
        // audio is missing when the save runs.
        if (c.removeAudio) std::filesystem::remove(recording->filePath);

        EXPECT_TRUE(persist());
        // The schedule is asked with no request, which does nothing.
        EXPECT_EQ(refinements, (std::vector<std::optional<HistoryRefinementRequest>>{std::nullopt}));
        // Losing the refinement does not lose the words: a session that recorded still gets its
        // transcript and its announcement.
        if (recording) {
            EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(recording->id)), "Hello there.");
            EXPECT_EQ(updatedRecordings.size(), 1u);
        } else {
            EXPECT_TRUE(updatedRecordings.empty());
        }
    }
}

TEST_F(LiveTranscriptStorePersistenceTests, AFailedSidecarSaveIsReportedAndSkipsTheRefinement) {
    const auto recording = stoppingSession();
    ASSERT_TRUE(recording);
    // A folder where the bilingual sidecar goes can be neither replaced nor removed.
    std::filesystem::create_directories(catalog.paths().bilingualTranscriptURL(recording->id) / "occupied");
    // Only what the save itself reports should be found below, not events of the session before
    // it.
    clearEvents();

    EXPECT_FALSE(persist());
    const auto degraded = findEvent("recording.transcript.persist.degraded");
    ASSERT_TRUE(degraded);
    EXPECT_TRUE(degraded->important);
    // One blocked sidecar does not keep the other two from being written, but it is enough to make
    // the whole save count as failed.
    EXPECT_EQ(degraded->fields, (nlohmann::json{{"recordingID", recording->id.uuidString()},
                                                {"sourceSaved", true},
                                                {"bilingualSaved", false},
                                                {"timelineSaved", true}}));
    EXPECT_EQ(findEvent("history.refine.schedule.skipped")->fields, (nlohmann::json{{"reason", "transcriptPersistFailed"}}));
    // Nothing is announced although two of the three sidecars were written.
    EXPECT_TRUE(updatedRecordings.empty());
    // The schedule is not called at all here, unlike the case with nothing to refine, where it is
    // called with an empty request.
    EXPECT_TRUE(refinements.empty());
    // Later updates still aim at this recording.
    EXPECT_EQ(store->recordingTracker().lastSavedID(), recording->id);

    // The first argument tells whether the save succeeded. A failure replaces the status line and
    // returns true; a success leaves the line as it was and returns false.
    std::string status = "点击开始，或按空格";
    EXPECT_TRUE(LiveTranscriptPersistencePresentationState::apply(false, status));
    EXPECT_EQ(status, "转写保存失败，请检查磁盘空间。");
    std::string kept = "点击开始，或按空格";
    EXPECT_FALSE(LiveTranscriptPersistencePresentationState::apply(true, kept));
    EXPECT_EQ(kept, "点击开始，或按空格");
}

TEST_F(LiveTranscriptStorePersistenceTests, ASaveRefusedByALinkedTranscriptsFolderNamesTheLinkNotTheDisk) {
    const auto recording = stoppingSession();
    ASSERT_TRUE(recording);
    // Declared before the link is made, so the folder the link points to exists for the whole
    // test.
    TemporaryFolder elsewhere;
    std::filesystem::remove_all(catalog.paths().transcriptsDirectory());
    // The folder's place is taken by a link to a real, writable directory, so a refusal can only
    // come from its being a link, not from a missing target.
    std::filesystem::create_directory_symlink(elsewhere.path(), catalog.paths().transcriptsDirectory());

    EXPECT_FALSE(persist());
    // The cause is asked for after the failed save, and handing it to apply is what selects the
    // message about the link.
    const auto cause = catalog.sidecarRefusal();
    ASSERT_TRUE(cause.has_value());
    std::string status;
    EXPECT_TRUE(LiveTranscriptPersistencePresentationState::apply(false, status, cause));
    // Searching backwards from position 0 is a test for a prefix. The full stop at its end
    // matters: the message about disk space has a comma there and would not match.
    EXPECT_EQ(status.rfind("转写保存失败。", 0), 0u) << status;
    EXPECT_NE(status.find("是一个链接"), std::string::npos) << status;
    EXPECT_NE(status.find("Transcripts"), std::string::npos) << status;
    EXPECT_EQ(status.find("磁盘空间"), std::string::npos) << status;
    // This removes the link itself and leaves the folder it points to alone.
    std::filesystem::remove(catalog.paths().transcriptsDirectory());
}

TEST_F(LiveTranscriptStorePersistenceTests, LaterUpdatesActOnlyOnceTheStopReachedIdle) {
    // The run's own copy of the transcript is checked below, so diagnostics must be on before the
    // store is made.
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    const auto recording = stoppingSession();
    ASSERT_TRUE(recording);
    // The run is finished first, so that the later update finds a finished run whose transcript it
    // can rewrite.
    testing::runToEnd(main, Access::finishDiagnosticsSnapshot(*store));
    ASSERT_TRUE(persist());
    const auto run = Access::recorder(*store).lastFinishedRunDir();
    ASSERT_TRUE(run);
    std::vector<std::filesystem::path> runUpdates;
    // The list is declared before the subscription, so it outlives the callback that writes to it.
    auto runUpdated = notifications.addObserver(SessionDiagnosticsRecorder::runDidUpdateNotification,
                                                [&](const std::any& path) {
                                                    runUpdates.push_back(std::any_cast<std::filesystem::path>(path));
                                                });
    // The save above has announced this recording once already; from here on only the later update
    // counts.
    updatedRecordings.clear();

    Access::core(*store).ingest(ASREvent::final("And more.", 1.5, 2.0, EndpointReason::silence));
    // Still stopping: nothing is rewritten.
    EXPECT_FALSE(Access::updatePersistedTranscriptIfStopped(*store).isValid());
    main.runUntilIdle();
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(recording->id)), "Hello there.");

    // The phase is all that changes between the two calls, so it alone decides whether the update
    // starts.
    Access::enterIdleAfterStop(*store);
    const auto update = Access::updatePersistedTranscriptIfStopped(*store);
    ASSERT_TRUE(update.isValid());
    testing::runToEnd(main, update);
    // The rewritten file holds the whole transcript, the old sentence as well as the new one, and
    // the copy in the finished run must match it.
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(recording->id)), "Hello there.\nAnd more.");
    EXPECT_EQ(updatedRecordings, (std::vector<Uuid>{recording->id}));
    EXPECT_EQ(TemporaryFolder::readAll(*run / "transcript.txt"), "Hello there.\nAnd more.");
    EXPECT_EQ(runUpdates, (std::vector<std::filesystem::path>{*run}));
}

}  // namespace
}  // namespace lumenvale
