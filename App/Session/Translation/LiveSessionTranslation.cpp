// The committed-sentence queue: the kick, the queue and its callbacks, the retry and the drain before a save.
#include "App/Session/Translation/LiveSessionTranslation.hpp"

#include <algorithm>
#include <set>

#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Translation/CommittedTranslationRunPreparer.hpp"
#include "App/Session/Translation/CommittedTranslationTaskCoordinator.hpp"
#include "App/Session/Translation/CommittedTranslationUnitProcessor.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/CommittedTranslationHealthState.hpp"
#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/TranslationSegmentMutator.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// Keys of the string tables: the start of the messages a missing language pair left on a sentence.
constexpr char resourcesNotReadyPrefix[] = "Apple 翻译语言资源暂未准备好:";
constexpr char resourcesNotInstalledPrefix[] = "Apple 翻译语言资源未安装:";

// Copies what a start entry and an outcome entry have in common. Translated text, error, duration
// and queue delay are left for the caller to fill in, because they depend on the phase.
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

// Identifies the unit for a partial display update; a missing text stands for a unit that ended
// without a translation.
LiveCaptionDisplayTranslationPatch committedTranslationPatch(const CommittedTranslationUnit& unit,
                                                             std::optional<std::string> translatedText) {
    return {unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID, std::move(translatedText)};
}

}  // namespace

// The preview's callbacks capture this object and hold a reference to its runtime, so the object
// must stay at the address where it was built.
LiveSessionTranslation::LiveSessionTranslation(LiveTranslationRuntime::Environment runtime, Wiring wiring)
    : wiring_(std::move(wiring)),
      runtime_(std::move(runtime)),
      preview_(runtime_, {[this] { return settings(); }, [this] { return !wiring_.preview().empty(); },
                          [this](std::string text, std::string_view reason) {
                              // The text is stored before the refresh, so the redraw already sees
                              // the new preview.
                              wiring_.setPreview(std::move(text));
                              refresh(reason);
                          },
                          [this](const TranslationObservation& observation) { observe(observation); }}) {}

// Takes a new snapshot from the settings store on each call. The processors rely on this to notice
// a change of backend or target made while they were suspended.
LiveTranslationSettingsSnapshot LiveSessionTranslation::settings() const {
    return LiveTranslationSettingsSnapshot::of(wiring_.settings);
}

void LiveSessionTranslation::observe(const TranslationObservation& observation) {
    if (auto* log = wiring_.observationLog()) log->append(observation);
}

// Also returns the language preparation display to idle, so a preparation notice does not linger
// beside the new status. An empty text clears the line.
void LiveSessionTranslation::setStatus(std::string text) {
    preparation_ = TranslationPreparationDisplayState::idle();
    wiring_.setStatusLine(std::move(text));
}

// The pair key, the failure record and the resource flag describe the same history and are dropped
// together; keeping one of them would mix old failures into a new run.
void LiveSessionTranslation::forgetPairHealth() {
    runtime_.committedHealthPairKey.reset();
    runtime_.committedHealth.reset();
    runtime_.hasCommittedLanguageResourceFailures = false;
}

// --- The kick ---

void LiveSessionTranslation::kick() {
    // Committed sentences take precedence, so the preview task makes way first. A preview already
    // on screen stays until it is replaced or withdrawn.
    preview_.cancelTask();
    if (const auto context = prepareRunContext()) startCommittedTask(*context, false);
}

// Returns a context only when a run may start. A blocked run reports its reason on the status
// lines here, while a skipped one changes nothing on display.
std::optional<TranslationRunContext> LiveSessionTranslation::prepareRunContext() {
    const auto prepared = CommittedTranslationRunPreparer::prepare(runtime_, settings());
    using Kind = CommittedTranslationRunPreparer::Result::Kind;
    switch (prepared.kind) {
        case Kind::ready:
            // Pass-through copies the source text, so it needs no language resources.
            if (!prepared.context.passThrough) prepareLanguages("translation.prepare");
            return prepared.context;
        case Kind::blocked:
            showBlockedRun(prepared.translationStatusMessage, prepared.statusMessage);
            return std::nullopt;
        case Kind::skipped:
            return std::nullopt;
    }
    return std::nullopt;
}

