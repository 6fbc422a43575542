// The session store's committed translation: the kick, the queue and its callbacks, the retry and the drain at stop.
#include <algorithm>
#include <set>

#include "App/Session/CommittedTranslationRunPreparer.hpp"
#include "App/Session/CommittedTranslationTaskCoordinator.hpp"
#include "App/Session/CommittedTranslationUnitProcessor.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/SleepFor.hpp"
#include "Core/Runtime/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/CommittedTranslationHealthState.hpp"
#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/TranslationSegmentMutator.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// Fills in what the start, success and failure observations have in common, so the phases of one
// unit can be matched by their IDs. The outcome's text, error, duration and character count, and
// the start's queue delay, are left unset here and added by the callers. Both segmentID and
// resultSegmentID take the unit's result segment, while segmentIDs carries the unit's whole list.
TranslationObservation committedTranslationObservation(TranslationObservation::Phase phase,
                                                       const CommittedTranslationUnit& unit, const std::string& target,
                                                       double t, const TranslationAttemptDiagnostics& diagnostics) {
    TranslationObservation observation;
    observation.phase = phase;
    observation.scope = TranslationObservation::Scope::committed;
    observation.t = t;
    observation.translationUnitID = unit.translationUnitID;
    observation.segmentID = unit.resultSegmentID;
    observation.segmentIDs = unit.segmentIDs;
    observation.resultSegmentID = unit.resultSegmentID;
    observation.sourceText = unit.sourceText;
    observation.targetLanguage = target;
    observation.backend = diagnostics.backend;
    observation.sourceLanguage = diagnostics.sourceLanguage;
    observation.sourceCharacters = diagnostics.sourceCharacters;
    observation.availabilitySeconds = diagnostics.availabilitySeconds;
    observation.translateCallSeconds = diagnostics.translateCallSeconds;
    observation.applySeconds = diagnostics.applySeconds;
    observation.preflightStatus = diagnostics.preflightStatus;
    observation.attemptCount = diagnostics.attemptCount;
    observation.automaticRetry = diagnostics.automaticRetry;
    observation.failureCategory = diagnostics.failureCategory;
    observation.failureDomain = diagnostics.failureDomain;
    observation.failureCode = diagnostics.failureCode;
    observation.failureReason = diagnostics.failureReason;
    observation.sessionGeneration = diagnostics.sessionGeneration;
    observation.recoveryAction = diagnostics.recoveryAction;
    return observation;
}

// Describes one unit's change for the caption refresh. The success path passes the translated text
// and the failure path passes nullopt, so an absent text here means the unit ended without a
// translation.
LiveCaptionDisplayTranslationPatch committedTranslationPatch(const CommittedTranslationUnit& unit,
                                                             std::optional<std::string> translatedText) {
    return {unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID, std::move(translatedText)};
}

}  // namespace

LiveTranslationSettingsSnapshot LiveTranscriptStore::translationSettings() const {
    return LiveTranslationSettingsSnapshot::of(environment_.settings);
}

// Without a translation writer the observation is dropped. Callers that have to build a costly
// observation therefore test for the writer themselves first.
void LiveTranscriptStore::appendTranslationObservation(const TranslationObservation& observation) {
    if (auto* writer = recorder().translationWriter()) writer->append(observation);
}

// --- The kick ---

void LiveTranscriptStore::kickCommittedTranslation() {
    // The ghost task is cancelled before the preparation, so it ends even when the preparation is
    // blocked or skipped and no queue starts. The drain at stop keeps the same order.
    ghost_.cancelTask();
    if (const auto context = prepareCommittedTranslationRunContext()) startCommittedTranslationTask(*context, false);
}

// Turns the preparer's result into a context or nothing. A blocked run also writes its reason to
// both status messages, whereas a skipped run leaves the display untouched, so a caller that gets
// nullopt has nothing more to report.
std::optional<TranslationRunContext> LiveTranscriptStore::prepareCommittedTranslationRunContext() {
    const auto prepared = CommittedTranslationRunPreparer::prepare(translationRuntime_, translationSettings());
    using Kind = CommittedTranslationRunPreparer::Result::Kind;
    switch (prepared.kind) {
        case Kind::ready:
            // A pass-through context needs no language pair, so it is returned without the
            // prewarm.
            if (!prepared.context.passThrough) prewarmCurrentTranslationPair("translation.prepare");
            return prepared.context;
        case Kind::blocked:
            showBlockedTranslationRun(prepared.translationStatusMessage, prepared.statusMessage);
            return std::nullopt;
        case Kind::skipped:
            return std::nullopt;
    }
    return std::nullopt;
}

