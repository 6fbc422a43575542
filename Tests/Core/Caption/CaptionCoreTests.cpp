/*
 * Feeds hand-made recogniser results to the caption engine on virtual time and checks what it
 * shows, commits and reports. A partial waits for a flush, which splits its text into leading
 * sentences, soft captions and a live tail; finals, freezes and sealing move text into the
 * committed list. The fixture hands the core closures over its settings and clock, so a test can
 * change config on a running core. Callbacks are recorded in one trace, which tests clear just
 * before the step whose order they check.
 */
#include "Core/Caption/CaptionCore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

using Strings = std::vector<std::string>;
using SoftPhase = SoftCaptionObservation::Phase;

// Near 1.7e9 seconds neighbouring doubles lie about 2.4e-7 apart, so sums of wall times are not
// exact. The tolerance sits just above that step.
constexpr double tolerance = 1e-6;

// A template because it is used both on plain vectors and on the core's own list type.
template <class Segments>
Strings texts(const Segments& segments) {
    Strings result;
    for (const CaptionSegment& segment : segments) result.push_back(segment.sourceText);
    return result;
}

std::vector<Uuid> ids(const std::vector<CaptionSegment>& segments) {
    std::vector<Uuid> result;
    for (const CaptionSegment& segment : segments) result.push_back(segment.id);
    return result;
}

// There is no default label, so a compiler can warn when an activity is added; the return after
// the switch covers values outside the enum.
const char* name(CaptionCore::Activity activity) {
    switch (activity) {
        case CaptionCore::Activity::partialDeduped:
            return "partialDeduped";
        case CaptionCore::Activity::partialApplied:
            return "partialApplied";
        case CaptionCore::Activity::finalApplied:
            return "finalApplied";
    }
    return "?";
}

// A core on virtual time that cuts and freezes by itself (as the replay does), with every callback written into
// one ordered trace. Times in the tests are seconds after the session's start.
class CaptionCoreTest : public ::testing::Test {
protected:
    static constexpr double start = 1'700'000'000.0;

    CaptionCoreTest() { makeCore(); }

    // Replaces the core but not the clock, the timers or the recorded callbacks. Tests that loop
    // over several cores therefore go on from elapsed() and do not start again at zero.
    void makeCore() {
        core = std::make_unique<CaptionCore>([this] { return config; }, [this] { return caps; },
                                             [this] { return clock.wallNow(); }, CaptionCore::scheduler(timers));
        core->onCommit = [this](const std::vector<CaptionSegment>& segments) {
            std::string line = "commit:";
            for (const CaptionSegment& segment : segments) line += "[" + segment.sourceText + "]";
            trace.push_back(line);
            commits.push_back(segments);
        };
        core->onActivity = [this](CaptionCore::Activity activity) {
            trace.push_back(std::string("activity:") + name(activity));
        };
        core->onBoundaryDecision = [this](const BoundaryObservation& observation) {
            trace.push_back(std::string("boundary:") + std::string(toString(observation.phase)));
            boundaries.push_back(observation);
        };
        core->onSoftCaptionChange = [this](const SoftCaptionObservation& observation) {
            // The reason is part of the entry, so an observation without one ends in a bare colon,
            // as in "soft:partial:".
            trace.push_back("soft:" + std::string(toString(observation.phase)) + ":" +
                            observation.resetReason.value_or(""));
            softs.push_back(observation);
        };
        core->onCorrection = [this](const CorrectionObservation& observation) {
            trace.push_back("correction");
            corrections.push_back(observation);
        };
    }

