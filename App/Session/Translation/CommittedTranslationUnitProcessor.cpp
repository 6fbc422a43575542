/*
 * Takes one committed unit through translation. Unless its language pair is still being prepared,
 * the unit gets an attempt that checks availability, calls the translator, retries once after a
 * recoverable failure and may rebuild the pair. Outcomes go into the runtime's health record and
 * out through optional callbacks, with one diagnostics object filled along the way. The result is
 * true after a success or a recoverable failure that was dealt with, and false after an actionable
 * failure, a missing translator, a cancellation or a change of settings.
 */
#include "App/Session/Translation/CommittedTranslationUnitProcessor.hpp"

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "App/Translation/TranslatorError.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::CommittedTranslationUnitProcessor {

namespace {

// Nothing clears these fields later, so a unit that succeeds on its retry still carries the first
// try's failure in its diagnostics.
void fillFailure(TranslationAttemptDiagnostics& diagnostics, const TranslationFailureDetails& details) {
    diagnostics.failureCategory = std::string(toString(details.category));
    diagnostics.failureDomain = details.domain;
    diagnostics.failureCode = details.code;
    diagnostics.failureReason = details.failureReason;
}

}  // namespace

// Decides how an attempt goes on: an actionable failure is recorded at once and ends it, a
// recoverable one earns the automatic retry and is recorded only if that fails too.
CommittedTranslationFailureSeverity severity(TranslationFailureCategory category) {
    switch (category) {
        case TranslationFailureCategory::unsupportedSourceLanguage:
        case TranslationFailureCategory::unsupportedTargetLanguage:
        case TranslationFailureCategory::unsupportedLanguagePairing:
        case TranslationFailureCategory::languageResourcesNotReady:
            return CommittedTranslationFailureSeverity::actionable;
        case TranslationFailureCategory::unableToIdentifyLanguage:
        case TranslationFailureCategory::nothingToTranslate:
        case TranslationFailureCategory::sessionCancelled:
        case TranslationFailureCategory::internalError:
        case TranslationFailureCategory::unknown:
            return CommittedTranslationFailureSeverity::recoverable;
    }
    return CommittedTranslationFailureSeverity::recoverable;
}

namespace {

// One unit's attempt: its diagnostics, and the steps from the availability check to the rebuild of the pair.
class CommittedUnitAttempt {
public:
    CommittedUnitAttempt(CommittedTranslationUnit unit, TranslationRunContext context, LiveTranslationRuntime& runtime,
                         Callbacks callbacks, Options options)
        : unit_(std::move(unit)),
          context_(std::move(context)),
          runtime_(runtime),
          callbacks_(std::move(callbacks)),
          options_(std::move(options)),
          trimmed_(UnicodeText::trimmed(unit_.sourceText)),
          startedAt_(runtime.clock().wallNow()) {
        // The settings function is called without a check, here and in runIsCurrent, so unlike the
        // callbacks it has to be set.
        diagnostics_.backend = options_.settings().backend;
        diagnostics_.sourceLanguage = source();
        diagnostics_.sourceCharacters = static_cast<int>(UnicodeText::characterCount(trimmed_));
        diagnostics_.sessionGeneration = runtime.committedSessionGeneration;
    }

    Task<bool> run() {
        // Comes before every check, so a recorded start may be followed by neither a success nor a
        // failure.
        if (callbacks_.recordStart) callbacks_.recordStart(unit_, target(), startedAt_, diagnostics_);
        // No translator is needed here: the trimmed source is its own result, with a call time of
        // 0.0, and counts as a success in the health record.
        if (trimmed_.empty() || context_.passThrough) {
            if (!runIsCurrent()) co_return false;
            diagnostics_.preflightStatus = trimmed_.empty() ? "empty" : "passThrough";
            diagnostics_.translateCallSeconds = 0.0;
            succeed(trimmed_);
            co_return true;
        }
        // A shared pointer of its own keeps the translator alive across the suspensions below,
        // even if the runtime replaces its cached one meanwhile.
        const std::shared_ptr<Translator> translator = runtime_.cachedTranslator;
        if (!translator) co_return false;
        if (!co_await pairIsAvailable(*translator)) co_return false;
        co_return co_await translateWithRetry(*translator);
    }

private:
    const std::string& source() const { return context_.sourceLanguage; }
    const std::string& target() const { return context_.target; }

    // Checked after every suspension. Cancellation comes first: a cancelled task may have outlived the runtime.
    bool runIsCurrent() const {
        if (isCancelled()) return false;
        // The settings are read afresh and compared with the context the run began with: a run
        // started for "en" is over once the target reads "ja" or the backend is no longer
        // Apertium.
        const LiveTranslationSettingsSnapshot now = options_.settings();
        return TranslationSupport::isApertiumBackend(now.backend) && now.target == target();
    }