void LiveSessionTranslation::showBlockedRun(const std::string& translationText, const std::string& statusText) {
    setStatus(translationText);
    wiring_.setSessionStatus(statusText);
    refresh("translation.prepare.blocked");
}

// Gives the coordinator the pieces of the queue: a check that translation is still enabled, the
// source of the next unit, the processing of a unit and the final refresh. The context is captured
// by value, so units in this run share the same languages, whereas the settings are read anew.
void LiveSessionTranslation::startCommittedTask(const TranslationRunContext& context, bool forceTail) {
    CommittedTranslationTaskCoordinator::start(
        runtime_, [this] { return !TranslationSupport::isDisabledBackend(settings().backend); },
        [this, forceTail] {
            // Reads the stored segments at each call, so the planner sees outcomes already written
            // and sentences committed since the run began.
            return CommittedTranslationUnitPlanner::nextPendingUnit(wiring_.core.committedSegments.get(), forceTail);
        },
        [this, context](CommittedTranslationUnit unit) { return processUnit(std::move(unit), context); },
        // The frame's translation status counts a running queue as incomplete.
        [this] { refresh("translation.committed.finished"); });
}

// The unit and context are taken by value because the coroutine outlives the call that created it;
// references could dangle once it suspends.
Task<bool> LiveSessionTranslation::processUnit(CommittedTranslationUnit unit, TranslationRunContext context) {
    CommittedTranslationUnitProcessor::Callbacks callbacks{
        [this](const CommittedTranslationUnit& u, const std::string& target, double startedAt,
               const TranslationAttemptDiagnostics& diagnostics) { recordStart(u, target, startedAt, diagnostics); },
        [this](const CommittedTranslationUnit& u, const std::string& target, const std::string& translated,
               double startedAt, const TranslationAttemptDiagnostics& diagnostics) {
            applySuccess(u, target, translated, startedAt, diagnostics);
        },
        [this](const CommittedTranslationUnit& u, const std::string& target, const std::string& error,
               double startedAt, CommittedTranslationFailureAction action,
               const TranslationAttemptDiagnostics& diagnostics) {
            applyFailure(u, target, error, startedAt, action, diagnostics);
        },
        [this](const std::string& source, const std::string& target) { showPreparing(source, target); },
        [this](const std::string& message) { surfaceRecoveryFailure(message); },
    };
    CommittedTranslationUnitProcessor::Options options;
    options.settings = [this] { return settings(); };
    co_return co_await CommittedTranslationUnitProcessor::process(std::move(unit), std::move(context), runtime_,
                                                                   std::move(callbacks), std::move(options));
}

// --- The callbacks ---

void LiveSessionTranslation::writeOutcome(const CommittedTranslationUnit& unit, const std::string& target,
                                          double startedAt, TranslationAttemptDiagnostics diagnostics,
                                          const std::optional<std::string>& translatedText,
                                          const std::optional<std::string>& error) {
    const Clock& clock = runtime_.clock();
    // Works on a copy that is published at the end. An outcome covering several segments therefore
    // appears in one step, not segment by segment.
    auto segments = wiring_.core.committedSegments.get();
    // Elapsed time comes from the monotonic clock, which adjustments of the system time do not
    // disturb; the wall clock gives the entry its timestamp.
    const double applyStartedAt = clock.monotonicNow();
    // The presence of a translation, not its content, selects the branch: an empty string still
    // counts as success.
    if (translatedText) {
        TranslationSegmentMutator::applySuccess(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                *translatedText, segments);
    } else {
        TranslationSegmentMutator::applyFailure(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                error.value_or(std::string()), segments);
    }
    const double t = clock.wallNow();
    // Measured before the segments are published, so the figure covers changing the copy and not
    // the store's update.
    diagnostics.applySeconds = clock.monotonicNow() - applyStartedAt;
    if (auto* log = wiring_.observationLog()) {
        using Phase = TranslationObservation::Phase;
        auto observation = committedTranslationObservation(translatedText ? Phase::success : Phase::failure, unit,
                                                           target, t, diagnostics);
        observation.translatedText = translatedText;
        if (translatedText) {
            observation.translatedCharacters = static_cast<int>(UnicodeText::characterCount(*translatedText));
        }
        observation.error = error;
        observation.durationSeconds = t - startedAt;
        log->append(observation);
    }
    // Publishing does not depend on the log: without one, the outcome is still stored.
    wiring_.core.setCommittedSegments(std::move(segments));
}