    double elapsed() const { return clock.wallNow() - start; }
    // Runs virtual time (and due flushes) up to `t` seconds after the start.
    void at(double t) {
        // A time that has already been reached leaves the clock alone, so several events can share
        // one moment.
        if (t > elapsed()) timers.advance(t - elapsed());
    }
    void partial(double t, const std::string& text, int revision = 1) {
        at(t);
        core->ingest(ASREvent::partial(text, revision, clock.wallNow()));
    }
    void final(double t, const std::string& text, std::optional<std::vector<ASRWordTiming>> words = std::nullopt) {
        at(t);
        // The utterance is taken to have started one second before the final arrives.
        core->ingest(ASREvent::final(text, clock.wallNow() - 1, clock.wallNow(), EndpointReason::engineFinal,
                                     std::move(words)));
    }
    // A committed segment with the given kind and commit time (on the core's clock), as a caller could set.
    static CaptionSegment committed(const std::string& text, FreezeKind kind, std::optional<double> committedAt) {
        CaptionSegment segment;
        segment.sourceText = text;
        segment.state = CaptionSegmentState::final;
        segment.freezeKind = kind;
        segment.committedAt = committedAt;
        return segment;
    }
    // The committed texts after the first `skip`.
    Strings committedTextsAfter(std::size_t skip) const {
        const Strings all = texts(core->committedSegments.get());
        // Clamping skip to the size gives an empty list when fewer segments were committed, where
        // an unclamped iterator would run past the end.
        return Strings(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
    }
    // Live leading sentences are in the final state although they are not committed; they carry no
    // freeze kind or commit time.
    static CaptionSegment liveSentence(const std::string& text) {
        CaptionSegment segment;
        segment.sourceText = text;
        segment.state = CaptionSegmentState::final;
        return segment;
    }

    VirtualClock clock{start};
    ManualTimerService timers{clock};
    CaptionCore::Config config{true, true, false};
    EngineCapabilities caps{true, false, false, true, false, std::nullopt};
    // Declared after the clock, timers and settings it refers to, so it is destroyed before them.
    std::unique_ptr<CaptionCore> core;

    Strings trace;
    std::vector<std::vector<CaptionSegment>> commits;
    std::vector<BoundaryObservation> boundaries;
    std::vector<SoftCaptionObservation> softs;
    std::vector<CorrectionObservation> corrections;
};

// MARK: Ingestion and the flush schedule

TEST_F(CaptionCoreTest, PartialsWithinTheIntervalFlushOnceWithTheNewestText) {
    partial(0.0, "one");
    EXPECT_EQ(core->currentPartial.get().sourceText, "one");  // the first partial flushes at once

    // These three fall within the interval after the first flush. Each replaces the waiting text,
    // and they share one timer.
    partial(0.01, "one two");
    partial(0.02, "one two three");
    partial(0.03, "one two three four");
    EXPECT_EQ(core->currentPartial.get().sourceText, "one");
    EXPECT_EQ(timers.pendingCount(), 1u);

    // The deadline counts from the last flush at 0.0, not from the partial at 0.01, which would
    // give 0.07. A steady stream of partials therefore cannot postpone the display for ever.
    EXPECT_NEAR(timers.nextDeadline().value() - 1000.0, 0.06, tolerance);  // monotonic time started at 1000
    at(0.0599);
    EXPECT_EQ(core->currentPartial.get().sourceText, "one");
    at(0.0601);
    EXPECT_EQ(core->currentPartial.get().sourceText, "one two three four");
    // Four partials lead to two flushes, and only flushes are reported.
    EXPECT_EQ(trace, (Strings{"activity:partialApplied", "activity:partialApplied"}));
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(CaptionCoreTest, BlankPartialWithdrawsTheShownWordsAndABlankFinalChangesNothing) {
    partial(0.0, " \n\t ");  // nothing shown: nothing to withdraw
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_TRUE(trace.empty());

    // Words the recogniser later found to be music: the blank partial takes them and their sentences off the
    // screen, and nothing of them is committed.
    partial(0.1, "All right. And");
    // "All right." has to be on the screen as a leading sentence, or the blank partial would have
    // nothing to withdraw.
    ASSERT_FALSE(core->liveLeadingSentences.get().empty());
    // This comes 0.01 s after a flush, so the blank waits like other partials and takes effect by
    // 0.2.
    partial(0.11, " ");
    at(0.2);
    EXPECT_EQ(core->currentPartial.get().sourceText, "");
    EXPECT_TRUE(core->liveLeadingSentences.get().empty());
    EXPECT_TRUE(core->softCaptionSegments.get().empty());
    EXPECT_TRUE(core->committedSegments.get().empty());
    EXPECT_EQ(core->lockCount.get(), 0);

    // A blank that replaces a waiting partial within the interval wins too; a blank final changes nothing.
    partial(0.3, "one");
    partial(0.31, "one two");
    partial(0.32, "");
    at(0.4);
    EXPECT_EQ(core->currentPartial.get().sourceText, "");
    partial(0.5, "two");
    final(0.6, "  \n");
    at(0.7);
    EXPECT_EQ(core->currentPartial.get().sourceText, "two");
    EXPECT_EQ(core->finalCount.get(), 0);
}

TEST_F(CaptionCoreTest, FinalWhileAFlushWaitsClearsThePendingPartial) {
    partial(0.0, "hello");
    // Too soon after the first flush, so this text is left waiting when the final arrives.
    partial(0.01, "hello world");
    final(0.02, "Hello world.");
    EXPECT_EQ(texts(core->committedSegments.get()), Strings{"Hello world."});
    // The emptied tail is kept whole, id and times included, so that the late flush can be shown
    // to leave it untouched.
    const CaptionSegment afterFinal = core->currentPartial.get();
    trace.clear();

    at(0.1);  // the waiting flush runs and finds nothing
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(core->currentPartial.get(), afterFinal);

    partial(0.2, "next");  // flushed at once: the empty flush did not move the last flush time
    EXPECT_EQ(core->currentPartial.get().sourceText, "next");
}

TEST_F(CaptionCoreTest, DelayedFlushAfterTeardownDoesNothing) {
    partial(0.0, "one");
    partial(0.01, "one two");
    // The timer must still be waiting when the core goes away, or the next lines would test
    // nothing.
    ASSERT_EQ(timers.pendingCount(), 1u);
    // Destroying the core does not remove its timer: advance still counts one as fired. The
    // callback itself has to notice that the core is gone.
    core.reset();
    EXPECT_EQ(timers.advance(1.0), 1u);  // fires into a destroyed core; the sanitizer would catch a touch
    EXPECT_EQ(trace, Strings{"activity:partialApplied"});
}

TEST_F(CaptionCoreTest, WallClockGoingBackDelaysTheFlushByTheIntervalOnly) {
    partial(0.0, "one");
    clock.setWallNow(start - 3600);  // the user set the clock back an hour
    partial(0.0, "one two");
    EXPECT_NEAR(timers.nextDeadline().value() - clock.monotonicNow(), CaptionCore::partialMinInterval, tolerance);
    timers.advance(CaptionCore::partialMinInterval);
    EXPECT_EQ(core->currentPartial.get().sourceText, "one two");
}

// MARK: Final results

TEST_F(CaptionCoreTest, FinalCommitsItsSentencesAndEmptiesTheLiveStateInOrder) {
    // Without freezing, "Good morning." stays live, so the final commits both sentences in one go.
    config.freeze = false;
    partial(0.0, "Good morning. How are");
    EXPECT_EQ(texts(core->liveLeadingSentences.get()), Strings{"Good morning."});
    trace.clear();

    final(1.0, " Good morning. How are you? ");
    // The correction comes first, while the shown words are still there to compare with the final.
    // The live state is emptied after the commit, and the activity closes the sequence.
    EXPECT_EQ(trace, (Strings{"correction", "boundary:final", "commit:[Good morning.][How are you?]",
                              "soft:engineFinal:engineFinal", "activity:finalApplied"}));
    ASSERT_EQ(core->committedSegments.get().size(), 2u);
    const CaptionSegment& first = core->committedSegments.get()[0];
    const CaptionSegment& second = core->committedSegments.get()[1];
    EXPECT_EQ(first.freezeKind, FreezeKind::engine);
    EXPECT_EQ(first.state, CaptionSegmentState::final);
    EXPECT_NEAR(first.startedAt, start, tolerance);
    EXPECT_NEAR(first.endedAt.value(), start + 1.0, tolerance);
    EXPECT_NEAR(first.committedAt.value(), start + 1.0, tolerance);
    // Each committed sentence takes the next revision, also within one commit.
    EXPECT_EQ(second.revision, first.revision + 1);
    EXPECT_EQ(core->finalCount.get(), 2);
    EXPECT_EQ(corrections.at(0).shownText, "Good morning. How are");
    // Shown and final text differ by one word, "you"; the added question mark does not count.
    EXPECT_EQ(corrections.at(0).addedWords, 1);
    // The blanks around the recogniser's text are trimmed before the boundary decision.
    EXPECT_EQ(boundaries.back().inputText, "Good morning. How are you?");

    ASSERT_EQ(core->debugEvents.get().size(), 2u);
    EXPECT_EQ(core->debugEvents.get()[0].kind, "\U0001F3C1");
    EXPECT_EQ(core->debugEvents.get()[1].text, "How are you?");

    EXPECT_TRUE(core->liveLeadingSentences.get().empty());
    EXPECT_EQ(core->currentPartial.get().sourceText, "");
    EXPECT_EQ(core->currentPartial.get().state, CaptionSegmentState::partial);
    // The new empty tail starts at the time of the final, not at the next partial.
    EXPECT_NEAR(core->currentPartial.get().startedAt, start + 1.0, tolerance);
}

TEST_F(CaptionCoreTest, FinalWordTimingsArePassedOnlyWhenTheirCountMatches) {
    struct Case {
        int timings;
        bool expectAudio;
    };
    // The sentence has five words. Five timings fit, four do not, and zero stands for a list that
    // is present but empty.
    for (const Case c : {Case{5, true}, Case{4, false}, Case{0, false}}) {
        makeCore();
        std::vector<ASRWordTiming> words;
        for (int i = 0; i < c.timings; ++i) words.push_back({"w", 10.0 + i, 10.5 + i});
        // The clock runs on across the cores, so each final comes one second after the previous
        // one.
        final(elapsed() + 1, "one two three four five", words);
        ASSERT_EQ(core->committedSegments.get().size(), 1u);
        const auto& events = core->wordEvents().at(core->committedSegments.get()[0].id);
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[4].word, "five");
        // Nothing was shown before, so the words count as first seen when the final arrives.
        EXPECT_EQ(events[4].firstSeenAt, clock.wallNow());
        if (c.expectAudio) {
            // Timing i starts at 10.0 + i, so the fifth word, at index 4, runs from 14.0 to 14.5.
            EXPECT_EQ(events[4].audioStart, 14.0);
            EXPECT_EQ(events[4].audioEnd, 14.5);
        } else {
            // A list of the wrong length is not matched up from the front; the words keep their
            // text but get no audio times.
            EXPECT_FALSE(events[4].audioStart.has_value()) << c.timings;
        }
    }
}

TEST_F(CaptionCoreTest, FinalWithEverythingFrozenBeforeStillClosesTheUtterance) {
    config.freezeStableSeconds = 0.5;
    partial(0.0, "Good morning. How");
    // 0.6 s after its first sight the sentence has passed the 0.5 s stable time and freezes,
    // leaving "How are" as the tail.
    partial(0.6, "Good morning. How are");
    ASSERT_EQ(core->lockCount.get(), 1);
    trace.clear();

    // The final holds nothing but the frozen sentence, so committing it again would show it twice.
    // The utterance still has to end: the tail is emptied and restarted.
    final(1.0, "Good morning.");
    // No boundary observation and no commit; the shown tail "How are" still differs from the final.
    EXPECT_EQ(trace, (Strings{"correction", "soft:engineFinal:engineFinal", "activity:finalApplied"}));
    EXPECT_EQ(core->finalCount.get(), 0);
    EXPECT_EQ(core->committedSegments.get().size(), 1u);
    // The one debug event comes from the freeze; the final adds none because it committed nothing.
    EXPECT_TRUE(core->debugEvents.get().size() == 1u && core->debugEvents.get()[0].kind == "\U0001F512");
    EXPECT_NEAR(core->currentPartial.get().startedAt, start + 1.0, tolerance);
}

TEST_F(CaptionCoreTest, CorrectionIsReportedOnlyWhenTheFinalChangesTheShownWords) {
    config.freeze = false;
    // With no partial before it there are no shown words to correct.
    final(0.5, "Nothing was shown.");
    partial(1.0, "Good morning, how are you");
    // Only case and a comma differ from the shown text, which is not a correction.
    final(1.5, "good morning how are you");
    partial(2.0, "we met at noon");
    final(2.5, "We met at nine.");
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections[0].shownText, "we met at noon");
    EXPECT_EQ(corrections[0].finalText, "We met at nine.");
    // "noon" was dropped and "nine" added, while "we", "met" and "at" are common to both, hence 1,
    // 1 and 3.
    EXPECT_EQ(corrections[0].droppedWords, 1);
    EXPECT_EQ(corrections[0].addedWords, 1);
    EXPECT_EQ(corrections[0].commonWords, 3);
    EXPECT_NEAR(corrections[0].t, start + 2.5, tolerance);
}