// The preparation state goes to idle first because a blocked run prepares nothing. The refresh
// comes last so that the frame is built from both new messages.
void LiveTranscriptStore::showBlockedTranslationRun(const std::string& translationText, const std::string& statusText) {
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(translationText);
    statusMessage.set(statusText);
    refreshCaptionDisplay("translation.prepare.blocked");
}

// Hands the queue its steps as callbacks instead of a list of work. They capture this, so the
// store has to outlive the task. With forceTail false an unfinished tail is left to the planner's
// normal rules; the drain at stop passes true to have it released.
void LiveTranscriptStore::startCommittedTranslationTask(const TranslationRunContext& context, bool forceTail) {
    CommittedTranslationTaskCoordinator::start(
        translationRuntime_,
        [this] { return !TranslationSupport::isDisabledBackend(translationSettings().backend); },
        [this, forceTail] {
            // The planner reads the stored segments on every call, so sentences committed while
            // the queue runs are found without a new start. An outcome must therefore be stored
            // before the next unit is asked for.
            return CommittedTranslationUnitPlanner::nextPendingUnit(core_->committedSegments.get(), forceTail);
        },
        [this, context](CommittedTranslationUnit unit) {
            // The context is captured by value: the caller's copy is a local that is gone once the
            // kick returns, while the queue goes on. Units of one queue thus share the context it
            // was started with, even though the enabled check above reads the settings afresh.
            return processCommittedTranslationUnit(std::move(unit), context);
        },
        // The frame's translation status counts a running queue as incomplete.
        [this] { refreshCaptionDisplay("translation.committed.finished"); });
}

// Unit and context are taken by value because the coroutine can be suspended long after the
// caller's expressions have ended. The processor does the translating and reports back through
// these callbacks, which alone touch the segments and the status text here.
Task<bool> LiveTranscriptStore::processCommittedTranslationUnit(CommittedTranslationUnit unit,
                                                                TranslationRunContext context) {
    CommittedTranslationUnitProcessor::Callbacks callbacks{
        [this](const CommittedTranslationUnit& u, const std::string& target, double startedAt,
               const TranslationAttemptDiagnostics& diagnostics) {
            recordCommittedTranslationStart(u, target, startedAt, diagnostics);
        },
        [this](const CommittedTranslationUnit& u, const std::string& target, const std::string& translated,
               double startedAt, const TranslationAttemptDiagnostics& diagnostics) {
            applyCommittedTranslationSuccess(u, target, translated, startedAt, diagnostics);
        },
        [this](const CommittedTranslationUnit& u, const std::string& target, const std::string& error,
               double startedAt, CommittedTranslationFailureAction action,
               const TranslationAttemptDiagnostics& diagnostics) {
            applyCommittedTranslationFailure(u, target, error, startedAt, action, diagnostics);
        },
        [this](const std::string& source, const std::string& target) {
            setTranslationPreparationStatus(source, target);
        },
        [this](const std::string& message) { surfaceTranslationRecoveryFailure(message); },
    };
    CommittedTranslationUnitProcessor::Options options;
    // The settings are passed as a function, not as a snapshot, so each call yields the values of
    // that moment.
    options.settings = [this] { return translationSettings(); };
    co_return co_await CommittedTranslationUnitProcessor::process(std::move(unit), std::move(context),
                                                                   translationRuntime_, std::move(callbacks),
                                                                   std::move(options));
}

// --- The callbacks ---

