/*
 * Runs recording refinements from start to end over scripted speech and translation fakes, then
 * checks what they leave behind: transcript files, the index entry, notifications, runtime events
 * and diagnostics logs. Work waits on a manual executor, so a test can schedule a refinement, look
 * at the state before anything has run, then drain the executor and read the results. Scripts and
 * earlier sidecars must be in place before that drain. The source text is saved first and
 * translation follows as a step of its own, so several tests check one without the other.
 * Cancellation and progress are tested through a second service built over the same fixture
 * members.
 */
#include "App/Refinement/HistoryRefinementService.hpp"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"
#include "Platform/Translation/TranslationError.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using testing::EventRecorder;
using RefinementStatus = HistoryRefinementService::Status;

// A refinement over the fake analyser and translator under a temporary application-support base, on one manual
// executor; the shared notification centre is watched for the two notifications a refinement posts.
class HistoryRefinementServiceTests : public ::testing::Test {
protected:
    // The earlier override is captured in the initialiser list, before the body replaces it, so
    // the destructor can put back exactly what was there, including no override at all.
    HistoryRefinementServiceTests() : previousBase_(LumenvalePaths::appSupportBaseOverride()) {
        LumenvalePaths::setAppSupportBaseOverride(folder_.path());
        fs::create_directories(folder_ / "Recordings");
        audio_ = folder_ / "Recordings" / "talk.wav";
        // Two seconds of sine, matching the duration and the start and end times in the record
        // below. The tone carries no words: the text the tests expect comes from the fake
        // analyser's script.
        testing::writeWav(audio_, testing::sineAtLevel(-20, 2.0, 16000), 16000);
        RecordingMetadata record;
        record.id = recordingID;
        record.startedAt = 1000;
        record.endedAt = 1002;
        record.filePath = audio_.string();
        record.duration = 2;
        // The recording has to be in the index before a refinement runs, because a refinement
        // whose recording is not listed is skipped and saves nothing.
        catalog.upsertBlocking(record);
        for (auto name : {recordingTranscriptDidUpdate, recordingTranscriptionDidFail, recordingRefinementDidFail,
                          recordingTranscriptionWasCancelled}) {
            // The callback outlives the loop, so it copies the name. It expects each payload to be
            // a Uuid; any other type makes any_cast throw. Names and ids go into one list, which
            // lets a test check order, number and recording together.
            observers_.push_back(NotificationCenter::shared().addObserver(
                std::string(name), [this, name](const std::any& payload) {
                    notifications.emplace_back(std::string(name), std::any_cast<Uuid>(payload));
                }));
        }
        // The pair uses regional locales while requests ask for plain "es", so a translated run
        // also shows that the target is resolved to "es-ES".
        translation->setPair("en-US", "es-ES", {LanguageAvailability::Status::installed, true});
        // The default script is one final result with two timed pieces. The second starts with a
        // space, which must be gone from the saved text.
        recognise({{0.5, {{timed("Hello world.", 0.2, 0.9), timed(" Good night.", 1.0, 1.6)}, {}, true}}});
    }
    // The executor is drained first, while the members that queued tasks refer to are still alive.
    // The observers go next, so nothing is appended to the notification list during teardown, and
    // the path override is restored before the temporary folder is destroyed.
    ~HistoryRefinementServiceTests() override {
        tasks.runUntilIdle();
        observers_.clear();
        LumenvalePaths::setAppSupportBaseOverride(previousBase_);
    }

