/*
 * Turns the analyser's stream of results into caption events. The loop awaits one result at a time
 * and handles it to the end before asking for the next. Running texts pass through the coalescer
 * and come back through emitPartial, while finals go through the reconciler, which may keep them,
 * put the last partial in their place or drop them. Both paths meet in the session state: the last
 * partial, the suppression window, the revision and the segment start.
 */
#include "App/Speech/AnalyzerResultsLoop.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "App/Speech/AnalyzerCall.hpp"
#include "App/Speech/AnalyzerFinalTiming.hpp"
#include "App/Speech/SpeechAnalyzerLog.hpp"
#include "App/Speech/SpeechAnalyzerResultRecords.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Speech/RecogniserFinalReconciler.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

using State = AnalyzerSession::State;

// False for a missing value as well as for NaN and infinity, so callers may dereference the value
// right after it.
bool isFinite(const std::optional<double>& value) { return value && std::isfinite(*value); }

// Margins by which a result must lie past the suppression window to end it.
constexpr double partialClearsWindowMargin = 0.25;
// For a window up to 10 s, a partial ends it by starting after 10.25 s and a used final by ending
// after 10.12 s. A dropped final subtracts the margin instead and ends it from 9.88 s on.
constexpr double finalClearsWindowMargin = 0.12;

}  // namespace

// The coalescer is built from environment_, which is declared first and so already filled; the
// parameter has been moved from by then. Its callback captures this object's address, so the
// object has to stay where it is.
AnalyzerResultsLoop::AnalyzerResultsLoop(Environment environment)
    : environment_(std::move(environment)),
      partials_({environment_.tasks, environment_.timers, environment_.partialCoalesceWindowSeconds,
                 environment_.lifetime,
                 [this](std::string text, double timestamp) { emitPartial(std::move(text), timestamp); }}) {}

// Hands over to a static coroutine so that the weak owner is copied into the coroutine's frame. A
// member coroutine would hold a bare pointer to an object that may be gone when it runs.
Task<void> AnalyzerResultsLoop::run(std::shared_ptr<SpeechResultStream> results, std::uint64_t generation) {
    return loop(environment_.lifetime, this, std::move(results), generation);
}

Task<void> AnalyzerResultsLoop::loop(std::weak_ptr<const void> lifetime, AnalyzerResultsLoop* self,
                                     std::shared_ptr<SpeechResultStream> results, std::uint64_t generation) {
    // The owner stays alive while the loop runs.
    auto owner = lifetime.lock();
    // Nothing may be read through self before this test has passed.
    if (!owner) co_return;
    const auto& onError = self->environment_.callbacks.onError;
    try {
        while (true) {
            auto element = co_await nextResult(results);
            if (element.isEnd()) {
                if (element.error && onError) onError(element.error);
                co_return;
            }
            // Checked after the wait, because the session can be stopped or replaced while the
            // loop is suspended; a result that arrives afterwards belongs to nobody.
            const bool current = self->environment_.session.locked(
                [generation](const State& state) { return state.generation == generation; });
            if (!current) co_return;
            self->handle(*element.value);
        }
    } catch (const CancellationError&) {
        // Stopped, or the drain ran out of time.
    }
}

// Uses the monotonic clock, so an adjustment of the wall clock during the work cannot distort the
// figure or make it negative.
double AnalyzerResultsLoop::busySeconds(const std::function<void()>& work) const {
    const double began = environment_.clock.monotonicNow();
    work();
    return environment_.clock.monotonicNow() - began;
}

void AnalyzerResultsLoop::handle(const SpeechTranscriptionResult& result) {
    auto& session = environment_.session;
    const auto& callbacks = environment_.callbacks;
    // Read once, before any other work, so that the records, the partial's timestamp and a final's
    // fallback end all carry the same moment, however long the diagnostics take.
    const double receivedAt = environment_.clock.wallNow();
    const std::string plainText = result.plainText();
    const std::string text(UnicodeText::trimmed(plainText));
    if (text.empty()) {
        // A running result with no words takes back the partial shown before: its words were no speech.
        if (!result.isFinal) withdrawPartial(receivedAt);
        // An empty final changes nothing: it uses up no sequence number and leaves the last
        // partial and the window as they are.
        return;
    }
    // Numbering begins at 1 in each session, since begin sets the counter back to 0.
    const auto sequence =
        session.locked([](State& state) { return static_cast<std::int64_t>(++state.rawResultSequence); });
    const auto runs = RecogniserResultMapping::aggregate(SpeechAnalyzerResultRecords::runTimings(result));
    const auto candidate = SpeechAnalyzerResultRecords::reconcileCandidate(text, result.isFinal, receivedAt, sequence,
                                                                           runs, session.snapshot());

    // Diagnostics see every result before anything of ours acts on it: the summary first, then the raw record.
    if (callbacks.onSummaryResult) {
        // The session lock and the partial lock are taken one after the other, never nested, and
        // both are free again when the callback runs. The pending flag tells whether an earlier
        // partial is waiting, as this result has not been queued yet.
        const double busy = busySeconds([&] {
            const auto snapshot = session.snapshot();
            const bool pending = partials_.hasPending();
            callbacks.onSummaryResult(SpeechAnalyzerResultRecords::summaryRecord(
                candidate, static_cast<std::int64_t>(result.alternatives.size()), environment_.localeIdentifier,
                snapshot, pending));
        });
        session.locked([busy](State& state) {
            state.perf.recogniserSummaryBusySeconds += busy;
            state.perf.recogniserSummaryResults += 1;
        });
    }
    if (callbacks.onRawResult) {
        const double busy = busySeconds([&] {
            const auto snapshot = session.snapshot();
            const bool pending = partials_.hasPending();
            callbacks.onRawResult(SpeechAnalyzerResultRecords::rawRecord(
                result, text, result.isFinal, receivedAt, sequence, environment_.localeIdentifier, snapshot, pending));
        });
        session.locked([busy](State& state) {
            state.perf.recogniserFullRawBusySeconds += busy;
            state.perf.recogniserFullRawResults += 1;
        });
    }

    if (result.isFinal) {
        handleFinal(result, candidate, runs, receivedAt);
    } else {
        handlePartial(text, candidate, runs, receivedAt);
    }
}