void LiveTranscriptStore::writeCommittedTranslationOutcome(const CommittedTranslationUnit& unit,
                                                           const std::string& target, double startedAt,
                                                           TranslationAttemptDiagnostics diagnostics,
                                                           const std::optional<std::string>& translatedText,
                                                           const std::optional<std::string>& error) {
    const Clock& clock = environment_.clock;
    // This is a copy of the whole list, changed below and put back at the end. Nothing may suspend
    // between the read and the write, or segments committed in between would be overwritten by the
    // older copy.
    auto segments = core_->committedSegments.get();
    const double applyStartedAt = clock.monotonicNow();
    if (translatedText) {
        TranslationSegmentMutator::applySuccess(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                *translatedText, segments);
    } else {
        TranslationSegmentMutator::applyFailure(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                error.value_or(std::string()), segments);
    }
    // Two clocks are used on purpose. The wall time stamps the observation and gives the duration,
    // so startedAt must be a wall time too. The apply time comes from the monotonic clock, which a
    // clock adjustment cannot distort: 50.000 before and 50.002 after gives 0.002 seconds. It
    // covers the mutation, not the copy above or the store below.
    const double t = clock.wallNow();
    diagnostics.applySeconds = clock.monotonicNow() - applyStartedAt;
    if (recorder().translationWriter()) {
        using Phase = TranslationObservation::Phase;
        auto observation = committedTranslationObservation(translatedText ? Phase::success : Phase::failure, unit,
                                                           target, t, diagnostics);
        observation.translatedText = translatedText;
        if (translatedText) {
            observation.translatedCharacters = static_cast<int>(UnicodeText::characterCount(*translatedText));
        }
        observation.error = error;
        observation.durationSeconds = t - startedAt;
        appendTranslationObservation(observation);
    }
    core_->setCommittedSegments(std::move(segments));
}

void LiveTranscriptStore::recordCommittedTranslationStart(const CommittedTranslationUnit& unit,
                                                          const std::string& target, double startedAt,
                                                          const TranslationAttemptDiagnostics& diagnostics) {
    if (!recorder().translationWriter()) return;
    auto observation =
        committedTranslationObservation(TranslationObservation::Phase::start, unit, target, startedAt, diagnostics);
    // The diagnostics are shared with the outcome observations, but at the start nothing has been
    // applied yet, so the copied apply time is removed.
    observation.applySeconds.reset();
    // The delay is how long the unit waited between its commit and its start: committed at 100.0
    // and started at 100.4 gives 0.4 seconds. If the wall clock was set back in between, the
    // negative difference becomes 0. A unit without a commit time gets no delay at all.
    if (unit.committedAt) observation.queueDelaySeconds = std::max(0.0, startedAt - *unit.committedAt);
    appendTranslationObservation(observation);
}

void LiveTranscriptStore::applyCommittedTranslationSuccess(const CommittedTranslationUnit& unit,
                                                           const std::string& target,
                                                           const std::string& translatedText, double startedAt,
                                                           const TranslationAttemptDiagnostics& diagnostics) {
    // The outcome is stored first, because the retry pass and the refresh below both read the
    // segments again.
    writeCommittedTranslationOutcome(unit, target, startedAt, diagnostics, translatedText, std::nullopt);

    // Sentences that failed only because the pair's resources were missing are worth another try now.
    if (TranslationSupport::isAppleBackend(diagnostics.backend) &&
        translationRuntime_.hasCommittedLanguageResourceFailures) {
        // Read again after the outcome was stored; an earlier copy would lose the translation just
        // written when it is put back.
        auto retried = core_->committedSegments.get();
        // Stored errors are display text, so these failures are recognised by their localized
        // beginnings. A change of wording must be made here as well as where the messages are
        // produced, or the match fails and the sentences keep their errors.
        const std::string notReady = localized("Apple 翻译语言资源暂未准备好:");
        const std::string notInstalled = localized("Apple 翻译语言资源未安装:");
        std::set<Uuid> clearedUnits;
        TranslationSegmentMutator::clearErrors(
            retried,
            [&](std::string_view error) {
                return TranslationSupport::isLanguageResourceNotReadyDisplayMessage(error) ||
                       error.starts_with(notReady) || error.starts_with(notInstalled);
            },
            [&](const CaptionSegment& segment) {
                if (segment.translationUnitID) clearedUnits.insert(*segment.translationUnitID);
            });
        core_->setCommittedSegments(std::move(retried));
        // A unit may span several segments, so the set counts it once towards the health state. If
        // no unit ID was collected, the flag stays set and the next success on an Apple backend
        // searches again.
        if (!clearedUnits.empty()) {
            translationRuntime_.committedHealth.resolveFailures(clearedUnits);
            translationRuntime_.hasCommittedLanguageResourceFailures = false;
        }
    }

    ghost_.clearIfCommitted(unit.sourceText);
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(std::string());
    // The patch names the unit whose text changed, and the refresh follows the cleared status so
    // that the frame no longer shows an old warning. The persisted transcript comes last, when the
    // segments already hold the result.
    refreshCaptionDisplay("translation.committed.success", committedTranslationPatch(unit, translatedText));
    updatePersistedTranscriptIfStopped();
}