    // Replaces the earlier configuration, so call it before the run that should hear the new
    // script. The script is captured by value, as an analyser is configured only when a run
    // creates one. An empty script stands for silence.
    void recognise(std::vector<FakeSpeechAnalyzer::ScriptedResult> script) {
        backend.setConfigure([script](FakeSpeechAnalyzer& analyzer) { analyzer.setScript(script); });
    }
    // The defaults describe a run that does translate. Changing the backend name, or choosing a
    // target equal to the source language, is how a test turns translation off.
    HistoryRefinementService::Request request(std::string target = "es", std::string backendName = "苹果") const {
        return {recordingID, audio_.string(), "apple-analyzer-en", "en-US", std::move(backendName), std::move(target)};
    }
    // Drives a single task to its end and returns its result; the tests use it to save earlier
    // sidecars through the catalog before the refinement starts.
    template <class T>
    T settle(Task<T> task) {
        return testing::runToEnd(tasks, std::move(task));
    }
    // Calls the service's run directly rather than schedule, so the status can be checked and no
    // "history.refine.schedule" event is recorded. It suits only runs that can end by themselves:
    // with an analyser that hangs, the executor goes idle while the task is still unfinished.
    RefinementStatus run(const HistoryRefinementService::Request& request) {
        auto handle = spawn(tasks, service.run(request));
        tasks.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        return handle.result();
    }
    // The refinement's own runtime events, in order; its diagnostics' events are checked with the diagnostics.
    std::vector<std::string> refineEvents() const {
        std::vector<std::string> names;
        for (const auto& name : events.names()) {
            // The trailing dot limits the exclusion to events below diagnostics:
            // "history.refine.source.done" is kept, "history.refine.diagnostics.missingRun" is
            // dropped.
            if (name.starts_with("history.refine") && !name.starts_with("history.refine.diagnostics.")) {
                names.push_back(name);
            }
        }
        return names;
    }
    std::string read(const fs::path& file) const { return TemporaryFolder::readAll(file); }
    fs::path source() const { return catalog.paths().transcriptURL(recordingID); }
    fs::path bilingual() const { return catalog.paths().bilingualTranscriptURL(recordingID); }
    fs::path words() const { return catalog.paths().wordTimelineURL(recordingID); }
    // Pairs each name with the fixture's recording. Comparing the whole list catches a missing,
    // extra or reordered notification as well as one posted for the wrong recording.
    std::vector<std::pair<std::string, Uuid>> expectedNotifications(std::vector<std::string_view> names) const {
        std::vector<std::pair<std::string, Uuid>> list;
        for (auto name : names) list.emplace_back(std::string(name), recordingID);
        return list;
    }

    const Uuid recordingID = *Uuid::parse("8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6");
    // Declared ahead of the catalog, which takes its path on construction. Members are destroyed
    // in reverse order, so the folder also outlasts the catalog and the service.
    TemporaryFolder folder_;
    std::optional<fs::path> previousBase_;
    fs::path audio_;
    ManualExecutor tasks;
    RecordingCatalog catalog{{folder_.path(), NotificationCenter::shared(), {}, {}}};
    // No test advances this clock, so the outcomes here must not depend on time passing.
    VirtualClock clock;
    FakeSpeechAnalyzerBackend backend;
    EventRecorder events;
    // Shared because the service's factory builds translators on demand; calls made through any of
    // them are recorded in this one platform.
    std::shared_ptr<FakeTranslationPlatform> translation = std::make_shared<FakeTranslationPlatform>();
    // Each time the service hands freed memory back: whether the bilingual transcript was saved by then.
    std::vector<bool> memoryReturned;
    // Must stay below the members it is given and those its two callbacks reach through this,
    // memoryReturned among them. The callbacks run during refinements, long after construction,
    // which is why they may look up the bilingual path and the translation platform late.
    HistoryRefinementService service{{backend, tasks, tasks, clock, NotificationCenter::shared(), catalog,
                                      events.sink(), [this] { return ApertiumTranslator::make(tasks, translation); },
                                      [this] { memoryReturned.push_back(fs::exists(bilingual())); }}};
    std::vector<std::pair<std::string, Uuid>> notifications;
    // Last on purpose: reverse destruction ends the subscriptions before the list their callbacks
    // write to.
    std::vector<Subscription> observers_;
};