// MARK: Commit and duplicate suppression

TEST_F(CaptionCoreTest, EngineFinalSkipsARepeatedRunThatIncludesOurFreeze) {
    // Each case commits "Good morning." and "How are you?" with the given freeze kinds, then sends
    // a final. The core looks for a run of k sentences at the front of the final that repeats the
    // last k committed ones, and skips it if the run includes a freeze of its own.
    struct Case {
        FreezeKind firstKind;
        FreezeKind secondKind;
        Strings finalSentences;
        Strings expectedNew;
    };
    const std::vector<Case> cases = {
        // Differ only in case and punctuation: both skipped.
        {FreezeKind::ours, FreezeKind::ours, {"good morning!", "HOW ARE YOU?", "Fine."}, {"Fine."}},
        // For k = 2 the texts differ; for k = 1 the last one is not ours.
        {FreezeKind::ours, FreezeKind::engine, {"How are you?", "Fine."}, {"How are you?", "Fine."}},
        // Engine finals alone never suppress.
        {FreezeKind::engine, FreezeKind::engine, {"How are you?"}, {"How are you?"}},
    };
    config.freeze = false;
    for (const Case& c : cases) {
        makeCore();
        // Committed hours ago: the engine guard has no time limit.
        core->setCommittedSegments({committed("Good morning.", c.firstKind, start - 7200.0),
                                     committed("How are you?", c.secondKind, start - 7200.0)});
        // A known starting value makes the revision check below exact.
        core->setRevision(7);
        std::string text;
        for (const std::string& sentence : c.finalSentences) text += sentence + " ";
        final(elapsed() + 1, text);
        EXPECT_EQ(committedTextsAfter(2), c.expectedNew) << text;
        // Skipped sentences use up no revision. The first case commits one sentence and ends at 8;
        // the second commits two and ends at 9.
        EXPECT_EQ(core->revision(), 7 + static_cast<int>(c.expectedNew.size()));
    }
}