void LiveTranscriptStore::applyCommittedTranslationFailure(const CommittedTranslationUnit& unit,
                                                           const std::string& target, const std::string& error,
                                                           double startedAt, CommittedTranslationFailureAction action,
                                                           const TranslationAttemptDiagnostics& diagnostics) {
    // With no translated text the error is written to the unit's segments. This happens for every
    // action, so even a silently continued failure stays on record and can be found by a retry.
    writeCommittedTranslationOutcome(unit, target, startedAt, diagnostics, std::nullopt, error);
    ghost_.clearIfCommitted(unit.sourceText);

    switch (action) {
        // These two actions show no failure text; they only clear the preparation status for this
        // language pair.
        case CommittedTranslationFailureAction::continueSilently:
        case CommittedTranslationFailureAction::rebuildLanguagePair:
            clearTranslationPreparationStatus(diagnostics.sourceLanguage, target);
            break;
        case CommittedTranslationFailureAction::surfaceWarning:
            translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
            // The warning speaks of a run of failures and leaves out the single error, in contrast
            // to the immediate case below, which shows the error's own status text.
            translationStatusMessage.set(repeatedTranslationFailureMessage());
            break;
        case CommittedTranslationFailureAction::surfaceImmediately:
            translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
            translationStatusMessage.set(TranslationSupport::translationFailureStatusText(error));
            break;
    }
    refreshCaptionDisplay("translation.committed.failure", committedTranslationPatch(unit, std::nullopt));
    updatePersistedTranscriptIfStopped();
}

void LiveTranscriptStore::surfaceTranslationRecoveryFailure(const std::string& error) {
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(TranslationSupport::translationFailureStatusText(error));
    refreshCaptionDisplay("translation.languagePairRecovery.failure");
}

std::string LiveTranscriptStore::repeatedTranslationFailureMessage() {
    // The number in the message is the health state's own threshold, so text and rule cannot drift
    // apart: a threshold of 3 would read as 3 sentences in a row.
    return localizedFormat(localized("连续 %lld 条译文未完成，离线翻译可能暂不可用"),
                           {CommittedTranslationHealthState::warningThreshold});
}

// --- Retry ---

bool LiveTranscriptStore::selectedTranslationBackendCanRun() const {
    const auto& settings = environment_.settings;
    return TranslationPresentationBuilder::backendCanRun(settings.translationBackend.get(),
                                                         settings.translationTargetLanguage.get());
}

// Starts the incomplete sentences afresh. The health record, its language pair and the resource
// flag are reset so that old failures do not count against the new attempt. The errors must be
// cleared and stored before the kick, since the planner reads the stored segments.
void LiveTranscriptStore::retryIncompleteTranslations() {
    sequence_.check();
    if (!TranslationPresentationBuilder::canRetryIncomplete(core_->committedSegments.get(),
                                                            selectedTranslationBackendCanRun())) {
        updateTranslationRetryBlockedStatus();
        return;
    }
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(std::string());
    translationRuntime_.committedHealthPairKey.reset();
    translationRuntime_.committedHealth.reset();
    translationRuntime_.hasCommittedLanguageResourceFailures = false;
    auto segments = core_->committedSegments.get();
    TranslationSegmentMutator::clearErrors(segments);
    core_->setCommittedSegments(std::move(segments));
    kickCommittedTranslation();
    refreshCaptionDisplay("translation.retry");
}