TEST_F(HistoryRefinementServiceTests, SavesTheRefinedSourceThenTheTranslatedBilingualTranscript) {
    bool finished = false;
    service.schedule(request(), [&] { finished = true; });
    // The schedule event is recorded inside the call itself, before the executor has taken a
    // single step.
    EXPECT_EQ(events.names(), std::vector<std::string>{"history.refine.schedule"});
    EXPECT_FALSE(finished);  // schedule returns before anything runs
    tasks.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(memoryReturned, std::vector<bool>{true});  // once, after the last save

    EXPECT_EQ(read(source()), "Hello world.\nGood night.");
    // The fake marks a translation with its target locale. Each source sentence stands directly
    // above its translation, and a blank line separates the pairs.
    EXPECT_EQ(read(bilingual()), "Hello world.\n[es-ES] Hello world.\n\nGood night.\n[es-ES] Good night.");
    // Parsing through the timeline's own reader checks that the saved JSON can be loaded again,
    // not merely that a file exists.
    const auto timeline = HistoryWordTimeline::fromJSON(nlohmann::json::parse(read(words())));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->recognitionOptionID, "apple-analyzer-en");
    EXPECT_EQ(timeline->sentences.size(), 2u);
    // One update follows the source save and the other the bilingual save, so a listener can show
    // the source text without waiting for the translation.
    EXPECT_EQ(notifications, expectedNotifications({recordingTranscriptDidUpdate, recordingTranscriptDidUpdate}));
    EXPECT_EQ(refineEvents(), (std::vector<std::string>{"history.refine.schedule", "history.refine.source.done",
                                                        "history.refine.translation.done"}));
    const auto* done = events.find("history.refine.source.done");
    EXPECT_EQ(done->fields["segments"], 2);
    EXPECT_EQ(done->fields["timelineKind"], "audioWord");
    EXPECT_EQ(done->fields["recordingID"], recordingID.uuidString());
    EXPECT_EQ(events.find("history.refine.translation.done")->fields["target"], "es");
    // Sentences reach the platform separately and in spoken order, already trimmed.
    EXPECT_EQ(translation->receivedTexts("en-US", "es-ES"), (std::vector<std::string>{"Hello world.", "Good night."}));
}

TEST_F(HistoryRefinementServiceTests, TranslationIsSkippedForAnotherBackendOrTheSameLanguage) {
    // Two ways to skip: "关闭" and "Off" are not the translating backend, and "en" is already the
    // language of an en-US recording.
    for (const auto& [target, backendName] : {std::pair{"es", "关闭"}, std::pair{"en", "苹果"}, std::pair{"es", "Off"}}) {
        // An earlier bilingual transcript is put in place each time round, since skipping
        // translation must leave it untouched rather than delete it or write the source over it.
        ASSERT_TRUE(settle(catalog.saveBilingualTranscript("Earlier.\nAntes.", recordingID)));
        // Cleared after the save and on every pass, so the comparisons below see only what this
        // run posted.
        notifications.clear();
        events.events.clear();
        EXPECT_EQ(run(request(target, backendName)), RefinementStatus::finished) << target << backendName;
        EXPECT_EQ(read(source()), "Hello world.\nGood night.");
        EXPECT_EQ(read(bilingual()), "Earlier.\nAntes.");
        EXPECT_EQ(notifications, expectedNotifications({recordingTranscriptDidUpdate}));
        EXPECT_EQ(refineEvents(), std::vector<std::string>{"history.refine.source.done"});
    }
    EXPECT_EQ(translation->totalCalls(FakeTranslationPlatform::Operation::translate), 0);
    // Case and the separator do not matter, and a Chinese tag gives "zh-Hans" even when it names
    // another script. A language without its own mapping falls back to "en", as "fr-FR" does.
    EXPECT_EQ(HistoryRefinementService::sourceLanguage("ZH_hant_TW"), "zh-Hans");
    EXPECT_EQ(HistoryRefinementService::sourceLanguage("ja-JP"), "ja");
    EXPECT_EQ(HistoryRefinementService::sourceLanguage("ko"), "ko");
    EXPECT_EQ(HistoryRefinementService::sourceLanguage("fr-FR"), "en");
}

