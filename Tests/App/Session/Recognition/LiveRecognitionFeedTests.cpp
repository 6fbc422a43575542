/*
 * Drives a recognition feed through the pipeline's callbacks and checks what reaches the caption
 * engine, the published values and the session. Reports are queued to the main executor, so their
 * effects show only after main.runUntilIdle(). The wiring reads the fixture's fields at call time,
 * which lets a test change the phase or the listening flag between two events, and it notes
 * requests in one list so that their order can be compared. The last test needs no feed, as it
 * checks a static text formatter.
 */
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "App/Session/Recognition/LiveCaptionCoreFactory.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

// A feed over the real pipeline (fake sound server), the real caption engine and diagnostics recorder, with the
// session's side played by plain fields and a journal of what the feed asks of the other concerns.
class LiveRecognitionFeedTests : public LiveTranscriptStoreFixture {
protected:
    // The order is fixed: pipeline, diagnostics and core have to exist before the feed's
    // environment is filled, since it dereferences them. The feed is declared last among the
    // members, so it is also destroyed before the objects it was given.
    LiveRecognitionFeed& makeFeed() {
        makePipeline();
        diagnostics = std::make_unique<LiveDiagnosticsBridge>(
            std::make_unique<LiveSessionDiagnosticsCoordinator>(makeRecorder(), *settings));
        core = LiveCaptionCoreFactory::make(*settings, timers, clock);
        // Makes a callback without arguments that adds a fixed entry to the journal; wirings that
        // take arguments have lambdas of their own.
        const auto note = [this](std::string entry) { return [this, entry] { calls.push_back(entry); }; };
        feed = std::make_unique<LiveRecognitionFeed>(
            LiveRecognitionFeed::Environment{main, clock, *settings, *permissions, pipeline, *core, perf,
                                             *diagnostics},
            LiveRecognitionFeed::Outputs{cleared, historyText, boundary, visible},
            LiveRecognitionFeed::Wiring{
                .isListening = [this] { return listening; },
                .phase = [this] { return phase; },
                .selectedSource = [] { return AudioSource::systemAudio(); },
                .statusMessage = [this] { return status; },
                .isFailureShown = [] { return false; },
                .forgetFailure = note("forgetFailure"),
                .setStatus = [this](std::string text) { status = std::move(text); },
                .hideTranslation = note("hideTranslation"),
                .refreshDisplay = [this](std::string_view reason) { calls.push_back("display " + std::string(reason)); },
                .committed = note("committed"),
                .boundaryDecided = [this](const BoundaryObservation&) { calls.push_back("boundary"); },
                .withdrawPreview = note("withdrawPreview"),
                .heard = note("heard"),
                .level = [this](double) { calls.push_back("level"); },
                .refreshProbe = note("probe"),
                .recordingStarted = [this](const RecordingMetadata&) { calls.push_back("recordingStarted"); },
                .recordingDiscarded = [this](const Uuid&) { calls.push_back("recordingDiscarded"); },
                .failed = [this](const std::string& message) { calls.push_back("failed " + message); },
            });
        return *feed;
    }

    // As the pipeline reports it: from the recogniser's thread, hopping to the main executor.
    void report(const ASREvent& event) {
        pipeline->onASREvent(event);
        main.runUntilIdle();
    }
    ASREvent final(std::string text) {
        return ASREvent::final(std::move(text), clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence);
    }

    // The feed's outputs, passed in when it is made; tests read the last published value from
    // them.
    Published<std::unordered_set<Uuid>, LiveRecognitionFeed> cleared;
    Published<std::string, LiveRecognitionFeed> historyText;
    Published<std::string, LiveRecognitionFeed> boundary{"—"};
    Published<bool, LiveRecognitionFeed> visible{false};
    // What the feed asks the session for through the wiring. Idle and not listening is the state
    // between sessions, in which events are not taken.
    bool listening = false;
    LiveSessionPhase phase = LiveSessionPhase::idle;
    std::string status;
    // One journal for all callbacks, so that "a before b" can be checked across different
    // concerns.
    std::vector<std::string> calls;
    LiveCaptionPerfCounters perf;
    std::unique_ptr<LiveDiagnosticsBridge> diagnostics;
    std::unique_ptr<CaptionCore> core;
    std::unique_ptr<LiveRecognitionFeed> feed;
};