void LiveSessionTranslation::recordStart(const CommittedTranslationUnit& unit, const std::string& target,
                                         double startedAt, const TranslationAttemptDiagnostics& diagnostics) {
    auto* log = wiring_.observationLog();
    if (!log) return;
    auto observation =
        committedTranslationObservation(TranslationObservation::Phase::start, unit, target, startedAt, diagnostics);
    // Nothing has been applied when a unit starts, so the field is left unset rather than logged
    // as a measured time.
    observation.applySeconds.reset();
    // The delay runs from commit to start and is held at zero or above. A unit committed at 100.0
    // and started at 102.5 waited 2.5 seconds; one stamped 103.0 with the same start gives 0, not
    // -0.5.
    if (unit.committedAt) observation.queueDelaySeconds = std::max(0.0, startedAt - *unit.committedAt);
    log->append(observation);
}

void LiveSessionTranslation::applySuccess(const CommittedTranslationUnit& unit, const std::string& target,
                                          const std::string& translatedText, double startedAt,
                                          const TranslationAttemptDiagnostics& diagnostics) {
    // This has to come first: the clean-up below reads the segments back and must find this
    // translation in them.
    writeOutcome(unit, target, startedAt, diagnostics, translatedText, std::nullopt);

    // Sentences that failed only because the pair's resources were missing are worth another try now.
    if (TranslationSupport::isApertiumBackend(diagnostics.backend) && runtime_.hasCommittedLanguageResourceFailures) {
        // A second copy, taken after the outcome was stored. Publishing a copy taken earlier would
        // overwrite the translation just written.
        auto retried = wiring_.core.committedSegments.get();
        // Errors are matched by the text kept on the segment, so the prefixes are localized before
        // the comparison.
        const std::string notReady = localized(resourcesNotReadyPrefix);
        const std::string notInstalled = localized(resourcesNotInstalledPrefix);
        // A set, because segments of one unit share its ID and the unit should be resolved once.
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
        wiring_.core.setCommittedSegments(std::move(retried));
        // When no unit was cleared, the flag stays set and the next success with this kind of
        // backend scans again.
        if (!clearedUnits.empty()) {
            // The cleared units no longer carry their errors, so their failures are taken out of
            // the health record too and do not count towards a later warning.
            runtime_.committedHealth.resolveFailures(clearedUnits);
            runtime_.hasCommittedLanguageResourceFailures = false;
        }
    }

    // The committed translation replaces the preview of the same sentence; leaving the preview
    // would show that sentence twice.
    preview_.clearIfCommitted(unit.sourceText);
    // A success removes an earlier failure or preparation message from the status line.
    setStatus(std::string());
    refresh("translation.committed.success", committedTranslationPatch(unit, translatedText));
    wiring_.translationsChanged();
}