TEST_F(HistoryRefinementServiceTests, AFailedSentenceKeepsTheEarlierBilingualTranscript) {
    // A single recognised piece holding five sentences: the service has to split it, giving five
    // source lines and up to five translation requests.
    recognise({{0.5,
                {{timed("One. Two. Three. Four. Five.", 0, 1.5)}, {}, true}}});
    // The scripted answers are used in call order: the first two sentences succeed and the third
    // throws.
    translation->editPair("en-US", "es-ES", [](auto& script) {
        script.translations = {"Uno.", "Dos.",
                               std::make_exception_ptr(TranslationError(TranslationError::Kind::notInstalled))};
    });
    ASSERT_TRUE(settle(catalog.saveBilingualTranscript("Earlier.\nAntes.", recordingID)));
    // The run still counts as finished, because the source transcript was saved; a translation
    // failure is reported only through its own event.
    EXPECT_EQ(run(request()), RefinementStatus::finished);
    EXPECT_EQ(read(source()), "One.\nTwo.\nThree.\nFour.\nFive.");
    // The two good translations are not saved as a partial file. Replacing the earlier transcript
    // takes a complete set.
    EXPECT_EQ(read(bilingual()), "Earlier.\nAntes.");
    // Translation stops at the first failure, so "Four." and "Five." are never sent.
    EXPECT_EQ(translation->receivedTexts("en-US", "es-ES"), (std::vector<std::string>{"One.", "Two.", "Three."}));
    EXPECT_EQ(notifications, expectedNotifications({recordingTranscriptDidUpdate}));
    const auto* failed = events.find("history.refine.translation.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["target"], "es");
    EXPECT_FALSE(failed->fields["error"].get<std::string>().empty());
}

TEST_F(HistoryRefinementServiceTests, ADeletedRecordingIsSkippedAndTheHistoryIsTold) {
    // Deleted while it was being transcribed: the index no longer lists it.
    ASSERT_TRUE(settle(catalog.saveTranscript("Live text.", recordingID)));
    // Written straight to the file, past the catalog, so the run has to go by what the index says
    // now and not by the entry added in the fixture. An empty list is valid JSON and means that
    // the recording is gone.
    TemporaryFolder::writeAll(catalog.paths().indexURL(), "[]");
    EXPECT_EQ(run(request()), RefinementStatus::skipped);
    // The live transcript saved above is removed too: a skipped refinement leaves no sidecar
    // behind for a recording that no longer exists.
    EXPECT_FALSE(fs::exists(source()));
    EXPECT_FALSE(fs::exists(words()));
    EXPECT_EQ(notifications, expectedNotifications({recordingRefinementDidFail}));
    const auto* skipped = events.find("history.refine.source.skipped");
    ASSERT_NE(skipped, nullptr);
    // Compares the whole object, so an extra field fails the test as well.
    EXPECT_EQ(skipped->fields, (nlohmann::json{{"reason", "recordingDeleted"}, {"recordingID", recordingID.uuidString()}}));
    EXPECT_EQ(translation->totalCalls(FakeTranslationPlatform::Operation::translate), 0);
}

TEST_F(HistoryRefinementServiceTests, AnUnreadableIndexFailsTheRefinementAndKeepsTheSidecars) {
    ASSERT_TRUE(settle(catalog.saveTranscript("Live text.", recordingID)));
    ASSERT_TRUE(settle(catalog.saveBilingualTranscript("Live text.\nTexto.", recordingID)));
    // An index that cannot be parsed does not prove that the recording was deleted. Unlike the
    // empty list in the test above, it must therefore not cost the recording its existing
    // transcripts.
    TemporaryFolder::writeAll(catalog.paths().indexURL(), "{ not json");
    EXPECT_EQ(run(request()), RefinementStatus::failed);
    EXPECT_EQ(read(source()), "Live text.");
    EXPECT_EQ(read(bilingual()), "Live text.\nTexto.");
    // A failure the history shows on the recording, unlike silence or a deletion.
    EXPECT_EQ(notifications, expectedNotifications({recordingTranscriptionDidFail, recordingRefinementDidFail}));
    const auto* failed = events.find("history.refine.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["error"],
              "Failed to persist refined transcript sidecars for recording " + recordingID.uuidString());
    EXPECT_EQ(failed->fields["optionID"], "apple-analyzer-en");
    EXPECT_EQ(failed->fields["locale"], "en-US");
}

TEST_F(HistoryRefinementServiceTests, NothingRecognisedFailsAndLeavesTheLiveTranscript) {
    // The analyser finishes normally but yields no results.
    recognise({});
    ASSERT_TRUE(settle(catalog.saveTranscript("Live text.", recordingID)));
    bool finished = false;
    service.schedule(request(), [&] { finished = true; });
    tasks.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(memoryReturned, std::vector<bool>{false});  // a failed decode frees its memory too
    EXPECT_EQ(read(source()), "Live text.");
    // Only the end of the refinement is announced. There is no recordingTranscriptionDidFail, so
    // silence does not mark the recording as failed.
    EXPECT_EQ(notifications, expectedNotifications({recordingRefinementDidFail}));
    const auto* failed = events.find("history.refine.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->fields["error"], "pocketsphinx 文件模式没有产出转写文本");

    events.events.clear();
    // Without a request, schedule does nothing at all: no event and no queued work.
    service.schedule(std::nullopt);
    tasks.runUntilIdle();
    EXPECT_TRUE(events.events.empty());
}

// A transcription the person cancels saves nothing, stops its analyser, says so, and the recording shows that what
// was heard was dropped; a recording not in flight has nothing to cancel.
TEST_F(HistoryRefinementServiceTests, ACancelledTranscriptionSavesNothingAndSaysSo) {
    // Declared before the service that keeps a pointer to it, so it is destroyed after that
    // service.
    FileTranscriptionProgress progress(clock);
    HistoryRefinementService withProgress{{backend,
                                           tasks,
                                           tasks,
                                           clock,
                                           NotificationCenter::shared(),
                                           catalog,
                                           events.sink(),
                                           [this] { return ApertiumTranslator::make(tasks, translation); },
                                           {},
                                           &progress}};
    // With this setting a run never ends on its own, which holds it in flight for cancel to act
    // on.
    backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHangsWhenFinishing(true); });
    EXPECT_FALSE(withProgress.cancel(recordingID));
    bool finished = false;
    withProgress.schedule(request(), [&] { finished = true; });
    tasks.runUntilIdle();
    // The executor is idle here because the run is waiting on the analyser, not because it has
    // ended.
    ASSERT_FALSE(finished);
    ASSERT_TRUE(progress.shown(recordingID));
    EXPECT_FALSE(progress.shown(recordingID)->cancelled);

    // The return value says only that there was a run to cancel. Its clean-up, notifications and
    // completion callback are checked after the executor has been drained again.
    EXPECT_TRUE(withProgress.cancel(recordingID));
    tasks.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(fs::exists(source()));
    EXPECT_FALSE(fs::exists(words()));
    EXPECT_EQ(notifications, expectedNotifications({recordingTranscriptionWasCancelled, recordingRefinementDidFail}));
    EXPECT_NE(events.find("history.refine.cancelled"), nullptr);
    // Cancelling has its own event and must not also be reported as a failure.
    EXPECT_EQ(events.find("history.refine.failed"), nullptr);
    ASSERT_TRUE(progress.shown(recordingID));
    EXPECT_TRUE(progress.shown(recordingID)->cancelled);
    // The cancelled line stays visible for this recording, yet it no longer counts as work in
    // progress, and a second cancel finds nothing to stop.
    EXPECT_FALSE(progress.any());
    EXPECT_FALSE(withProgress.cancel(recordingID));
}

