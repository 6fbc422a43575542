/*
 * Drives a live transcript store through changes of audio source and recognition option, both
 * between sessions and while it listens. A change shows in two stages: what the call alters at
 * once, and what follows when the test runs the main executor. Journal events give the order of
 * stops and starts, while the store's values and the display frame give what the user would see. A
 * source change stops the session and starts another; an option change keeps the session and
 * replaces the recogniser inside it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "App/AppState/LiveTranscriptStore.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Tests/App/AppState/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;

class LiveTranscriptStoreSwitchingTests : public LiveTranscriptStoreFixture {
protected:
    // Needs a store from make() or makeAgain(). The final result is handed straight to the newest
    // transcriber and reaches the committed segments once the main executor has run. A failed
    // ASSERT here leaves only this helper, so the calling test would carry on.
    void listeningWithCaptions() {
        startListening();
        transcribers.back()->onEvent(ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(),
                                                     EndpointReason::silence));
        main.runUntilIdle();
        ASSERT_EQ(store->core().committedSegments.get().size(), 1u);
    }
    // Takes the first catalogue entry that differs from the stored choice, since choosing the same
    // one again does nothing. The result therefore depends on the setting at the time of the call.
    std::string otherOptionID() {
        for (const auto& option : ModelCatalog::recognitionOptions()) {
            if (option.id != settings->selectedRecognitionOptionID.get()) return option.id;
        }
        return "unknown";
    }
    std::string lastDebugEvent() {
        const auto& events = store->core().debugEvents.get();
        return events.empty() ? std::string() : events.back().kind + " " + events.back().text;
    }
};

TEST_F(LiveTranscriptStoreSwitchingTests, ASourceSwitchWhileListeningStopsThenStartsWithTheNewSource) {
    make();
    listeningWithCaptions();
    // Cleared so that the event counts below cover the switch alone and not the start made by the
    // helper.
    clearEvents();
    store->selectSource(AudioSource::systemAudio());  // already selected
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::listening);

    const auto microphone = AudioSource::microphone();
    store->selectSource(microphone);
    EXPECT_EQ(store->selectedSource.get(), microphone);
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::stopping);
    // While stopping only the selection changes.
    store->selectSource(AudioSource::microphone(42));
    // Going back to the first microphone while the stop is running means the restart must use the
    // selection as it stands when the stop ends.
    store->selectSource(microphone);
    // Both conditions are needed: the start event shows that the restart happened, and the absence
    // of a stop task shows that the old session is completely wound up.
    ASSERT_TRUE(runUntil([&] { return findEvent("listen.start.task").has_value() && !store->hasStopTask(); }));

    // The four selections lead to a single stop and a single start: the first repeats the current
    // source, and the last two fall within the stop that is already running.
    EXPECT_EQ(eventNames("listen.stop.requested").size(), 1u);
    EXPECT_EQ(findEvent("listen.stop.requested")->fields["trigger"], "settings.audioSource.switch");
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["pendingStartAfterStop"], true);
    EXPECT_EQ(eventNames("listen.start.task").size(), 1u);
    const auto start = findEvent("listen.start.task");
    EXPECT_EQ(start->fields["trigger"], "session.pendingRestart");
    EXPECT_EQ(start->fields["source"], microphone.logName());
    // The start has used up the pending request, so none is left over for a later stop.
    EXPECT_EQ(store->idleMemorySentinelSnapshot().at("pendingStartAfterStop"), DiagnosticsFieldValue(false));
}

TEST_F(LiveTranscriptStoreSwitchingTests, AnOptionChosenBetweenSessionsIsOnlyStored) {
    make();
    const auto before = store->core().debugEvents.get().size();
    store->selectRecognitionOption(settings->selectedRecognitionOptionID.get());
    EXPECT_EQ(store->core().debugEvents.get().size(), before);

    // An id the catalogue doesn't know is stored as it is. The debug line then shows the id, where
    // a known option shows its title.
    store->selectRecognitionOption("no-such-option");
    EXPECT_EQ(settings->selectedRecognitionOptionID.get(), "no-such-option");
    EXPECT_EQ(lastDebugEvent(), "⇄ 切换引擎 → no-such-option");
    const auto option = otherOptionID();
    store->selectRecognitionOption(option);
    EXPECT_EQ(lastDebugEvent(), "⇄ 切换引擎 → " + ModelCatalog::recognitionOption(option)->title);
    // No session is running, so the choice reaches the settings and the debug list but puts
    // nothing in the journal.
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
        // Declared before the subscription whose callback writes to it, so it is destroyed after
        // that subscription.
        std::vector<std::string> statuses;
        const auto frames = display.frame.subscribe(
            [&](const LiveCaptionDisplayFrame& frame) { statuses.push_back(frame.statusMessage); });
        // A relative count, so transcribers made earlier don't matter. A failed swap also adds
        // one, because the recogniser is created before its start reports the error.
        const auto recognisers = transcribers.size();
        if (c.fails) nextStartError = std::make_exception_ptr(std::runtime_error("模型不可用"));
        store->selectRecognitionOption(otherOptionID());
        // Emptied at once, and off the screen with the status line.
        EXPECT_TRUE(store->core().committedSegments.get().empty());
        EXPECT_EQ(store->liveHistoryText.get(), "");
        EXPECT_EQ(display.frame.get().statusMessage, "正在切换识别模型…");
        EXPECT_TRUE(display.frame.get().sourceTextTail.empty());

        main.runUntilIdle();
        // Holds for both cases: a recogniser that can't start leaves the session listening and
        // shows its error as the status.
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

// Covers a stop that overtakes a swap: the new recogniser's start is still waiting when the
// session ends, and its late success must not bring a diagnostics run back.
TEST_F(LiveTranscriptStoreSwitchingTests, ASwapEndingAfterTheStopOpensNoRun) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    make();
    listeningWithCaptions();
    auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
    // Queued before the option changes, so that the swap picks up this transcriber and its start
    // waits at the gate until the test answers.
    heldStarts.push_back(held);
    store->selectRecognitionOption(otherOptionID());
    ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
    // The run was finished with the captions before they were emptied.
    EXPECT_FALSE(Access::recorder(*store).runDir());
    ASSERT_TRUE(Access::recorder(*store).lastFinishedRunDir());
    EXPECT_EQ(TemporaryFolder::readAll(*Access::recorder(*store).lastFinishedRunDir() / "transcript.txt"),
              "Hello there.");

    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    // Answered after the stop on purpose. With the order reversed, the swap could finish in a live
    // session and the late path would go untested.
    held->gate.answer(true);
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    EXPECT_FALSE(Access::recorder(*store).runDir());
    EXPECT_EQ(store->statusMessage.get(), LiveCaptionUserMessages::idleTitle());
}

}  // namespace
}  // namespace lumenvale