// Stores the error on the unit's segments whatever the action is; the action decides only how
// loudly the failure is reported on the status line.
void LiveSessionTranslation::applyFailure(const CommittedTranslationUnit& unit, const std::string& target,
                                          const std::string& error, double startedAt,
                                          CommittedTranslationFailureAction action,
                                          const TranslationAttemptDiagnostics& diagnostics) {
    writeOutcome(unit, target, startedAt, diagnostics, std::nullopt, error);
    preview_.clearIfCommitted(unit.sourceText);

    switch (action) {
        case CommittedTranslationFailureAction::continueSilently:
        case CommittedTranslationFailureAction::rebuildLanguagePair:
            // Neither action reports the failure on the status line. The preparation notice for
            // this pair still has to be dealt with, because the attempt it announced is over.
            clearPreparing(diagnostics.sourceLanguage, target);
            break;
        case CommittedTranslationFailureAction::surfaceWarning:
            // The warning speaks of repeated failures and leaves out this unit's own error, which
            // remains on its segments.
            setStatus(repeatedFailureMessage());
            break;
        case CommittedTranslationFailureAction::surfaceImmediately:
            setStatus(TranslationSupport::translationFailureStatusText(error));
            break;
    }
    // The patch names the unit but carries no text, so the display can update that sentence
    // without a translation.
    refresh("translation.committed.failure", committedTranslationPatch(unit, std::nullopt));
    wiring_.translationsChanged();
}

// Concerns the language pair rather than one unit, so it writes to no segment and refreshes
// without a patch.
void LiveSessionTranslation::surfaceRecoveryFailure(const std::string& error) {
    setStatus(TranslationSupport::translationFailureStatusText(error));
    refresh("translation.languagePairRecovery.failure");
}

// The number in the message is the fixed warning threshold, not a running count, so the text stays
// the same however many failures follow.
std::string LiveSessionTranslation::repeatedFailureMessage() {
    return localizedFormat(localized("连续 %lld 条译文未完成，离线翻译可能暂不可用"),
                           {CommittedTranslationHealthState::warningThreshold});
}

// --- Retry ---

bool LiveSessionTranslation::selectedBackendCanRun() const {
    // Looks at the selected backend and target as they are now, not at the context of a run in
    // progress.
    const auto& settings = wiring_.settings;
    return TranslationPresentationBuilder::backendCanRun(settings.translationBackend.get(),
                                                         settings.translationTargetLanguage.get());
}

void LiveSessionTranslation::retryIncomplete() {
    // Without incomplete sentences or a backend that can run, a retry would achieve nothing, so
    // the reason is shown instead and the stored errors are kept.
    if (!TranslationPresentationBuilder::canRetryIncomplete(wiring_.core.committedSegments.get(),
                                                            selectedBackendCanRun())) {
        updateRetryBlockedStatus();
        return;
    }
    setStatus(std::string());
    // Earlier failures are forgotten before the new run, so that they do not weigh on its first
    // results.
    forgetPairHealth();
    auto segments = wiring_.core.committedSegments.get();
    TranslationSegmentMutator::clearErrors(segments);
    // Must be published before the kick, because the planner reads the stored segments and would
    // otherwise still find the old errors.
    wiring_.core.setCommittedSegments(std::move(segments));
    // The queue is started before the refresh, so the redraw reflects the retry under way.
    kick();
    refresh("translation.retry");
}

void LiveSessionTranslation::updateRetryBlockedStatus() {
    const auto blocked = TranslationPresentationBuilder::retryBlockedStatus(
        TranslationPresentationBuilder::hasIncomplete(wiring_.core.committedSegments.get()),
        wiring_.settings.translationBackend.get());
    // No blocked status means there is nothing to explain, so the current status lines stay as
    // they are.
    if (!blocked) return;
    setStatus(blocked->translationStatusMessage);
    wiring_.setSessionStatus(blocked->statusMessage);
    refresh("translation.retryBlockedStatus");
}

// --- The session's moments ---

void LiveSessionTranslation::sessionStarts() {
    // Work left from an earlier session is cancelled before the health record is reset, so it does
    // not carry over into the new session's record.
    cancelCommittedTask();
    forgetPairHealth();
    setStatus(std::string());
}