// The entry says the refinement is owed from its scheduling until it ends: a quit or a kill while it waits or runs
// leaves that for the next start to find. Once it ends the entry says how: nothing left owed after a save or after
// silence, "cancelled" after the person's cancel.
TEST_F(HistoryRefinementServiceTests, TheEntryOwesTheRefinementUntilItEndsAndThenSaysHowItEnded) {
    FileTranscriptionProgress progress(clock);
    HistoryRefinementService withProgress{{backend,
                                           tasks,
                                           tasks,
                                           clock,
                                           NotificationCenter::shared(),
                                           catalog,
                                           events.sink(),
                                           [this] { return ApertiumTranslator::make(tasks, translation); },
                                           {},
                                           &progress}};
    // Read from the disk, as the next start reads it, without running the refinement's tasks.
    const auto stored = [&] {
        // An empty index and an entry without a transcription state both give nullopt; the entry
        // stays listed throughout this test, so nullopt here means that nothing is owed.
        const auto entries = RecordingIndexFile::read(catalog.paths().indexURL()).entries;
        return entries.empty() ? std::nullopt : entries.front().transcription;
    };
    // Besides the state, the entry keeps the recognition option, translation backend and target
    // language, which are the choices needed to ask for the same refinement again.
    const RecordingTranscription owed{RecordingTranscription::State::pending, "apple-analyzer-en", "苹果", "es"};

    // Scheduled, nothing run yet: what a quit right after a stop finds written once the catalog's queue is drained.
    withProgress.schedule(request());
    // Waits for the catalog's queued writes without draining the refinement's executor. Calling
    // runUntilIdle here would complete the run and hide the state being checked.
    catalog.waitUntilQueuedWritten();
    EXPECT_EQ(stored(), owed);
    ASSERT_TRUE(progress.shown(recordingID));
    EXPECT_TRUE(progress.shown(recordingID)->waiting);
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recordingID)), "等待转录…");
    tasks.runUntilIdle();
    EXPECT_EQ(read(source()), "Hello world.\nGood night.");
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(progress.shown(recordingID));

    // Running (a recogniser that never finishes): still owed; the person's cancel is kept.
    backend.setConfigure([](FakeSpeechAnalyzer& analyzer) { analyzer.setHangsWhenFinishing(true); });
    withProgress.schedule(request());
    tasks.runUntilIdle();
    ASSERT_TRUE(progress.shown(recordingID));
    EXPECT_FALSE(progress.shown(recordingID)->waiting);
    // The stored state is pending both while waiting and while running; only the progress object
    // tells the two apart.
    EXPECT_EQ(stored(), owed);
    ASSERT_TRUE(withProgress.cancel(recordingID));
    tasks.runUntilIdle();
    auto cancelled = owed;
    // Just the state changes on cancel. Comparing the full value checks that the option, backend
    // and target survive it.
    cancelled.state = RecordingTranscription::State::cancelled;
    EXPECT_EQ(stored(), cancelled);
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recordingID)), "已取消转录，没有保存文字");

    // Silence is no failure and owes nothing more.
    recognise({});
    // A cancelled recording can be scheduled again, and how the new run ends replaces the stored
    // "cancelled".
    withProgress.schedule(request());
    tasks.runUntilIdle();
    EXPECT_EQ(stored(), std::nullopt);
}

