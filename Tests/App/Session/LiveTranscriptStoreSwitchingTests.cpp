/*
 * Drives a live caption session through changes of audio source and recognition option, then
 * checks the phase, the reported events, the display and the files the session leaves. The store
 * comes from the shared fixture, where work posted to the main executor waits until a test pumps
 * it. A test can therefore look at the state straight after a call and again once the queued work
 * has run. Source changes are followed mainly through runtime events, option changes through debug
 * events, display frames and saved transcripts.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;

class LiveTranscriptStoreSwitchingTests : public LiveTranscriptStoreFixture {
protected:
    // Brings the session to listening with exactly one committed segment, spoken over the last
    // second of virtual time. A failed ASSERT here returns only from this helper, so the calling
    // test still goes on.
    void listeningWithCaptions() {
        startListening();
        transcribers.back()->onEvent(ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(),
                                                     EndpointReason::silence));
        main.runUntilIdle();
        ASSERT_EQ(store->core().committedSegments.get().size(), 1u);
    }
    // Picks the first catalog option that differs from the stored one, so that choosing it is a
    // real change. A caller that looks the result up in the catalog relies on a second option
    // being there.
    std::string otherOptionID() {
        for (const auto& option : ModelCatalog::recognitionOptions()) {
            if (option.id != settings->selectedRecognitionOptionID.get()) return option.id;
        }
        return "unknown";
    }
    // Joins kind and text with one space, and gives an empty string when no debug event has been
    // recorded yet.
    std::string lastDebugEvent() {
        const auto& events = store->core().debugEvents.get();
        return events.empty() ? std::string() : events.back().kind + " " + events.back().text;
    }
};

TEST_F(LiveTranscriptStoreSwitchingTests, ASourceSwitchWhileListeningStopsThenStartsWithTheNewSource) {
    make();
    listeningWithCaptions();
    // The first start reported to the same sink, so without this the counts below would cover more
    // than the switch.
    clearEvents();
    store->selectSource(AudioSource::systemAudio());  // already selected
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::listening);

    const auto microphone = AudioSource::microphone();
    store->selectSource(microphone);
    EXPECT_EQ(store->selectedSource.get(), microphone);
    // The executor has not run since the selection, so the stop request takes effect inside
    // selectSource itself.
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    // While stopping only the selection changes.
    store->selectSource(AudioSource::microphone(42));
    // Going to device 42 and back must add no further stop or start; the counts below expect
    // exactly one of each.
    store->selectSource(microphone);
    ASSERT_TRUE(runUntil([&] { return findEvent("listen.start.task").has_value() && !store->hasStopTask(); }));

    EXPECT_EQ(eventNames("listen.stop.requested").size(), 1u);
    EXPECT_EQ(findEvent("listen.stop.requested")->fields["trigger"], "settings.audioSource.switch");
    // The waiting start is already known when the stop finishes. The snapshot at the end reads
    // false, because the restart has used it up by then.
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["pendingStartAfterStop"], true);
    EXPECT_EQ(eventNames("listen.start.task").size(), 1u);
    const auto start = findEvent("listen.start.task");
    EXPECT_EQ(start->fields["trigger"], "session.pendingRestart");
    EXPECT_EQ(start->fields["source"], microphone.logName());
    EXPECT_EQ(Access::idleMemorySentinelSnapshot(*store).at("pendingStartAfterStop"), DiagnosticsFieldValue(false));
}

// With no session running, a choice reaches the settings and the debug events only. The empty
// journal at the end shows that no recogniser was called.
TEST_F(LiveTranscriptStoreSwitchingTests, AnOptionChosenBetweenSessionsIsOnlyStored) {
    make();
    const auto before = store->core().debugEvents.get().size();
    store->selectRecognitionOption(settings->selectedRecognitionOptionID.get());
    EXPECT_EQ(store->core().debugEvents.get().size(), before);

    // An id the catalog does not know is stored as given and shown raw in the debug event, while a
    // known one is shown by its title.
    store->selectRecognitionOption("no-such-option");
    EXPECT_EQ(settings->selectedRecognitionOptionID.get(), "no-such-option");
    EXPECT_EQ(lastDebugEvent(), "⇄ 切换引擎 → no-such-option");
    const auto option = otherOptionID();
    store->selectRecognitionOption(option);
    EXPECT_EQ(lastDebugEvent(), "⇄ 切换引擎 → " + ModelCatalog::recognitionOption(option)->title);
    EXPECT_TRUE(journal->snapshot().empty());
}

TEST_F(LiveTranscriptStoreSwitchingTests, AnOptionChosenWhileListeningSwapsTheRecogniserAndStartsAfresh) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const auto& c : {Case{"swap succeeds", false}, Case{"swap fails", true}}) {
        SCOPED_TRACE(c.name);
        makeAgain();
        listeningWithCaptions();
        std::vector<std::string> statuses;
        // Declared after statuses, which its callback writes to, so it goes out of scope first.
        const auto frames = display.frame.subscribe(
            [&](const LiveCaptionDisplayFrame& frame) { statuses.push_back(frame.statusMessage); });
        const auto recognisers = transcribers.size();
        // Set only now that the session listens, so the recogniser made for the swap takes the
        // error and not the one that opened the session.
        if (c.fails) nextStartError = std::make_exception_ptr(std::runtime_error("模型不可用"));
        store->selectRecognitionOption(otherOptionID());
        // Off the screen at once, with the status line.
        EXPECT_TRUE(store->visibleSourceSegments().empty());
        EXPECT_EQ(store->liveHistoryText.get(), "");
        EXPECT_EQ(display.frame.get().statusMessage, "正在切换识别模型…");
        EXPECT_TRUE(display.frame.get().sourceTextTail.empty());

        main.runUntilIdle();
        // A failed swap does not end the session: the phase stays at listening and the error text
        // takes the status line. The recogniser count grows in both cases, because the fixture
        // lists a fake before it is started.
        EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::listening);
        EXPECT_EQ(transcribers.size(), recognisers + 1);
        if (c.fails) {
            EXPECT_EQ(store->statusMessage.get(), "模型不可用");
            EXPECT_EQ(display.frame.get().statusMessage, "模型不可用");
        } else {
            EXPECT_EQ(store->statusMessage.get(), "");
            EXPECT_EQ(statuses.back(), "");
        }
    }
}

TEST_F(LiveTranscriptStoreSwitchingTests, ASwapEmptiesTheScreenButTheRecordingKeepsWhatCameBefore) {
    settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
    settings->translationTargetLanguage = std::string("es");
    translationPlatform->setPair("en-US", "es-ES", {.status = LanguageAvailability::Status::installed, .ready = true});
    make();
    startListening();
    awaitCurrentRecording();
    feedAudio();
    // Copied while the recording is current, since the files are looked up by this id after the
    // stop.
    const Uuid id = *store->recordingTracker().currentID();
    // If the recording began at T, the first phrase now runs from T+1 to T+2.
    timers.advance(2);  // the words fall inside the recording
    // Looks up the newest recogniser at each call, so after the swap the words come from the new
    // one.
    const auto say = [&](const std::string& text, std::vector<ASRWordTiming> words) {
        const double now = clock.wallNow();
        transcribers.back()->onEvent(ASREvent::final(text, now - 1, now, EndpointReason::silence, std::move(words)));
        main.runUntilIdle();
    };
    say("Hello there.", {{"Hello", clock.wallNow() - 1, clock.wallNow() - 0.6}, {"there.", clock.wallNow() - 0.5, clock.wallNow()}});
    store->selectRecognitionOption(otherOptionID());
    main.runUntilIdle();
    EXPECT_TRUE(display.frame.get().sourceTextTail.empty());
    // Moves the second phrase to T+3 through T+4, clear of the first one.
    timers.advance(2);
    say("Good morning.", {{"Good", clock.wallNow() - 1, clock.wallNow() - 0.6}, {"morning.", clock.wallNow() - 0.5, clock.wallNow()}});
    ASSERT_EQ(display.frame.get().sourceTextTail.size(), 1u);
    EXPECT_EQ(display.frame.get().sourceTextTail.front().sourceText, "Good morning.");

    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(id)), "Hello there.\nGood morning.");
    const std::string bilingual = TemporaryFolder::readAll(catalog.paths().bilingualTranscriptURL(id));
    const auto first = bilingual.find("[es-ES] Hello there.");
    ASSERT_NE(first, std::string::npos) << bilingual;
    // Searching from the first match also checks that the two lines stand in spoken order.
    EXPECT_NE(bilingual.find("[es-ES] Good morning.", first), std::string::npos) << bilingual;
    const auto timeline =
        HistoryWordTimeline::fromJSONText(TemporaryFolder::readAll(catalog.paths().wordTimelineURL(id)));
    ASSERT_TRUE(timeline);
    std::vector<std::string> words;
    for (const auto& word : timeline->words) words.push_back(word.w);
    EXPECT_EQ(words, (std::vector<std::string>{"Hello", "there.", "Good", "morning."}));
}

TEST_F(LiveTranscriptStoreSwitchingTests, ASwapEndingAfterTheStopOpensNoRun) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    make();
    listeningWithCaptions();
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    // Queued after the session is listening, so the swap receives it and then waits in its start
    // until the gate is answered.
    heldStarts.push_back(held);
    store->selectRecognitionOption(otherOptionID());
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    // The run was finished with the captions before they were emptied.
    EXPECT_FALSE(Access::recorder(*store).runDir());
    ASSERT_TRUE(Access::recorder(*store).lastFinishedRunDir());
    EXPECT_EQ(TemporaryFolder::readAll(*Access::recorder(*store).lastFinishedRunDir() / "transcript.txt"),
              "Hello there.");

    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    // The start succeeds only after the stop was requested. It must neither open a new run nor
    // replace the idle status line.
    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_FALSE(Access::recorder(*store).runDir());
    EXPECT_EQ(store->statusMessage.get(), LiveCaptionUserMessages::idleTitle());
}

}  // namespace
}  // namespace lumenvale