TEST_F(CaptionCoreTest, FreezeSkipsOnlyRecentRepeatsOfItsOwnFreezes) {
    // Freezing compares a sentence with its own recent commit, and here age matters, unlike for
    // engine finals. ageSeconds is how long ago the earlier freeze was committed.
    struct Case {
        double ageSeconds;
        double window;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {3.9, 4.0, true},
        {4.1, 4.0, false},
        {0.0, -1.0, true},  // a negative window is 0 s: only a commit at this very moment repeats
        {0.1, -1.0, false},
    };
    // With no stable time a sentence freezes as soon as a second flush still has it.
    config.freezeStableSeconds = 0;
    for (const Case& c : cases) {
        config.duplicateCommitWindowSeconds = c.window;
        makeCore();
        partial(elapsed() + 1, "Good morning! How");
        // Moves past the flush interval, so the next partial is flushed at once and not left
        // waiting.
        at(elapsed() + 0.1);
        // "Good morning." and "Good morning!" count as the same sentence, since punctuation is
        // ignored.
        core->setCommittedSegments({committed("Good morning.", FreezeKind::ours, clock.wallNow() - c.ageSeconds)});
        // Ingested directly at the current time, so the age of the commit is exactly ageSeconds;
        // the case with age 0.0 depends on that.
        core->ingest(ASREvent::partial("Good morning! How are", 2, clock.wallNow()));  // held twice: freezes
        EXPECT_EQ(core->committedSegments.get().size(), c.skipped ? 1u : 2u) << c.ageSeconds << " " << c.window;
        // A skipped repeat is not counted as a lock either.
        EXPECT_EQ(core->lockCount.get(), c.skipped ? 0 : 1);
    }
}

// MARK: Partial flush and freezing

TEST_F(CaptionCoreTest, StableLeadingSentenceFreezesAfterTheStableTime) {
    partial(0.0, "Good morning. How");
    // The sentence was first seen at 0.0. At 0.55 it is still too young to freeze and at 0.65 it
    // is old enough, so the default stable time lies between the two.
    partial(0.55, "Good morning. How are");
    EXPECT_EQ(core->lockCount.get(), 0);
    EXPECT_EQ(texts(core->liveLeadingSentences.get()), Strings{"Good morning."});
    trace.clear();

    partial(0.65, "Good morning. How are you");
    // The commit comes before the soft captions are reset, and the activity is reported last, once
    // the display is up to date.
    EXPECT_EQ(trace, (Strings{"boundary:partial", "commit:[Good morning.]", "soft:hardLock:localAgreement",
                              "activity:partialApplied"}));
    EXPECT_EQ(core->lockCount.get(), 1);
    ASSERT_EQ(core->committedSegments.get().size(), 1u);
    const CaptionSegment& frozen = core->committedSegments.get()[0];
    EXPECT_EQ(frozen.freezeKind, FreezeKind::ours);
    // The recogniser has not closed the utterance yet, so a frozen sentence has no end time, while
    // one committed by a final does.
    EXPECT_FALSE(frozen.endedAt.has_value());
    EXPECT_NEAR(frozen.firstSeenAt.value(), start, tolerance);  // its words were first seen at the first partial
    EXPECT_EQ(core->debugEvents.get().back().kind, "\U0001F512");
    EXPECT_TRUE(core->liveLeadingSentences.get().empty());
    // The frozen sentence is taken off the front of the recogniser's text, which still contains
    // it.
    EXPECT_EQ(core->currentPartial.get().sourceText, "How are you");
    EXPECT_EQ(boundaries.back().decision.hardPieces, Strings{"Good morning."});
}