// However often it is asked (an index listing it twice, a resume beside a person's 重新转录), one recording is
// transcribed once at a time; once that run has ended it may be asked again.
TEST_F(HistoryRefinementServiceTests, ASecondRequestForARecordingBeingRefinedIsRefused) {
    int finished = 0;
    service.schedule(request(), [&] { ++finished; });
    // The refused request still gets its callback, inside the call, so a caller that waits for
    // completion is not left hanging.
    service.schedule(request(), [&] { ++finished; });
    EXPECT_EQ(finished, 1);  // the refused one, at once
    EXPECT_EQ(events.names(), (std::vector<std::string>{"history.refine.schedule", "history.refine.schedule.refused"}));
    tasks.runUntilIdle();
    EXPECT_EQ(finished, 2);
    // One analyser in total shows that the refused request never reached recognition.
    EXPECT_EQ(backend.analyzers().size(), 1u);
    int updates = 0;
    for (const auto& [name, id] : notifications) updates += name == recordingTranscriptDidUpdate ? 1 : 0;
    EXPECT_EQ(updates, 2);  // the source, then the bilingual transcript: one run's

    // The recording is released when its run ends, so the same request is now accepted and creates
    // a second analyser.
    service.schedule(request(), [&] { ++finished; });
    tasks.runUntilIdle();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(backend.analyzers().size(), 2u);
}

TEST_F(HistoryRefinementServiceTests, TwoRefinementsRunSideBySideAndEachPostsItsOwnUpdates) {
    const Uuid otherID = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    RecordingMetadata other;
    other.id = otherID;
    other.startedAt = 2000;
    other.endedAt = 2002;
    // Both recordings point at the same audio, which is why their transcripts can be compared
    // directly below. Only the ids differ, and the refusal of duplicates goes by id.
    other.filePath = audio_.string();
    catalog.upsertBlocking(other);
    auto second = request();
    second.recordingID = otherID;
    int finished = 0;
    service.schedule(request(), [&] { ++finished; });
    service.schedule(second, [&] { ++finished; });
    tasks.runUntilIdle();
    EXPECT_EQ(finished, 2);
    // Counted per recording instead of compared as an ordered list, because the two runs may
    // interleave. Each should post two updates, one for the source and one for the bilingual
    // transcript.
    std::map<Uuid, int> updates;
    for (const auto& [name, id] : notifications) {
        if (name == recordingTranscriptDidUpdate) ++updates[id];
    }
    EXPECT_EQ(updates, (std::map<Uuid, int>{{recordingID, 2}, {otherID, 2}}));
    EXPECT_EQ(read(catalog.paths().transcriptURL(otherID)), read(source()));
    EXPECT_EQ(backend.analyzers().size(), 2u);  // each has its own analyser
}