void LiveTranscriptStore::updateTranslationRetryBlockedStatus() {
    const auto blocked = TranslationPresentationBuilder::retryBlockedStatus(
        TranslationPresentationBuilder::hasIncomplete(core_->committedSegments.get()),
        environment_.settings.translationBackend.get());
    // No blocked status means there is nothing to explain, so the messages on display stay as they
    // are.
    if (!blocked) return;
    translationPreparationDisplayState_ = TranslationPreparationDisplayState::idle();
    translationStatusMessage.set(blocked->translationStatusMessage);
    statusMessage.set(blocked->statusMessage);
    refreshCaptionDisplay("translation.retryBlockedStatus");
}

// --- Drain at stop ---

Task<bool> LiveTranscriptStore::drainCommittedTranslationsBeforePersist(double timeoutSeconds) {
    // The backend is read once, for the decision whether to wait at all; the preparation in the
    // loop reads the settings anew. The result tells whether nothing was left pending, not whether
    // the translations succeeded.
    const std::string backend = environment_.settings.translationBackend.get();
    // A disabled or non-Apple backend counts as drained at once, whatever is pending, and a queue
    // that is running is left alone.
    if (TranslationSupport::isDisabledBackend(backend) || !TranslationSupport::isAppleBackend(backend)) co_return true;
    const Clock& clock = environment_.clock;
    const double deadline = clock.monotonicNow() + timeoutSeconds;
    constexpr double pollSeconds = 0.05;
    constexpr double sliceSeconds = 0.25;

    // Work is checked in short slices up to a monotonic deadline, so units that become pending
    // during the wait are taken up as well. A timeout of 0 skips the loop and leaves the answer to
    // the final check.
    while (clock.monotonicNow() < deadline) {
        if (hasPendingTranslations()) {
            // The tail may lack its closing punctuation: it is released as a unit of its own.
            ghost_.cancelTask();
            const auto prepared = CommittedTranslationRunPreparer::prepare(translationRuntime_, translationSettings());
            using Kind = CommittedTranslationRunPreparer::Result::Kind;
            if (prepared.kind == Kind::ready) {
                if (!prepared.context.passThrough) prewarmCurrentTranslationPair("translation.prepare");
                // The tail is forced here, unlike in a normal kick, because no further speech will
                // complete it.
                startCommittedTranslationTask(prepared.context, true);
            } else if (prepared.kind == Kind::blocked) {
                showBlockedTranslationRun(prepared.translationStatusMessage, prepared.statusMessage);
            }
        }
        // No queue is running, so waiting longer would change nothing. This is true when the work
        // is finished, and false when a blocked or skipped preparation left sentences pending,
        // without using up the timeout.
        if (!translationRuntime_.hasCommittedTask()) co_return !hasPendingTranslations();
        const double remaining = deadline - clock.monotonicNow();
        if (remaining <= 0) break;
        // The last slice is cut to the time left: with a timeout of 0.6 seconds the slices are
        // about 0.25, 0.25 and 0.1. Within a slice the queue is polled every 0.05 seconds, so its
        // end is noticed soon; a final sleep may overrun the deadline slightly.
        const double sliceEnd = clock.monotonicNow() + std::min(remaining, sliceSeconds);
        while (translationRuntime_.hasCommittedTask() && clock.monotonicNow() < sliceEnd) {
            try {
                co_await sleepFor(environment_.timers, pollSeconds);
            } catch (const CancellationError&) {
                // The stop task itself being cancelled ends the drain; a sleep is never interrupted otherwise.
                if (isCancelled()) throw;
            }
            // A cancelled stop leaves here without touching the queue; the cancellation below
            // belongs to the timeout.
            if (isCancelled()) co_return false;
        }
    }
    // The queue may have finished during the last slice, which still counts as drained. Otherwise
    // it is cancelled, so that it does not go on working after the drain has given up, and false
    // reports the unfinished rest.
    if (!translationRuntime_.hasCommittedTask() && !hasPendingTranslations()) co_return true;
    cancelCommittedTranslationTask();
    co_return false;
}

}  // namespace lumenvale