void AnalyzerResultsLoop::handlePartial(const std::string& text, RecogniserFinalReconcileCandidate candidate,
                                        const RecogniserResultMapping::RunAggregate& runs, double receivedAt) {
    auto& session = environment_.session;
    // Shared and immutable, so handleFinal copies just a pointer while it holds the session lock.
    auto lastPartial = std::make_shared<const RecogniserFinalReconcileCandidate>(std::move(candidate));
    session.locked([&](State& state) {
        // Speech well past the window means the substituted partial's fragments are over.
        if (isFinite(runs.audioStart) && state.suppressedFinalsUntilAudioTime &&
            *state.suppressedFinalsUntilAudioTime + partialClearsWindowMargin < *runs.audioStart) {
            state.suppressedFinalsUntilAudioTime.reset();
        }
        state.lastRecogniserPartialCandidate = std::move(lastPartial);
    });
    // Three partials within one window count as 3 raw results and 2 coalesced ones, and add 1 to
    // partialEvents once the window ends.
    session.locked([](State& state) { state.perf.rawPartialResults += 1; });
    if (partials_.queue(text, receivedAt)) {
        session.locked([](State& state) { state.perf.coalescedPartialResults += 1; });
    }
}

// The stored candidate goes first, so that a later final is not reconciled with words already
// taken back. The empty text takes the normal way through the window, where it replaces a waiting
// partial instead of overtaking it.
void AnalyzerResultsLoop::withdrawPartial(double receivedAt) {
    environment_.session.locked([](State& state) { state.lastRecogniserPartialCandidate.reset(); });
    partials_.queue({}, receivedAt);
}

void AnalyzerResultsLoop::handleFinal(const SpeechTranscriptionResult& result,
                                      const RecogniserFinalReconcileCandidate& candidate,
                                      const RecogniserResultMapping::RunAggregate& runs, double receivedAt) {
    auto& session = environment_.session;
    // Both values are copied in one section so that they match, and the reconciler then works on
    // the copies without the lock.
    const auto [lastPartial, window] = session.locked([](const State& state) {
        return std::pair(state.lastRecogniserPartialCandidate, state.suppressedFinalsUntilAudioTime);
    });
    const auto outcome = RecogniserFinalReconciler::reconcile(
        candidate, lastPartial ? std::optional(*lastPartial) : std::nullopt, window);
    // Reported for every decision, dropped finals included, and before the session is changed by
    // it.
    if (environment_.callbacks.onReconcileDecision) environment_.callbacks.onReconcileDecision(outcome.record);

    using Decision = RecogniserFinalReconcileDecisionRecord::Decision;
    const auto decision = outcome.record.decision;
    session.locked([&](State& state) {
        auto& suppressed = state.suppressedFinalsUntilAudioTime;
        switch (decision) {
            case Decision::useFinal:
                state.perf.recogniserReconcileUseFinal += 1;
                if (isFinite(runs.audioEnd) && suppressed && *suppressed + finalClearsWindowMargin < *runs.audioEnd) {
                    suppressed.reset();
                }
                break;
            case Decision::useLastPartial:
                state.perf.recogniserReconcileUseLastPartial += 1;
                suppressed = outcome.record.suppressedFinalsUntilAudioTime;
                break;
            case Decision::dropSuppressedFinal:
                state.perf.recogniserReconcileDropSuppressed += 1;
                // With a window up to 10 s, a dropped final ending at 9.5 s leaves it open for
                // further fragments, while one ending at 9.9 s counts as having reached its end
                // and closes it.
                if (isFinite(runs.audioEnd) && suppressed && *suppressed - finalClearsWindowMargin <= *runs.audioEnd) {
                    suppressed.reset();
                }
                // Cleared here because a dropped final never gets to emitFinal, which clears it
                // for the other two decisions.
                state.lastRecogniserPartialCandidate.reset();
                break;
        }
    });
    if (decision != Decision::dropSuppressedFinal) emitFinal(result, outcome, receivedAt);
}