TEST_F(HistoryRefinementServiceTests, ARecordingWithAFullRunGetsTheFourRefinementLogsAndTheManifestBlock) {
    const fs::path runFolder = folder_ / "Diagnostics" / "Live-2026-03-07-21-04-00";
    fs::create_directories(runFolder / "events");
    // The folder's name does not mention the recording; the id inside the manifest ties the run to
    // it. The file list starts empty, so the entries found later were added by the refinement.
    TemporaryFolder::writeAll(runFolder / "manifest.json",
                              nlohmann::json{{"capturesFullDiagnostics", true},
                                             {"recording", {{"recordingID", recordingID.uuidString()}}},
                                             {"files", nlohmann::json::array()}}
                                  .dump());
    EXPECT_EQ(run(request()), RefinementStatus::finished);

    const auto lines = [&](const char* name) {
        std::vector<nlohmann::json> parsed;
        for (const auto& line : TemporaryFolder::readLines(runFolder / "events" / name)) {
            // Each line must be a complete JSON value of its own; a malformed one throws and fails
            // the test.
            parsed.push_back(nlohmann::json::parse(line));
        }
        return parsed;
    };
    const auto lifecycle = lines("refine_lifecycle.ndjson");
    std::vector<std::string> steps;
    for (const auto& line : lifecycle) {
        // Joins event and phase, giving for example "history.refine/start", so one comparison
        // covers the steps and their order.
        steps.push_back(line["event"].get<std::string>() + "/" + line["phase"].get<std::string>());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"history.refine/start", "history.refine.source.saved/instant",
                                               "history.refine.translation.saved/instant", "history.refine/finish"}));
    EXPECT_EQ(lifecycle[0]["fields"]["audioByteCount"], fs::file_size(audio_));
    EXPECT_EQ(lifecycle[3]["fields"]["status"], "finished");
    EXPECT_FALSE(lines("refine_apple_summary.ndjson").empty());
    const auto segments = lines("refine_segments.ndjson");
    // Counts only the final segments, leaving room for other events in the same log. Two are
    // expected, one per sentence.
    EXPECT_EQ(std::count_if(segments.begin(), segments.end(),
                            [](const auto& line) { return line["event"] == "segment.final"; }),
              2);
    // Four lines for two sentences, in keeping with the two starts and two successes counted in
    // the manifest.
    EXPECT_EQ(lines("refine_translation.ndjson").size(), 4u);

    const auto manifest = nlohmann::json::parse(read(runFolder / "manifest.json"));
    const auto& counters = manifest["refinementDiagnostics"]["counters"];
    EXPECT_EQ(manifest["refinementDiagnostics"]["status"], "finished");
    EXPECT_EQ(counters["finalSegmentCount"], 2);
    EXPECT_EQ(counters["translationStartCount"], 2);
    EXPECT_EQ(counters["translationSuccessCount"], 2);
    EXPECT_GE(counters["appleResultCount"], 1);
    EXPECT_EQ(counters["sourceSaved"], true);
    EXPECT_EQ(counters["bilingualSaved"], true);
    // Fatal on a mismatch, because the loop below would pass without checking anything if the list
    // were empty.
    ASSERT_EQ(manifest["files"].size(), 4u);
    for (const auto& entry : manifest["files"]) {
        EXPECT_EQ(entry["exists"], true);
        // The recorded size has to equal the finished file's, so the manifest entry must be taken
        // after the last line is written to that log. Paths are relative to the run folder.
        EXPECT_EQ(entry["bytes"], fs::file_size(runFolder / entry["path"].get<std::string>()));
    }
    EXPECT_TRUE(events.find("history.refine.diagnostics.missingRun") == nullptr);
}

TEST_F(HistoryRefinementServiceTests, ARecordingWithoutARunRefinesWithTheMissingRunEventOnly) {
    // Diagnostics are optional: having no run folder to write into does not change the
    // refinement's outcome.
    EXPECT_EQ(run(request()), RefinementStatus::finished);
    ASSERT_NE(events.find("history.refine.diagnostics.missingRun"), nullptr);
    EXPECT_FALSE(fs::exists(folder_ / "Diagnostics" / "events"));
}

TEST(HistoryRefinementService, BilingualTextTrimsAndDropsEmptyLines) {
    // " A " and " 甲\n" are trimmed and become two lines. "B" has no translation and stands alone,
    // the blank pair disappears without leaving an extra gap, and a blank line separates the
    // remaining groups.
    EXPECT_EQ(HistoryRefinementService::bilingualText({{" A ", " 甲\n"}, {"B", ""}, {"  ", " "}, {"C", "丙"}}),
              "A\n甲\n\nB\n\nC\n丙");
    EXPECT_EQ(HistoryRefinementService::bilingualText({}), "");
}

}  // namespace
}  // namespace lumenvale