TEST_F(CaptionCoreTest, TwoSentencesFrozenInOneFlushAreCommittedTogether) {
    partial(0.0, "One two three. Four five six. Seven");
    partial(0.7, "One two three. Four five six. Seven eight");
    // Both sentences arrive in a single callback. They share one commit time but have consecutive
    // revisions.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(texts(commits[0]), (Strings{"One two three.", "Four five six."}));
    EXPECT_EQ(core->lockCount.get(), 2);
    EXPECT_EQ(commits[0][0].committedAt, commits[0][1].committedAt);
    EXPECT_EQ(commits[0][1].revision, commits[0][0].revision + 1);
}

TEST_F(CaptionCoreTest, FreezingFlushCallsBackInOrder) {
    config.freezeStableSeconds = 0;
    // With both stable times at zero, clauses show on their first flush, while a sentence still
    // needs a second flush to freeze.
    config.softCaptionStableSeconds = 0;
    partial(0.0, "Good morning. We left early, and");
    EXPECT_EQ(texts(core->softCaptionSegments.get()), Strings{"We left early,"});
    trace.clear();

    partial(0.1, "Good morning. We left early, then we ate, and");
    // Freezing clears the soft captions, and the same flush then builds them again from the
    // remaining text. That is why two soft entries follow the commit, the reset before the new
    // captions.
    EXPECT_EQ(trace, (Strings{"boundary:partial", "commit:[Good morning.]", "soft:hardLock:localAgreement",
                              "soft:partial:", "activity:partialApplied"}));
    EXPECT_TRUE(softs.at(softs.size() - 2).changed);  // the reset cleared a visible caption
    EXPECT_EQ(texts(core->softCaptionSegments.get()), (Strings{"We left early,", "then we ate,"}));
    EXPECT_EQ(core->currentPartial.get().sourceText, "and");
}

TEST_F(CaptionCoreTest, UnchangedHypothesisIsDedupedAndPublishesOnlyTheLockCount) {
    config.freeze = false;
    partial(0.0, "Good morning. How are");
    int displayChanges = 0;
    int lockCountWrites = 0;
    // Subscribing does not itself call back, or displayChanges would not stay at zero below.
    const Subscription subscriptions[] = {
        core->liveLeadingSentences.subscribe([&](const auto&) { ++displayChanges; }),
        core->softCaptionSegments.subscribe([&](const auto&) { ++displayChanges; }),
        core->currentPartial.subscribe([&](const auto&) { ++displayChanges; }),
        core->lockCount.subscribe([&](const int&) { ++lockCountWrites; }),
    };
    const int revision = core->revision();
    trace.clear();

    partial(0.1, "Good morning. How are");
    // An unchanged text stops before boundaries and soft captions are looked at, so neither
    // reports anything.
    EXPECT_EQ(trace, Strings{"activity:partialDeduped"});
    EXPECT_EQ(displayChanges, 0);
    // The lock count is written even though it stays the same, and its subscribers are told. Code
    // that listens to it must expect repeated values.
    EXPECT_EQ(lockCountWrites, 1);
    EXPECT_EQ(core->revision(), revision);
}

TEST_F(CaptionCoreTest, RevisionFollowsTheLargerOfItsNextValueAndThePartialRevision) {
    partial(0.0, "one", 1);
    // The next value would be 4, but the partial brings 50, which is larger and wins.
    core->setRevision(3);
    partial(0.1, "one two", 50);
    EXPECT_EQ(core->revision(), 50);
    EXPECT_EQ(core->currentPartial.get().revision, 50);
    partial(0.2, "one two three", 2);
    // Now the next value, 51, beats the partial's 2, so revisions do not fall when the recogniser
    // counts from a low number again.
    EXPECT_EQ(core->revision(), 51);
}

TEST_F(CaptionCoreTest, LiveLeadingSentencesKeepTheirIdsWhileTheirTextsChange) {
    config.freeze = false;
    partial(0.0, "Alpha beta gamma. Delta epsilon zeta. Eta theta iota. Kappa");
    const auto three = ids(core->liveLeadingSentences.get());
    ASSERT_EQ(three.size(), 3u);

    // Ids go with the position, not the text. The second and third sentence change their words and
    // keep their ids, so a view can update them in place.
    partial(0.1, "Alpha beta gamma. Delta epsilon rho. Eta theta sigma. Kappa");
    EXPECT_EQ(ids(core->liveLeadingSentences.get()), three);
    EXPECT_EQ(texts(core->liveLeadingSentences.get()),
              (Strings{"Alpha beta gamma.", "Delta epsilon rho.", "Eta theta sigma."}));

    // The third sentence disappears and the others are untouched.
    partial(0.2, "Alpha beta gamma. Delta epsilon rho. Kappa");
    EXPECT_EQ(ids(core->liveLeadingSentences.get()), (std::vector<Uuid>{three[0], three[1]}));

    // A third sentence appears again. The id of the earlier one is not remembered, so it counts as
    // new and starts at this partial.
    partial(0.3, "Alpha beta gamma. Delta epsilon rho. Lambda mu nu. Kappa");
    const auto& again = core->liveLeadingSentences.get();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].id, three[1]);
    EXPECT_NE(again[2].id, three[2]);
    EXPECT_EQ(again[2].state, CaptionSegmentState::final);
    EXPECT_EQ(again[2].freezeKind, FreezeKind::none);
    EXPECT_NEAR(again[2].startedAt, start + 0.3, tolerance);
}