    void succeed(const std::string& translated) {
        // The pair is selected before the outcome is recorded, here and in fail, so that the
        // outcome counts for this unit's languages.
        runtime_.selectCommittedHealthPair(source(), target());
        runtime_.committedHealth.recordSuccess(unit_.translationUnitID);
        if (callbacks_.applySuccess) callbacks_.applySuccess(unit_, target(), translated, startedAt_, diagnostics_);
    }

    // Records a final failure and returns what the health record asks for next. The action enters
    // the diagnostics before the callback, which receives both.
    CommittedTranslationFailureAction fail(const std::string& message, CommittedTranslationFailureSeverity severity,
                                           TranslationFailureCategory category) {
        runtime_.selectCommittedHealthPair(source(), target());
        if (category == TranslationFailureCategory::languageResourcesNotReady &&
            severity == CommittedTranslationFailureSeverity::actionable) {
            runtime_.hasCommittedLanguageResourceFailures = true;
        }
        const CommittedTranslationFailureAction action =
            runtime_.committedHealth.recordFailure(unit_.translationUnitID, severity);
        diagnostics_.recoveryAction = std::string(toString(action));
        if (callbacks_.applyFailure) {
            callbacks_.applyFailure(unit_, target(), message, startedAt_, action, diagnostics_);
        }
        return action;
    }

    // The availability check before the first call: false when the attempt ends here.
    Task<bool> pairIsAvailable(Translator& translator) {
        const Clock& clock = runtime_.clock();
        // Durations use the monotonic clock, which a change of the system time cannot bend;
        // startedAt_ is wall time because it marks a moment.
        const double availabilityStart = clock.monotonicNow();
        TranslationAvailabilityStatus status;
        try {
            status = co_await translator.availabilityStatus(source(), target());
        } catch (...) {
            // The availability check reports no errors of its own; only cancellation ends it.
            co_return false;
        }
        diagnostics_.availabilitySeconds = clock.monotonicNow() - availabilityStart;
        diagnostics_.preflightStatus = std::string(toString(status));
        if (!runIsCurrent()) co_return false;
        if (status == TranslationAvailabilityStatus::unsupported) {
            // No exception was thrown, so one is made and sent through the same mapping as a
            // translator's error, which gives the diagnostics the same fields. The severity is
            // fixed as actionable, so there is no retry.
            const TranslatorError error = TranslatorError::unsupportedPair(source(), target());
            const TranslationFailureDetails details = TranslatorError::details(std::make_exception_ptr(error));
            fillFailure(diagnostics_, details);
            fail(error.errorDescription(), CommittedTranslationFailureSeverity::actionable, details.category);
            co_return false;
        }
        // Supported but perhaps not ready: the preparation is reported and the attempt still goes
        // on to the call.
        if (status == TranslationAvailabilityStatus::supported && callbacks_.reportLanguagePreparation) {
            callbacks_.reportLanguagePreparation(source(), target());
        }
        co_return true;
    }

    // The call, and one automatic retry after a recoverable failure.
    Task<bool> translateWithRetry(Translator& translator) {
        // With two recoverable failures the loop runs twice: the first waits and continues, the
        // second calls fail once. A unit thus adds at most one failure to the health record,
        // however many tries it took.
        const Clock& clock = runtime_.clock();
        double callSeconds = 0;
        for (int attempt = 1;; ++attempt) {
            const double callStart = clock.monotonicNow();
            // C++ forbids co_await inside a catch handler, so the error is kept here and handled
            // after it, where the retry can suspend.
            std::exception_ptr failure;
            std::string translated;
            try {
                translated = co_await translator.translate(trimmed_, source(), target());
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && isCancellation(failure)) co_return false;
            // Adds up the calls without the wait between them: tries of 0.4 and 0.3 seconds give
            // 0.7.
            callSeconds += clock.monotonicNow() - callStart;
            diagnostics_.translateCallSeconds = callSeconds;
            // A result or an error that arrives after the settings changed belongs to a run that is over.
            if (!runIsCurrent()) co_return false;
            if (!failure) {
                succeed(translated);
                co_return true;
            }

            const TranslationFailureDetails details = TranslatorError::details(failure);
            fillFailure(diagnostics_, details);
            const CommittedTranslationFailureSeverity failureSeverity = severity(details.category);
            if (failureSeverity == CommittedTranslationFailureSeverity::actionable) {
                // Can be 1 or 2, as the retry may fail in an actionable way after a recoverable
                // first failure.
                diagnostics_.attemptCount = attempt;
                fail(details.message, failureSeverity, details.category);
                co_return false;
            }
            if (attempt == 1) {
                if (!co_await waitToRetry(details)) co_return false;
                diagnostics_.attemptCount = 2;
                continue;
            }

            diagnostics_.attemptCount = 2;
            const CommittedTranslationFailureAction action = fail(details.message, failureSeverity, details.category);
            LumenvaleLog::translation().error("Lumenvale translation failed after automatic retry: " + details.message +
                                              " source='" + trimmed_ + "' target=" + target());
            // The failure is already recorded, so unless a rebuild is asked for the unit is
            // finished with.
            if (action != CommittedTranslationFailureAction::rebuildLanguagePair) co_return true;
            co_return co_await rebuildPair();
        }
    }

