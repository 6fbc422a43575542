/*
 * Drives the live transcript store through its translation paths against a scripted translation
 * platform, and checks the rows, status texts, display frames, events and saved files that result.
 * A test feeds final recognition events to the newest transcriber, and the store's translation
 * task moves on only while the main executor is run, so results are read after a commit, a run to
 * idle or a wait. Closing the platform's translate gate holds requests, which lets a test look at
 * the store between a request and its answer. Time limits and retries run on virtual time, while
 * saves and the recogniser's drain run on real threads, so each wait has to be of the matching
 * kind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;
using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;
using ErrorKind = TranslationError::Kind;
namespace fs = std::filesystem;

// Compared whole with the store's status line after showPreparing(), so the wording here has to
// follow the store's.
const std::string preparingText = "正在准备离线翻译语言资源…";

// Adds a working translation setup to the store fixture. The tests make the store themselves, so a
// setting changed before listening() or make() holds from the start of the session.
class LiveTranscriptStoreTranslationTests : public LiveTranscriptStoreFixture {
protected:
    // The settings hold the short code "es" while the platform is keyed by "es-ES". Scripts and
    // received texts are therefore looked up under the regional code, and the fake's answers carry
    // it too, as in "[es-ES] Hello there.".
    LiveTranscriptStoreTranslationTests() {
        settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings->translationTargetLanguage = std::string("es");
        translationPlatform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
        // French is ready as well, so a change of target to "fr" can translate. German is left out
        // on purpose: the test that picks "de" relies on there being no such pair.
        translationPlatform->setPair("en-US", "fr-FR", {.status = Status::installed, .ready = true});
    }

    void listening() {
        make();
        startListening();
    }
    // Needs a started session, since it speaks to the newest transcriber. The segment covers the
    // last second of the wall clock. Running to idle also finishes the translation when the gate
    // is open and nothing waits on a timer; otherwise the row is still pending on return.
    void commit(const std::string& text) {
        transcribers.back()->onEvent(
            ASREvent::final(text, clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
        main.runUntilIdle();
    }
    // The committed segments' translations, "!" + the error for a failed one, "" for a pending one.
    std::vector<std::string> translations() {
        std::vector<std::string> found;
        for (const auto& segment : store->core().committedSegments.get()) {
            // A translation wins over an error, should a segment hold both. Pending rows still add
            // an entry, so an index here is the index of the committed segment.
            if (segment.translatedText) {
                found.push_back(*segment.translatedText);
            } else if (segment.translationError) {
                found.push_back("!" + *segment.translationError);
            } else {
                found.emplace_back();
            }
        }
        return found;
    }
    // For steps that wait behind a timer, which runUntilIdle() alone does not bring forward. The
    // call inside has to be qualified, because the plain name would find this member instead of
    // the shared helper.
    template <class F>
    bool advanceUntil(F done, double seconds = 30) {
        return testing::advanceUntil(main, timers, std::move(done), seconds);
    }
    // The engine drain and the saves run on their own threads; the translation drain waits on virtual time.
    void stopAndFinish() {
        // The waits follow the order of the stop: real threads up to the start of finalizing,
        // virtual time for the translation drain, then real threads again for the saves. A failed
        // ASSERT returns from this helper only, so the calling test still goes on to its own
        // checks.
        store->stopListening(LiveSessionControlTrigger::toolbarPill());
        ASSERT_TRUE(runUntil([&] { return findEvent("listen.stop.finalize.start").has_value(); }));
        ASSERT_TRUE(advanceUntil([&] { return findEvent("listen.stop.translationDrain.done").has_value(); }));
        ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    }
    // Queues one failure per kind, used up in order by later translate calls; once the queue is
    // empty the fake answers normally again. Call it before commit(), which already runs the
    // request.
    void failNext(std::vector<ErrorKind> kinds, const std::string& to = "es-ES") {
        translationPlatform->editPair("en-US", to, [&](FakeTranslationPlatform::PairScript& script) {
            for (ErrorKind kind : kinds) script.translations.push_back(std::make_exception_ptr(TranslationError(kind)));
        });
    }
    // Stands in for what the recogniser's boundary logic would report. With no leading sentences
    // given, the preview has only the soft pieces to draw on.
    static BoundaryObservation boundary(std::vector<std::string> soft, std::vector<std::string> leading = {}) {
        BoundaryObservation observation;
        observation.decision.softPieces = std::move(soft);
        observation.decision.leading = std::move(leading);
        return observation;
    }
    // A missing file reads as empty text, so a wait can poll for content before the file has been
    // written.
    std::string fileText(const fs::path& path) { return fs::exists(path) ? TemporaryFolder::readAll(path) : ""; }
};

// --- Committed translation ---

TEST_F(LiveTranscriptStoreTranslationTests, ACommitIsTranslatedPatchedObservedAndClearsTheStatusLine) {
    // Raised before the session starts, because the end of the test reads the translation events
    // the recorder wrote.
    settings->diagnosticsLevel = DiagnosticsLevel::verbose;
    listening();
    const auto run = Access::recorder(*store).runDir();
    ASSERT_TRUE(run);
    commit("Hello there.");
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
    EXPECT_EQ(store->translationStatusMessage.get(), "");
    const auto& frame = display.frame.get();
    ASSERT_EQ(frame.translationTail.size(), 1u);
    EXPECT_EQ(frame.translationTail.back(), "[es-ES] Hello there.");
    // The fields are the text, whether something is incomplete, and whether a retry is offered.
    EXPECT_EQ(store->subtitleTranslationStatusViewState(), (SubtitleTranslationStatusViewState{"", false, false}));

    // The snapshot is run to its end before the file is read, so that the lines expected below are
    // on disk.
    testing::runToEnd(main, Access::finishDiagnosticsSnapshot(*store));
    std::vector<std::string> phases;
    for (const auto& line : readLines(*run / "events" / "translation.ndjson")) {
        EXPECT_EQ(line.value("scope", ""), "committed");
        EXPECT_EQ(line.value("targetLanguage", ""), "es");
        phases.push_back(line.value("phase", ""));
    }
    // One sentence gives exactly two lines. A third would mean that the commit was translated
    // twice or logged a further phase.
    EXPECT_EQ(phases, (std::vector<std::string>{"start", "success"}));
}

// A running task has to take up sentences committed after it began. The closed gate holds the
// first request, and the unchanged request ID with a single held call shows that the second commit
// started nothing. Once the gate opens, the same task fills both rows and only then ends.
TEST_F(LiveTranscriptStoreTranslationTests, ACommitWhileTheTaskRunsStartsNoneButIsPickedUp) {
    listening();
    auto& gate = translationPlatform->gate(Op::translate);
    gate.close();
    commit("First sentence.");
    const auto& runtime = Access::translationRuntime(*store);
    ASSERT_TRUE(runtime.hasCommittedTask());
    // A copy, as `runtime` refers to the live state and would show a newer ID if the second commit
    // started another task.
    const auto request = runtime.committedRequestID();
    commit("Second sentence.");
    EXPECT_EQ(runtime.committedRequestID(), request);
    EXPECT_EQ(gate.heldCount(), 1u);
    gate.open();
    main.runUntilIdle();
    EXPECT_EQ(translations(), (std::vector<std::string>{"[es-ES] First sentence.", "[es-ES] Second sentence."}));
    EXPECT_FALSE(runtime.hasCommittedTask());
}

// A missing language resource affects the whole pair, so a later success shows that the earlier
// sentence is worth another try. The single scripted failure goes to the first sentence; the
// second one succeeds, and the first is then translated again within the same commit() call.
TEST_F(LiveTranscriptStoreTranslationTests, ResourceErrorsAreClearedAndTranslatedAgainAfterALaterSuccess) {
    listening();
    failNext({ErrorKind::notInstalled});
    commit("First sentence.");
    ASSERT_EQ(translations().size(), 1u);
    // The "!" comes from translations() and marks a stored error; the error's wording is left open
    // here.
    EXPECT_TRUE(translations()[0].starts_with("!"));
    EXPECT_FALSE(store->translationStatusMessage.get().empty());
    EXPECT_TRUE(Access::translationRuntime(*store).hasCommittedLanguageResourceFailures);

    commit("Second sentence.");
    EXPECT_EQ(translations(), (std::vector<std::string>{"[es-ES] First sentence.", "[es-ES] Second sentence."}));
    EXPECT_FALSE(Access::translationRuntime(*store).hasCommittedLanguageResourceFailures);
    EXPECT_FALSE(Access::translationRuntime(*store).committedHealth.hasUnresolvedUnits());
    EXPECT_EQ(store->translationStatusMessage.get(), "");
}

// Each sentence is given two internal errors, because it is tried twice before it counts as
// failed. Ten errors thus make five failures: after the first four the status line stays empty,
// and the fifth brings the warning. The sixth sentence finds the script used up, succeeds and
// clears it.
TEST_F(LiveTranscriptStoreTranslationTests, TheFifthFailureInARowWarnsAndTheNextSuccessClearsIt) {
    listening();
    for (int i = 1; i <= 5; ++i) {
        failNext({ErrorKind::internalError, ErrorKind::internalError});
        commit("Sentence number " + std::to_string(i) + ".");
        // commit() runs only what is ready now, and the second try may still be waiting on a
        // timer.
        ASSERT_TRUE(advanceUntil([&] { return !Access::translationRuntime(*store).hasCommittedTask(); }));
        const std::string expected = i < 5 ? "" : "连续 5 条译文未完成，离线翻译可能暂不可用";
        EXPECT_EQ(store->translationStatusMessage.get(), expected) << "failure " << i;
    }
    // A failed last sentence is incomplete; the warning offers the retry.
    EXPECT_EQ(store->subtitleTranslationStatusViewState(),
              (SubtitleTranslationStatusViewState{"连续 5 条译文未完成，离线翻译可能暂不可用", true, true}));
    commit("Now it works.");
    EXPECT_EQ(translations().back(), "[es-ES] Now it works.");
    EXPECT_EQ(store->translationStatusMessage.get(), "");
}

// The pair in use is English to Spanish throughout. Preparation text for French must survive a
// failure of that pair, while text for Spanish must go. The failure is silent because two in a row
// stay below the count of five that brings a warning.
TEST_F(LiveTranscriptStoreTranslationTests, ASilentFailureClearsOnlyItsOwnPairsPreparationText) {
    listening();
    // French comes first, so its text is still on the status line when the second pass replaces it
    // with the Spanish one.
    for (const auto& [target, cleared] : std::vector<std::pair<std::string, bool>>{{"fr", false}, {"es", true}}) {
        Access::translation(*store).showPreparing("en", target);
        failNext({ErrorKind::internalError, ErrorKind::internalError});
        commit("A sentence for " + target + ".");
        ASSERT_TRUE(advanceUntil([&] { return !Access::translationRuntime(*store).hasCommittedTask(); }));
        EXPECT_EQ(store->translationStatusMessage.get(), cleared ? "" : preparingText) << target;
        EXPECT_EQ(Access::translation(*store).preparationDisplayState().isPreparing, !cleared) << target;
    }
    // With the status line empty a failed last sentence is incomplete but offers no retry.
    EXPECT_EQ(store->subtitleTranslationStatusViewState(), (SubtitleTranslationStatusViewState{"", true, false}));
}

// One scripted error is enough here, as an unsupported pairing is not tried a second time by
// itself. The row stays failed until the retry is asked for, and by then the script is empty, so
// the retry succeeds.
TEST_F(LiveTranscriptStoreTranslationTests, ARetryTranslatesTheFailedSentencesAgain) {
    listening();
    failNext({ErrorKind::unsupportedLanguagePairing});
    commit("First sentence.");
    ASSERT_TRUE(translations()[0].starts_with("!"));
    store->retryIncompleteTranslations();
    main.runUntilIdle();
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] First sentence."});
}

// --- Drain at stop ---

TEST_F(LiveTranscriptStoreTranslationTests, TheStopTranslatesAnUnpunctuatedTailAndCompletes) {
    listening();
    commit("Good morning everyone");
    // Without closing punctuation the sentence waits for more.
    EXPECT_EQ(translations(), std::vector<std::string>{""});
    // No more text can follow after a stop, so the drain takes the tail as it stands instead of
    // waiting for closing punctuation.
    stopAndFinish();
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] Good morning everyone"});
    EXPECT_EQ(findEvent("listen.stop.translationDrain.done")->fields["completed"], true);
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["outcome"], "complete");
}

// The gate stays closed for the whole test, so the drain can end only by its time limit. The stop
// then drops the running task and reports a degraded outcome. The row is left pending, "" and not
// "!", because giving up is not an error of the translator.
TEST_F(LiveTranscriptStoreTranslationTests, ATranslatorThatNeverAnswersDegradesTheStopAtTheTimeOut) {
    listening();
    translationPlatform->gate(Op::translate).close();
    commit("Hello there.");
    // Taken from the fixture's clock, so the four seconds checked below are virtual and cost no
    // real waiting.
    const double stopAt = clock.monotonicNow();
    stopAndFinish();
    const auto done = findEvent("listen.stop.translationDrain.done");
    EXPECT_EQ(done->fields["completed"], false);
    EXPECT_EQ(done->fields["isCommittedTranslating"], false);
    EXPECT_GE(clock.monotonicNow() - stopAt, 4.0);
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["outcome"], "degraded");
    EXPECT_EQ(store->translationStatusMessage.get(), "部分译文未完成，已保存当前可用结果");
    EXPECT_FALSE(Access::translationRuntime(*store).hasCommittedTask());
    EXPECT_EQ(translations(), std::vector<std::string>{""});
}

// Covers the gap between the stop's early save and its end. The drain gives up while the gate is
// closed, the files are saved without Spanish, and a retry then fills the row while the session is
// still stopping. That late translation must still reach the bilingual file.
TEST_F(LiveTranscriptStoreTranslationTests, ATranslationLandingAfterTheStopSavedIsWrittenOnceItIsIdle) {
    settings->recordLosslessAudio = false;  // the stop compresses after its early save
    listening();
    awaitCurrentRecording();
    feedAudio();
    // Copied while the recording is current, as the paths are needed after the stop has moved on.
    const Uuid id = *store->recordingTracker().currentID();
    auto& gate = translationPlatform->gate(Op::translate);
    gate.close();
    commit("Hello there.");
    // These are the first steps of stopAndFinish(), written out because the test has to halt
    // before the stop task ends.
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return findEvent("listen.stop.finalize.start").has_value(); }));
    ASSERT_TRUE(advanceUntil([&] { return findEvent("listen.stop.translationDrain.done").has_value(); }));
    ASSERT_EQ(findEvent("listen.stop.translationDrain.done")->fields["completed"], false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Runs one task at a time so that the loop halts right after the early save. Running to idle
    // could carry the stop past the gap this test needs. When nothing is ready, the short sleep
    // lets the worker threads get on.
    while (!findEvent("listen.stop.persist.done")) {
        if (!main.runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    EXPECT_EQ(fileText(catalog.paths().bilingualTranscriptURL(id)).find("[es-ES]"), std::string::npos);

    // A retry while the recording is compressed: the translation shows before the stop ends.
    gate.open();
    store->retryIncompleteTranslations();
    main.runUntilIdle();
    ASSERT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
    // Makes sure the translation landed during the stop; otherwise the test would only cover a
    // translation in an idle session.
    ASSERT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    // A wait of its own, since the file may be written only after the stop task is gone.
    EXPECT_TRUE(runUntil([&] {
        return fileText(catalog.paths().bilingualTranscriptURL(id)).find("[es-ES] Hello there.") != std::string::npos;
    }));
    EXPECT_EQ(fileText(catalog.paths().transcriptURL(id)), "Hello there.");
}

// An error shown as the current line looks like unfinished speech, which a clear or a stop could
// take for a sentence to commit. Both ways out are tried, and either must leave just the one real
// sentence in the segments, files, history and requests.
TEST_F(LiveTranscriptStoreTranslationTests, AnErrorLineIsShownButNeverCommittedSavedOrTranslated) {
    for (const bool clearFirst : {false, true}) {
        SCOPED_TRACE(clearFirst ? "cleared, then stopped" : "stopped");
        // Each pass gets a fresh store, so the counts below start from nothing.
        makeAgain();
        startListening();
        awaitCurrentRecording();
        feedAudio();
        const Uuid id = *store->recordingTracker().currentID();
        commit("Hello there.");
        store->showError("识别引擎出错");
        EXPECT_EQ(store->core().currentPartial.get().sourceText, "识别引擎出错");
        EXPECT_EQ(store->statusMessage.get(), "识别引擎出错");
        if (clearFirst) store->clearLive();
        stopAndFinish();
        EXPECT_EQ(fileText(catalog.paths().transcriptURL(id)), "Hello there.");
        EXPECT_EQ(fileText(catalog.paths().bilingualTranscriptURL(id)).find("识别引擎出错"), std::string::npos);
        EXPECT_EQ(store->core().committedSegments.get().size(), 1u);
        // The last text sent: the error line was shown after the commit, so it would stand here
        // had it been translated.
        EXPECT_EQ(translationPlatform->receivedTexts("en-US", "es-ES").back(), "Hello there.");
        EXPECT_EQ(store->liveHistoryText.get(), "Hello there.");
        // "Hello there." has 12 characters: five, a space, five and the full stop. A larger count
        // would mean that the error line had been added.
        EXPECT_EQ(Access::pipelinePerf(*store).liveHistoryTextCharacters, 12);
    }
}

// The flag is read from the published frame, not from the store, so the end of the task has to
// reach the display as well. A frame left over from the time the request was held would still say
// incomplete.
TEST_F(LiveTranscriptStoreTranslationTests, TheFrameNoLongerReportsIncompleteOnceTheQueueHasFinished) {
    listening();
    auto& gate = translationPlatform->gate(Op::translate);
    gate.close();
    commit("Hello there.");
    EXPECT_TRUE(display.frame.get().translationStatus.hasIncomplete);
    gate.open();
    main.runUntilIdle();
    ASSERT_FALSE(Access::translationRuntime(*store).hasCommittedTask());
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
    EXPECT_FALSE(display.frame.get().translationStatus.hasIncomplete);
}

// --- Language preparation and settings ---

TEST_F(LiveTranscriptStoreTranslationTests, SwitchingOffKeepsTheTranslationsAndANewTargetRetranslatesFromTheStart) {
    // Needed for the preview made below, whose removal on switching off is checked.
    settings->softTranslationEnabled = true;
    listening();
    commit("First sentence.");
    commit("Second sentence.");
    Access::pumpGhostTranslation(*store, boundary({"still speaking"}));
    main.runUntilIdle();
    ASSERT_FALSE(store->ghostTranslationText.get().empty());

    // Switching off keeps finished rows but drops the preview and resets the translation status;
    // the notice goes to the general status line instead.
    store->setTranslationBackend(std::string(TranslationSupport::disabledBackendName));
    EXPECT_EQ(translations(), (std::vector<std::string>{"[es-ES] First sentence.", "[es-ES] Second sentence."}));
    EXPECT_EQ(store->statusMessage.get(), "翻译已关闭。");
    EXPECT_EQ(store->ghostTranslationText.get(), "");
    EXPECT_EQ(store->subtitleTranslationStatusViewState(), SubtitleTranslationStatusViewState{});

    // The platform's log already holds both sentences from before. Only the texts after this count
    // belong to switching back on, and they must be the two sentences again, in order.
    const auto before = translationPlatform->receivedTexts("en-US", "es-ES").size();
    store->setTranslationBackend(std::string(TranslationSupport::apertiumBackendName));
    main.runUntilIdle();
    const auto received = translationPlatform->receivedTexts("en-US", "es-ES");
    EXPECT_EQ(std::vector<std::string>(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()),
              (std::vector<std::string>{"First sentence.", "Second sentence."}));

    auto& gate = translationPlatform->gate(Op::translate);
    // Holds the French requests, so the rows can be checked while they are emptied and not yet
    // filled.
    gate.close();
    store->setTranslationTarget("fr");
    EXPECT_EQ(translations(), (std::vector<std::string>{"", ""}));
    gate.open();
    main.runUntilIdle();
    EXPECT_EQ(translationPlatform->receivedTexts("en-US", "fr-FR"),
              (std::vector<std::string>{"First sentence.", "Second sentence."}));
    EXPECT_EQ(translations(), (std::vector<std::string>{"[fr-FR] First sentence.", "[fr-FR] Second sentence."}));
}

// After a stop the bilingual file is the lasting copy, so a target without a usable pair must not
// wipe it. "de" therefore leaves the Spanish in place and only reports the unsupported direction,
// while "es" can translate and so rewrites the file.
TEST_F(LiveTranscriptStoreTranslationTests, AnIdleTargetChangeKeepsTheBilingualSidecarUnlessItCanTranslate) {
    listening();
    awaitCurrentRecording();
    feedAudio();
    const Uuid id = *store->recordingTracker().currentID();
    commit("Hello there.");
    stopAndFinish();
    const fs::path bilingual = catalog.paths().bilingualTranscriptURL(id);
    ASSERT_NE(fileText(bilingual).find("[es-ES] Hello there."), std::string::npos);

    int updates = 0;
    Subscription watch = notifications.addObserver(std::string(recordingTranscriptDidUpdate),
                                                   [&](const std::any&) { ++updates; });
    store->setTranslationTarget("de");
    // The update marks that the change has been handled. Without this wait, the check that the
    // file is unchanged could pass before anything had happened.
    ASSERT_TRUE(runUntil([&] { return updates >= 1; }));
    EXPECT_NE(fileText(bilingual).find("[es-ES] Hello there."), std::string::npos);
    EXPECT_NE(store->translationStatusMessage.get().find("不支持的翻译方向"), std::string::npos);

    // A different answer than before; the usual "[es-ES] Hello there." is already in the file and
    // could not show that it was written anew.
    translationPlatform->editPair("en-US", "es-ES", [](FakeTranslationPlatform::PairScript& script) {
        script.translations.push_back(std::string("¡Hola!"));
    });
    store->setTranslationTarget("es");
    ASSERT_TRUE(runUntil([&] { return fileText(bilingual).find("¡Hola!") != std::string::npos; }));
    EXPECT_EQ(translations(), std::vector<std::string>{"¡Hola!"});
}

// Picking the target already in effect changes nothing visible, yet it has to turn a default into
// a stored choice. Skipping it as no change would let a pair installed later replace the target.
TEST_F(LiveTranscriptStoreTranslationTests, ChoosingTheTargetInEffectStoresItAgainstALaterInstalledPair) {
    // Only Spanish is installed: it is the default in effect, nothing stored.
    makeSettings();
    // The fixture's constructor assigns a target, so this test works on fresh settings and sets
    // only the backend.
    settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
    make();
    settings->installedTranslationTargetsFound({"es"});
    ASSERT_EQ(settings->translationTargetLanguage.get(), "es");
    ASSERT_FALSE(settings->translationTargetChosen());

    store->setTranslationTarget("es");
    EXPECT_TRUE(settings->translationTargetChosen());
    // Chinese installed later leaves the choice alone.
    settings->installedTranslationTargetsFound({"es", "zh-Hans"});
    EXPECT_EQ(settings->translationTargetLanguage.get(), "es");
}

// --- Preview translation ---

TEST_F(LiveTranscriptStoreTranslationTests, APreviewNeedsTwoWordsAndANewKey) {
    settings->softTranslationEnabled = true;
    listening();
    // One word is below the minimum, so no request may go out at all.
    Access::pumpGhostTranslation(*store, boundary({"Hello"}));
    main.runUntilIdle();
    EXPECT_EQ(store->ghostTranslationText.get(), "");
    EXPECT_EQ(translationPlatform->totalCalls(Op::translate), 0);

    // The leading sentence is previewed before the soft piece "we went", although both have two
    // words.
    Access::pumpGhostTranslation(*store, boundary({"we went"}, {"Hello there."}));
    main.runUntilIdle();
    EXPECT_EQ(store->ghostTranslationText.get(), "[es-ES] Hello there.");
    EXPECT_EQ(display.frame.get().ghostTranslationText, "[es-ES] Hello there.");
    // Case, punctuation and spacing do not count in the key: this and "Hello there." both come
    // down to the words hello and there. The call count therefore stays at 1.
    Access::pumpGhostTranslation(*store, boundary({"hello,   THERE"}));
    main.runUntilIdle();
    EXPECT_EQ(translationPlatform->totalCalls(Op::translate), 1);

    // The committed translation of the previewed text takes its place in the same turn.
    commit("Hello there.");
    EXPECT_EQ(store->ghostTranslationText.get(), "");
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
}

// The source is already English, so the candidate itself serves as the preview. The count of
// translators made shows that none is even built for it.
TEST_F(LiveTranscriptStoreTranslationTests, ASameLanguagePreviewShowsTheCandidateWithoutATranslator) {
    settings->softTranslationEnabled = true;
    settings->translationTargetLanguage = std::string("en");
    listening();
    Access::pumpGhostTranslation(*store, boundary({"good morning"}));
    main.runUntilIdle();
    EXPECT_EQ(store->ghostTranslationText.get(), "good morning");
    EXPECT_EQ(translatorsMade, 0);
}

// The first request is held at the gate when the longer candidate arrives. Opening the gate may
// let the old answer through too, but it must be dropped and not shown for a moment.
TEST_F(LiveTranscriptStoreTranslationTests, ASlowPreviewOvertakenByANewerCandidateNeverShows) {
    settings->softTranslationEnabled = true;
    listening();
    auto& gate = translationPlatform->gate(Op::translate);
    gate.close();
    Access::pumpGhostTranslation(*store, boundary({"the first words"}));
    main.runUntilIdle();
    Access::pumpGhostTranslation(*store, boundary({"the first words and more"}));
    main.runUntilIdle();
    std::vector<std::string> shown;
    // Subscribed before the gate opens, so even a text that is replaced at once would be recorded.
    Subscription watch = store->ghostTranslationText.subscribe([&](const std::string& text) { shown.push_back(text); });
    gate.open();
    main.runUntilIdle();
    EXPECT_EQ(shown, std::vector<std::string>{"[es-ES] the first words and more"});
}

// --- Toggle ---

TEST_F(LiveTranscriptStoreTranslationTests, TheToggleStartsStopsAndIsIgnoredWhileStopping) {
    // Translation is off, so its drain has no part in how the session moves between phases.
    settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
    make();
    const auto trigger = LiveSessionControlTrigger::toolbarPill();
    struct Step {
        const char* name;
        LiveSessionPhase phaseAfter;
        const char* event;
    };
    // The order matters, as each step starts from the phase the one before left behind. The name
    // is the phase before the toggle: idle goes to preparing, listening to stopping, and stopping
    // stays as it is.
    for (const Step& step : {Step{"idle", LiveSessionPhase::preparing, "listen.start.task"},
                             Step{"listening", LiveSessionPhase::stopping, "listen.stop.requested"},
                             Step{"stopping", LiveSessionPhase::stopping, "listen.toggle.ignoredWhileStopping"}}) {
        if (std::string(step.name) == "listening") {
            // Starting takes several turns of the executor. Between the second and third toggles
            // nothing is run, so the stop cannot end before the third arrives.
            ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
        }
        // Cleared on each pass, so an event found below comes from this toggle and not from an
        // earlier one.
        clearEvents();
        store->toggleListening(trigger);
        EXPECT_EQ(store->sessionPhase.get(), step.phaseAfter) << step.name;
        const auto found = findEvent(step.event);
        ASSERT_TRUE(found) << step.name;
        EXPECT_TRUE(found->important) << step.name;
        EXPECT_EQ(found->fields["trigger"], trigger.logFields()["trigger"]) << step.name;
    }
    // Only events since the last clear are left, so this shows that the ignored toggle did not ask
    // for a second stop.
    EXPECT_EQ(eventNames("listen.stop.requested").size(), 0u);
    // Lets the stop run out before the fixture is torn down.
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
}

}  // namespace
}  // namespace lumenvale