void LiveSessionTranslation::sessionStopped() {
    // Tasks are cancelled before the state they use is dropped. Unlike the start of a session,
    // this also forgets the prepared language pairs and the cached translator, so the next session
    // sets them up again.
    cancelCommittedTask();
    withdrawPreview();
    runtime_.cancelLanguagePreparation();
    runtime_.preparedLanguagePairKeys.clear();
    forgetPairHealth();
    runtime_.cachedTranslator.reset();
}

// Changes the status text without asking for a refresh itself.
void LiveSessionTranslation::savedWithUnfinished() { setStatus(localized("部分译文未完成，已保存当前可用结果")); }

// Judges by the stored segments, not by the task: work can be pending while no queue is running,
// for instance after a blocked start.
bool LiveSessionTranslation::hasPending() const {
    return TranslationSegmentMutator::nextPendingIndex(wiring_.core.committedSegments.get()).has_value();
}

void LiveSessionTranslation::cancelCommittedTask() { runtime_.cancelCommittedTask(); }

void LiveSessionTranslation::pumpPreview(const BoundaryObservation& observation) { preview_.pump(observation); }

void LiveSessionTranslation::withdrawPreview() { preview_.withdraw(); }

// --- Drain before a save ---

Task<bool> LiveSessionTranslation::drainBeforeSave(double timeoutSeconds) {
    // Returns true when nothing is left to wait for, false when sentences stay unfinished or the
    // drain is cut short. Other backends are not drained, so for them the save goes ahead at once.
    const std::string backend = wiring_.settings.translationBackend.get();
    if (TranslationSupport::isDisabledBackend(backend) || !TranslationSupport::isApertiumBackend(backend))
        co_return true;
    const Clock& clock = runtime_.clock();
    // A monotonic deadline keeps the wait at its intended length if the system time changes. With
    // a timeout of zero the loop is skipped and the final check decides.
    const double deadline = clock.monotonicNow() + timeoutSeconds;
    constexpr double pollSeconds = 0.05;
    // The task is polled every 0.05 seconds, and after at most about 0.25 seconds the outer loop
    // looks again for pending sentences, so text committed during the wait is noticed.
    constexpr double sliceSeconds = 0.25;

    while (clock.monotonicNow() < deadline) {
        if (hasPending()) {
            // The tail may lack its closing punctuation: it is released as a unit of its own.
            preview_.cancelTask();
            // A blocked or skipped run yields no context and starts no task; the next check then
            // ends the drain.
            if (const auto context = prepareRunContext()) startCommittedTask(*context, true);
        }
        // With no task running, either the work is done or it could not be started. This exit is
        // needed because the inner loop would not sleep, and the outer one would spin without
        // suspending until the deadline.
        if (!runtime_.hasCommittedTask()) co_return !hasPending();
        const double remaining = deadline - clock.monotonicNow();
        if (remaining <= 0) break;
        // The slice is cut to the time left: with 2 seconds remaining it lasts 0.25, with 0.1
        // remaining it lasts 0.1, so the wait hardly overruns the deadline.
        const double sliceEnd = clock.monotonicNow() + std::min(remaining, sliceSeconds);
        while (runtime_.hasCommittedTask() && clock.monotonicNow() < sliceEnd) {
            try {
                co_await sleepFor(runtime_.timers(), pollSeconds);
            } catch (const CancellationError&) {
                // The stop task itself being cancelled ends the drain; a sleep is never interrupted otherwise.
                if (isCancelled()) throw;
            }
            // Covers a cancellation that arrived without the sleep throwing; here the drain
            // reports unfinished work instead of passing on an exception.
            if (isCancelled()) co_return false;
        }
    }
    // The last unit may have finished in the final slice, so the result is checked once more
    // before the drain counts as timed out.
    if (!runtime_.hasCommittedTask() && !hasPending()) co_return true;
    // Time is up: the queue is cancelled so that it does not go on translating after the caller
    // has been told the work is incomplete.
    cancelCommittedTask();
    co_return false;
}

}  // namespace lumenvale