TEST_F(CaptionCoreTest, LiveTailTakenOverFromOutsideStartsANewUtterance) {
    // Either the live tail became final text, or it was committed as it is.
    for (const bool committedAsIs : {false, true}) {
        config.freeze = false;
        makeCore();
        partial(elapsed() + 1, "Hello there. How");
        // A copy, id included. Handing it back in either way below tells the core that the live
        // tail has been taken over.
        CaptionSegment tail = core->currentPartial.get();
        if (committedAsIs) {
            core->setCommittedSegments({tail});
        } else {
            tail.state = CaptionSegmentState::final;
            core->setCurrentPartial(tail);
        }
        trace.clear();

        // The same text again: a new utterance is never deduped, and its first leading sentence is reported.
        partial(elapsed() + 0.5, "Hello there. How");
        EXPECT_EQ(trace, (Strings{"soft:reset:newUtterance", "boundary:partial", "activity:partialApplied"}))
            << committedAsIs;
        // The new tail needs its own id, because the old one now belongs to a segment that has
        // been taken over.
        EXPECT_NE(core->currentPartial.get().id, tail.id);
        EXPECT_NEAR(core->currentPartial.get().startedAt, clock.wallNow(), tolerance);
        EXPECT_EQ(core->currentPartial.get().state, CaptionSegmentState::partial);
        EXPECT_EQ(core->currentPartial.get().sourceText, "How");
    }
}

TEST_F(CaptionCoreTest, BoundaryObservationOnlyWhenLeadingChangesOrSomethingFreezes) {
    config.freeze = false;
    // The steps are 0.1 s apart, longer than the flush interval, so each partial is flushed at
    // once. The observations come at 0.1, where "Hello there." appears, at 0.3, where it changes,
    // and at 0.5, where it returns after being forgotten.
    partial(0.0, "no sentence yet");
    partial(0.1, "Hello there. More");
    partial(0.2, "Hello there. More words");
    partial(0.3, "Hello there, friend. More words");
    partial(0.4, "Something else");  // nothing to report, but the leading sentences are forgotten
    partial(0.5, "Hello there, friend. More words");
    ASSERT_EQ(boundaries.size(), 3u);
    EXPECT_EQ(boundaries[0].decision.leading, Strings{"Hello there."});
    EXPECT_NEAR(boundaries[0].t, start + 0.1, tolerance);
    EXPECT_EQ(boundaries[1].inputText, "Hello there, friend. More words");
    EXPECT_NEAR(boundaries[2].t, start + 0.5, tolerance);
}

// MARK: Soft captions

TEST_F(CaptionCoreTest, VisibleSoftCaptionsAreCutFromTheFrontOfTheTail) {
    config.freeze = false;
    // Zero stable time lets both clauses show on the first flush.
    config.softCaptionStableSeconds = 0;
    partial(0.0, "We left early, then we ate, and");
    EXPECT_EQ(texts(core->softCaptionSegments.get()), (Strings{"We left early,", "then we ate,"}));
    // The visible clauses are cut off, so no word is shown both as a caption and in the tail.
    EXPECT_EQ(core->currentPartial.get().sourceText, "and");
    ASSERT_EQ(softs.size(), 1u);
    EXPECT_EQ(softs[0].phase, SoftPhase::partial);
    EXPECT_EQ(softs[0].visibleCount, 2);
    EXPECT_EQ(softs[0].candidateCount, 2);
    EXPECT_EQ(softs[0].sample, "then we ate,");
}

TEST_F(CaptionCoreTest, SoftCaptionsThatNoLongerPrefixTheTailAreReset) {
    config.freeze = false;
    config.softCaptionStableSeconds = 0;
    // The clause repeating the leading sentence is not offered, so the later piece is no prefix of the tail.
    partial(0.0, "Go home now. We left early, go home now, then we ate, and");
    ASSERT_EQ(softs.size(), 1u);
    EXPECT_EQ(softs[0].phase, SoftPhase::reset);
    // After "We left early," the tail goes on with "go home now,", not "then we ate,". The
    // captions cannot be cut off the front, so all are dropped and the tail is shown whole.
    EXPECT_EQ(softs[0].resetReason, "softPrefixMismatch");
    EXPECT_TRUE(softs[0].changed);
    EXPECT_EQ(softs[0].visibleCount, 0);
    EXPECT_EQ(softs[0].sample, "We left early, then we ate,");
    EXPECT_TRUE(core->softCaptionSegments.get().empty());
    EXPECT_EQ(core->currentPartial.get().sourceText, "We left early, go home now, then we ate, and");
}

// Tries to take the segments off the front of the tail one after another, comparing trimmed texts.
// If one does not match, nothing is cut: the whole trimmed tail comes back with false. A partial
// cut would hide words that are not shown anywhere else.
TEST(CaptionCoreLiveTailTests, TakesSegmentTextsOffTheFrontOrGivesTheWholeTail) {
    auto segment = [](const std::string& text) {
        CaptionSegment s;
        s.sourceText = text;
        return s;
    };
    const std::string tail = " One two, three four, five ";
    struct Case {
        std::vector<CaptionSegment> segments;
        CaptionCore::LiveTail expected;
    };
    // In the third case "One two," fits but "five" is not what follows it, so even the part that
    // matched is put back. In the fourth an empty segment matches without taking anything.
    const std::vector<Case> cases = {
        {{segment("One two,"), segment(" three four, ")}, {"five", true}},
        {{segment("three four,"), segment("One two,")}, {"One two, three four, five", false}},
        {{segment("One two,"), segment("five")}, {"One two, three four, five", false}},
        {{segment(""), segment("One two,")}, {"three four, five", true}},
        {{}, {"One two, three four, five", true}},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptionCore::liveTail(c.segments, tail), c.expected);
    // A blank tail counts as a match even though "x" is not in it.
    EXPECT_EQ(CaptionCore::liveTail({segment("x")}, "  "), (CaptionCore::LiveTail{"", true}));
}

// MARK: Resets, debug events, word tracking