    // Announces the automatic retry and waits for it: false when the attempt ends here.
    Task<bool> waitToRetry(const TranslationFailureDetails& details) {
        diagnostics_.automaticRetry = true;
        // fillFailure has run by now, so failureCategory holds a value and can be dereferenced
        // below.
        if (const RuntimeEventSink& sink = runtime_.runtimeEvent()) {
            sink("translation.committed.autoRetry",
                 {{"translationUnitID", unit_.translationUnitID.uuidString()},
                  {"resultSegmentID", unit_.resultSegmentID.uuidString()},
                  {"sourceCharacters", diagnostics_.sourceCharacters},
                  {"target", target()},
                  {"failureCategory", *diagnostics_.failureCategory},
                  {"failureDomain", details.domain},
                  {"failureCode", details.code},
                  {"delayMS", options_.retryDelayNanoseconds / 1'000'000}},
                 false, std::source_location::current());
        }
        try {
            if (options_.retrySleep) {
                co_await options_.retrySleep(options_.retryDelayNanoseconds);
            } else {
                // For a delay of 500'000'000 nanoseconds this sleeps 0.5 seconds, and the event
                // above reports 500 milliseconds.
                co_await sleepFor(runtime_.timers(), static_cast<double>(options_.retryDelayNanoseconds) / 1e9);
            }
        } catch (...) {
            // A wait that throws ends the attempt with no failure recorded.
            co_return false;
        }
        co_return runIsCurrent();
    }

    // The third recoverable failure in a row: rebuild the pair's session.
    Task<bool> rebuildPair() {
        std::exception_ptr rebuildFailure;
        try {
            co_await runtime_.rebuildCommittedLanguagePair(source(), target());
        } catch (...) {
            rebuildFailure = std::current_exception();
        }
        if (rebuildFailure && isCancellation(rebuildFailure)) co_return false;
        if (!runIsCurrent()) co_return false;
        if (!rebuildFailure) co_return true;
        // The unit's own failure was recorded before the rebuild, so this one does not go through
        // fail: an actionable error is only reported, and a recoverable one lets the result be
        // true.
        const TranslationFailureDetails details = TranslatorError::details(rebuildFailure);
        if (severity(details.category) == CommittedTranslationFailureSeverity::actionable) {
            if (callbacks_.reportRecoveryFailure) callbacks_.reportRecoveryFailure(details.message);
            co_return false;
        }
        co_return true;
    }

    // The order of declaration matters: trimmed_ is built from unit_, not from the constructor's
    // parameter, which has been moved from by then, so it has to stay below unit_.
    CommittedTranslationUnit unit_;
    TranslationRunContext context_;
    LiveTranslationRuntime& runtime_;
    Callbacks callbacks_;
    Options options_;
    std::string trimmed_;
    double startedAt_;
    TranslationAttemptDiagnostics diagnostics_;
};

}  // namespace

Task<bool> process(CommittedTranslationUnit unit, TranslationRunContext context, LiveTranslationRuntime& runtime,
                   Callbacks callbacks, Options options) {
    // Pass-through needs no language resources and skips this check. It precedes the attempt, so a
    // unit turned away here has no start recorded.
    if (!context.passThrough && runtime.isPreparingLanguages(context.sourceLanguage, context.target)) {
        // The unit stays pending; the store starts a new run once the preparation is done.
        if (callbacks.reportLanguagePreparation) {
            callbacks.reportLanguagePreparation(context.sourceLanguage, context.target);
        }
        co_return false;
    }
    CommittedUnitAttempt attempt(std::move(unit), std::move(context), runtime, std::move(callbacks),
                                 std::move(options));
    // Awaited here rather than returned as a task: `attempt` is a local that run() works on, and
    // it has to live until run() has finished.
    co_return co_await attempt.run();
}

}  // namespace lumenvale::CommittedTranslationUnitProcessor