TEST_F(LiveRecognitionFeedTests, AFinalGoesThroughTheEngineToTranslationThenTheDisplayOnlyWhileTheSessionTakesIt) {
    makeFeed();
    // Between sessions: counted, nothing else.
    report(ASREvent::partial("hello there", 1, clock.wallNow()));
    report(final("hello there."));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(core->committedSegments.get().empty());
    EXPECT_EQ(perf.asrEventCount, 2);

    // A draining stop takes finals only.
    phase = LiveSessionPhase::stopping;
    report(ASREvent::partial("hello there", 2, clock.wallNow()));
    EXPECT_TRUE(calls.empty());
    report(final("hello there."));
    ASSERT_EQ(core->committedSegments.get().size(), 1u);
    EXPECT_EQ(historyText.get(), "hello there.");
    EXPECT_TRUE(visible.get());
    // One way through: heard, the engine's commit kicks translation, then the event's frame, then the probe.
    const auto at = [this](const std::string& entry) {
        // Position of the first such entry. One that never came gives calls.size(), so a missing
        // "committed" cannot pass as earlier than the frame.
        return std::find(calls.begin(), calls.end(), entry) - calls.begin();
    };
    ASSERT_EQ(calls.front(), "heard");
    EXPECT_LT(at("committed"), at("display asr.final"));
    EXPECT_EQ(calls.back(), "probe");
    // Two finals are counted though one segment was committed: the final sent between sessions
    // counts as well.
    EXPECT_EQ(perf.asrFinalCount, 2);

    calls.clear();
    // The phase is left at stopping, so it is the listening flag that lets this partial through.
    listening = true;
    report(ASREvent::partial("and more", 3, clock.wallNow()));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "display asr.partial"), calls.end());
}

TEST_F(LiveRecognitionFeedTests, ThePipelinesReportsReachTheirConcernsAndDieWithTheFeed) {
    makeFeed();
    pipeline->onFailure("声音服务器已断开");
    pipeline->onRecordingDiscarded(RecordingMetadata{});
    pipeline->onError("识别器出错");
    main.runUntilIdle();
    // The reports run in the order they were made. The error alone gives two entries, hiding the
    // translation and then refreshing the display, and its text becomes the status as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"failed 声音服务器已断开", "recordingDiscarded", "hideTranslation",
                                               "display error.presentation"}));
    EXPECT_EQ(status, "识别器出错");
    // The error line is shown, never part of the transcript.
    EXPECT_EQ(core->currentPartial.get().sourceText, "识别器出错");
    EXPECT_TRUE(feed->transcriptPartial().sourceText.empty());

    calls.clear();
    // With listening on, the final below would be taken if the feed were still there. The feed is
    // destroyed before the main queue is drained, so running the queue afterwards must reach
    // neither it nor the journal.
    listening = true;
    pipeline->onFailure("again");
    pipeline->onASREvent(final("too late."));
    pipeline->onLevel(0.5);
    feed.reset();
    main.runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LiveRecognitionFeedTests, TheBoundarySummaryCountsPiecesAndCutsALongSample) {
    BoundaryObservation empty;
    // Without pieces the quoted sample is left out together with its separator, and a missing
    // reason shows as a dash.
    EXPECT_EQ(LiveRecognitionFeed::boundarySummary(empty), "partial · soft 0 · hard 0 · lead 0 · reason -");

    const std::string long100(100, 'a');
    const std::string exact72(72, 'b');
    BoundaryObservation cut;
    cut.phase = BoundaryObservation::Phase::final;
    cut.decision.softPieces = {"soft piece"};
    // Both hard pieces are counted, and the sample comes from the second. Its spaces and line
    // break are trimmed first, then the 100 letters are cut to 72 and three dots are added.
    cut.decision.hardPieces = {"x", "  " + long100 + "\n"};
    cut.decision.reasons = {BoundaryReason::maxWords(12)};
    const auto summary = LiveRecognitionFeed::boundarySummary(cut);
    EXPECT_EQ(summary, "final · soft 1 · hard 2 · lead 0 · " + cut.decision.reasons[0].diagnosticValue() + " · “" +
                           std::string(72, 'a') + "...”");

    BoundaryObservation whole;
    // Exactly 72 characters still fit, so the sample stays whole and gets no dots. The leading
    // piece is shown here, not the tail.
    whole.decision.leading = {exact72};
    whole.decision.tail = "tail";
    EXPECT_EQ(LiveRecognitionFeed::boundarySummary(whole),
              "partial · soft 0 · hard 0 · lead 1 · reason - · “" + exact72 + "”");

    // Characters, not bytes: a cut never splits one.
    BoundaryObservation wide;
    std::string chinese;
    for (int i = 0; i < 80; ++i) chinese += "字";
    // With nothing but a tail, the tail is the sample. Its 80 characters take three bytes each in
    // UTF-8, 240 in all, and the cut has to keep 72 characters, which are 216 bytes.
    wide.decision.tail = chinese;
    std::string expected;
    for (int i = 0; i < 72; ++i) expected += "字";
    EXPECT_NE(LiveRecognitionFeed::boundarySummary(wide).find("“" + expected + "...”"), std::string::npos);
}

}  // namespace
}  // namespace lumenvale