TEST_F(CaptionCoreTest, ResetStartsAFreshSessionButKeepsCountersAndDebugEvents) {
    // A second flush is then enough to freeze, which gives the reset a commit, a lock count and a
    // debug event to deal with.
    config.freezeStableSeconds = 0;
    partial(0.0, "Good morning. How");
    partial(0.1, "Good morning. How are");
    ASSERT_EQ(core->lockCount.get(), 1);
    ASSERT_FALSE(core->wordEvents().empty());
    trace.clear();

    core->reset(12.5);
    EXPECT_EQ(trace, Strings{"soft:reset:core.reset"});
    EXPECT_TRUE(core->committedSegments.get().empty());
    EXPECT_TRUE(core->wordEvents().empty());
    // The new tail starts at the time passed in; the core's clock is not asked.
    EXPECT_EQ(core->currentPartial.get().startedAt, 12.5);
    EXPECT_EQ(core->currentPartial.get().sourceText, "");
    EXPECT_EQ(core->revision(), 0);
    // Lock count and debug events outlive the session; the count goes back to zero only through
    // resetCounters.
    EXPECT_EQ(core->lockCount.get(), 1);
    EXPECT_EQ(core->debugEvents.get().size(), 1u);

    core->resetCounters();
    EXPECT_EQ(core->lockCount.get(), 0);
}

TEST_F(CaptionCoreTest, OnlyEmptyingTheCommittedListForgetsWordTimings) {
    final(1.0, "one two");
    ASSERT_EQ(core->wordEvents().size(), 1u);
    auto list = core->committedSegments.get();
    // Callers may edit or extend the list and hand it back, and the timings of "one two" must
    // survive that. "three" comes from outside and has none, so the map stays at one entry.
    list.edit(0).translatedText = "uno dos";
    core->setCommittedSegments(list);
    list.push_back(committed("three", FreezeKind::engine, 1.0));
    core->setCommittedSegments(list);
    EXPECT_EQ(core->wordEvents().size(), 1u);
    // An empty list means the history is gone, and the timings go with it.
    core->setCommittedSegments({});
    EXPECT_TRUE(core->wordEvents().empty());
}

TEST_F(CaptionCoreTest, ASharedWordTimingMapKeepsWhatItHeldWhileTheEngineGoesOn) {
    final(1.0, "one two");
    // The holder gets a fixed snapshot. Later finals and even clearing the history must leave it
    // alone, so the core cannot change a map in place while somebody else shares it.
    const auto held = core->sharedWordEvents();
    ASSERT_EQ(held->size(), 1u);
    final(2.0, "three four");
    EXPECT_EQ(held->size(), 1u);
    EXPECT_EQ(core->wordEvents().size(), 2u);
    core->setCommittedSegments({});
    EXPECT_EQ(held->size(), 1u);
    EXPECT_TRUE(core->wordEvents().empty());
}

TEST_F(CaptionCoreTest, DebugEventsKeepTheNewest300) {
    // One more than the limit: the oldest event, "1", drops out and the order of the rest is kept.
    for (int i = 1; i <= 301; ++i) core->logEvent("k", std::to_string(i));
    const auto& events = core->debugEvents.get();
    ASSERT_EQ(events.size(), 300u);
    EXPECT_EQ(events.front().text, "2");
    EXPECT_EQ(events.back().text, "301");
    core->clearDebugEvents();
    EXPECT_TRUE(core->debugEvents.get().empty());
}

TEST_F(CaptionCoreTest, RevealedWordTimesAreRecordedOnceFromTheTailsFirstWord) {
    config.freeze = false;
    partial(0.0, "Good morning. How are you");
    at(0.5);
    // Nothing is revealed yet, so no word may get a time.
    core->recordRevealedPrefix(0);
    // The length counts characters of the live tail, "How are you", and a word counts as soon as a
    // part of it is revealed.
    core->recordRevealedPrefix(6);  // "How ar": two words
    at(0.8);
    // A length past the end means the whole tail. Only "you" gets 0.8, because a time already
    // recorded is not overwritten.
    core->recordRevealedPrefix(100);
    final(1.0, "Good morning. How are you");
    const auto& events = core->wordEvents().at(core->committedSegments.get()[1].id);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NEAR(events[0].revealedAt.value(), start + 0.5, tolerance);
    EXPECT_NEAR(events[1].revealedAt.value(), start + 0.5, tolerance);
    EXPECT_NEAR(events[2].revealedAt.value(), start + 0.8, tolerance);
    const auto& leading = core->wordEvents().at(core->committedSegments.get()[0].id);
    // "Good morning." was a leading sentence and not part of the tail, so its words have no reveal
    // time.
    EXPECT_FALSE(leading[0].revealedAt.has_value());
}

// MARK: Sealing at stop