// The order matters: the waiting partial is discarded before the event goes out, and the segment
// start is read for the fallback before the last section overwrites it for the next utterance.
void AnalyzerResultsLoop::emitFinal(const SpeechTranscriptionResult& result,
                                    const RecogniserFinalReconcileOutcome& outcome, double receivedAt) {
    auto& session = environment_.session;
    const std::string text(UnicodeText::trimmed(outcome.text));
    if (text.empty()) {
        session.locked([](State& state) { state.lastRecogniserPartialCandidate.reset(); });
        return;
    }
    // A partial still waiting for its window is covered by this final and must not follow it.
    partials_.discard();

    AnalyzerFinalTiming timing;
    const double busy = busySeconds([&] {
        timing = AnalyzerFinalTiming::of(result, session.snapshot().audioEpoch);
        if (timing.timedRunCount == 0) {
            SpeechAnalyzerLog::notice([&] {
                return "Lumenvale SpeechAnalyzer: final had no audioTimeRange runs (runs=" +
                       std::to_string(timing.runCount) + ", locale=" + environment_.localeIdentifier + ")";
            });
        }
    });
    const double characters = static_cast<double>(UnicodeText::characterCount(text));
    session.locked([&](State& state) {
        auto& perf = state.perf;
        perf.timingBusySeconds += busy;
        perf.timingRuns += timing.runCount;
        perf.timedRuns += timing.timedRunCount;
        perf.timedWords += timing.words ? static_cast<double>(timing.words->size()) : 0;
        perf.finalEvents += 1;
        perf.finalCharacters += characters;
    });

    const auto snapshot = session.snapshot();
    const bool hasEpoch = snapshot.audioEpoch > 0;
    // The reconciler's selected times come first, then the span of the timed runs, then the
    // segment start. With an epoch of 1000 and a selected range of 2.5 to 4 s, the final runs from
    // 1002.5 to 1004.
    double start = snapshot.segmentStart;
    if (isFinite(outcome.selectedAudioStartSeconds) && hasEpoch) {
        start = snapshot.audioEpoch + *outcome.selectedAudioStartSeconds;
    } else if (timing.span) {
        start = snapshot.audioEpoch + timing.span->first;
    }
    // Chosen apart from the start, so one may come from the selection and the other from a
    // fallback; the last resort is the moment of receipt.
    double end = receivedAt;
    if (isFinite(outcome.selectedAudioEndSeconds) && hasEpoch) {
        end = snapshot.audioEpoch + *outcome.selectedAudioEndSeconds;
    } else if (timing.span) {
        end = snapshot.audioEpoch + timing.span->second;
    }
    // Without an epoch the words' times are analyser seconds, not wall-clock times: they are left out rather
    // than handed on as moments of 1970.
    auto words = outcome.shouldKeepFinalWordTimings && hasEpoch ? timing.words : std::nullopt;
    // The last partial shown in its place keeps the times of the words it shares with the final.
    if (!outcome.shouldKeepFinalWordTimings && hasEpoch && timing.words && !outcome.agreeingFinalWords.empty()) {
        words = AnalyzerFinalTiming::carried(*timing.words, RecogniserText::words(text), outcome.agreeingFinalWords,
                                             start, end);
    }
    if (environment_.callbacks.onEvent) {
        environment_.callbacks.onEvent(
            ASREvent::final(text, start, end, EndpointReason::engineFinal, std::move(words)));
    }

    // The analyser may forget the audio this final covered.
    std::optional<double> covered;
    // Measured in analyser seconds, so no epoch is needed: in the example above the limit is 4,
    // not 1004. A final without any timing releases nothing.
    if (isFinite(outcome.selectedAudioEndSeconds)) {
        covered = outcome.selectedAudioEndSeconds;
    } else if (timing.span) {
        covered = timing.span->second;
    }
    if (covered) environment_.releaseAudioBefore(*covered);

    // The next segment starts no earlier than this final's arrival: an end of 1004 received at
    // 1004.6 gives 1004.6.
    const double segmentStart = std::max(end, receivedAt);
    session.locked([segmentStart](State& state) {
        state.segmentStart = segmentStart;
        state.revision = 0;
        state.lastRecogniserPartialCandidate.reset();
    });
}

void AnalyzerResultsLoop::emitPartial(std::string text, double timestamp) {
    // Numbered on emission rather than on queueing, so replaced texts leave no gaps, and the first
    // partial after a final is revision 1.
    const int revision = environment_.session.locked([](State& state) {
        state.perf.partialEvents += 1;
        return ++state.revision;
    });
    if (environment_.callbacks.onEvent) {
        environment_.callbacks.onEvent(ASREvent::partial(std::move(text), revision, timestamp));
    }
}

}  // namespace lumenvale