TEST_F(CaptionCoreTest, SealCommitsLiveTextInReadingOrderWithoutCommitCallbacks) {
    // Freezing is off and soft captions show at once, so there are two leading sentences, one soft
    // caption and a tail to seal.
    config.freeze = false;
    config.softCaptionStableSeconds = 0;
    partial(0.0, "Alpha beta gamma. Delta epsilon zeta. We left early, and");
    ASSERT_EQ(core->liveLeadingSentences.get().size(), 2u);
    ASSERT_EQ(core->softCaptionSegments.get().size(), 1u);
    // The ids are collected before sealing, which empties the live state. Sealed segments keep
    // their ids, so a view can follow them into the history.
    std::vector<Uuid> expected = ids(core->liveLeadingSentences.get());
    expected.push_back(core->softCaptionSegments.get()[0].id);
    expected.push_back(core->currentPartial.get().id);
    const int revision = core->revision();
    trace.clear();

    const std::vector<Uuid> sealed = core->sealLiveIntoHistory(start + 2);
    EXPECT_EQ(sealed, expected);
    EXPECT_EQ(trace, Strings{"soft:seal:sealLiveIntoHistory"});
    EXPECT_EQ(softs.back().changed, true);
    const auto& all = core->committedSegments.get();
    EXPECT_EQ(texts(all), (Strings{"Alpha beta gamma.", "Delta epsilon zeta.", "We left early,", "and"}));
    for (const CaptionSegment& segment : all) {
        // Sealed text is final but was confirmed neither by the engine nor by a freeze. It
        // therefore has an end time but no freeze kind and no commit time, and it moves neither
        // the revision nor the counters.
        EXPECT_EQ(segment.state, CaptionSegmentState::final);
        EXPECT_EQ(segment.freezeKind, FreezeKind::none);
        EXPECT_EQ(segment.endedAt, start + 2);
        EXPECT_FALSE(segment.committedAt.has_value());
    }
    EXPECT_EQ(core->revision(), revision);
    EXPECT_EQ(core->lockCount.get() + core->finalCount.get(), 0);
    EXPECT_TRUE(core->liveLeadingSentences.get().empty());
    EXPECT_TRUE(core->softCaptionSegments.get().empty());
    EXPECT_EQ(core->currentPartial.get().sourceText, "");
    EXPECT_EQ(core->currentPartial.get().startedAt, start + 2);

    // The next partial starts from the emptied state.
    trace.clear();
    partial(3.0, "Alpha beta gamma. More");
    // The sentence is in the history already but shows as live again, and it is reported as a new
    // boundary because the earlier leading sentences were forgotten.
    EXPECT_EQ(texts(core->liveLeadingSentences.get()), Strings{"Alpha beta gamma."});
    EXPECT_EQ(trace.front(), "boundary:partial");
}

TEST_F(CaptionCoreTest, SealWithNothingLiveOrABlankTailCommitsNothing) {
    // The tail is blank and even marked final; it must not leave an empty segment in the history.
    core->setCurrentPartial(liveSentence(" \n "));
    const std::vector<Uuid> sealed = core->sealLiveIntoHistory(start + 1);
    EXPECT_TRUE(sealed.empty());
    EXPECT_TRUE(core->committedSegments.get().empty());
    ASSERT_EQ(softs.size(), 1u);
    // The seal is reported even when there was no soft caption to clear.
    EXPECT_FALSE(softs[0].changed);
    // The live tail is renewed although nothing was sealed.
    EXPECT_EQ(core->currentPartial.get().startedAt, start + 1);
    EXPECT_EQ(core->currentPartial.get().state, CaptionSegmentState::partial);
}

TEST_F(CaptionCoreTest, SealSkipsTheLongestRecentRepeatOfTheNewestCommits) {
    // Each case puts segments into the history, makes others live and seals at a fixed time. A run
    // at the front of the live text is skipped if it repeats the newest commits, ignoring case and
    // punctuation, and these are recent enough.
    struct Case {
        const char* what;
        std::vector<CaptionSegment> committed;
        Strings live;  // leading sentences, then the tail
        double window;
        Strings expectedNew;
    };
    // The seal time is passed in directly, so the clock need not move. The name hides the
    // fixture's at() in this test.
    const double at = start + 100;
    // In the first case "b" and "C!" repeat the last two commits, both 1 s old, so only "D" is
    // new. In the second the pair is in the wrong order, but "B." alone repeats the newest commit
    // and is skipped. A negative window counts as 0 s, so a commit 0.5 s before the seal is too
    // old while one 0.5 s after it still counts.
    const std::vector<Case> cases = {
        {"only the recent run is skipped",
         {committed("A.", FreezeKind::ours, at - 10), committed("B.", FreezeKind::ours, at - 1),
          committed("C.", FreezeKind::engine, at - 1)},
         {"b", "C!", "D"},
         4.0,
         {"D"}},
        {"order matters",
         {committed("A.", FreezeKind::ours, at - 1), committed("B.", FreezeKind::ours, at - 1)},
         {"B.", "A."},
         4.0,
         {"A."}},
        {"too old", {committed("A.", FreezeKind::ours, at - 5)}, {"a", "next"}, 4.0, {"a", "next"}},
        {"negative window: only commits at or after the seal",
         {committed("A.", FreezeKind::ours, at - 0.5)},
         {"A.", "next"},
         -1.0,
         {"A.", "next"}},
        {"negative window, committed later than the seal",
         {committed("A.", FreezeKind::ours, at + 0.5)},
         {"A.", "next"},
         -1.0,
         {"next"}},
        {"a sealed segment has no commit time", {committed("A.", FreezeKind::none, std::nullopt)}, {"A.", "x"}, 4.0,
         {"A.", "x"}},
    };
    for (const Case& c : cases) {
        config.duplicateCommitWindowSeconds = c.window;
        makeCore();
        core->setCommittedSegments(CaptionCore::SegmentList(c.committed));
        std::vector<CaptionSegment> leading;
        // Everything but the last text becomes a leading sentence. Writing i + 1 < size avoids
        // subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < c.live.size(); ++i) leading.push_back(liveSentence(c.live[i]));
        core->setLiveLeadingSentences(leading);
        CaptionSegment tail;
        tail.sourceText = c.live.back();
        core->setCurrentPartial(tail);

        const std::vector<Uuid> sealed = core->sealLiveIntoHistory(at);
        EXPECT_EQ(committedTextsAfter(c.committed.size()), c.expectedNew) << c.what;
        // The returned ids name the segments that were really added, not the skipped ones.
        EXPECT_EQ(sealed.size(), c.expectedNew.size()) << c.what;
        // Nothing clears the recorded commits between cases, so this covers the earlier cases as
        // well. Sealing must not call onCommit.
        EXPECT_TRUE(commits.empty());
    }
}

}  // namespace
}  // namespace lumenvale
