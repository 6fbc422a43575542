/*
 * Takes one committed unit through translation and reports the outcome through callbacks, with the
 * translator and the health record coming from the shared runtime. A unit passes a preparation
 * check, an availability check and up to two translation attempts; a second recoverable failure
 * may lead on to a rebuild of the language pair. After a suspension the run is checked against
 * cancellation and the current settings, and a run that is over ends with false and reports
 * nothing more. True does not mean translated: it is also returned after a recoverable failure
 * that has been recorded.
 */
#include "App/Session/CommittedTranslationUnitProcessor.hpp"

#include <exception>
#include <memory>
#include <string_view>

#include "App/Translation/TranslatorError.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/SleepFor.hpp"
#include "Core/Runtime/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::CommittedTranslationUnitProcessor {

namespace {

// The message is left out: fail() hands it to the callback separately.
void fillFailure(TranslationAttemptDiagnostics& diagnostics, const TranslationFailureDetails& details) {
    diagnostics.failureCategory = std::string(toString(details.category));
    diagnostics.failureDomain = details.domain;
    diagnostics.failureCode = details.code;
    diagnostics.failureReason = details.failureReason;
}

}  // namespace

// Actionable failures end the unit at once, because a retry cannot supply a missing language;
// recoverable ones get the automatic retry. The switch has no default, so a compiler that warns
// about unhandled enumerators flags a new category, and the return below it serves values outside
// the list.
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

// Unit, context, callbacks and options are taken by value because the coroutine frame must own
// them across suspensions; the runtime is a reference and is not kept alive here.
Task<bool> process(CommittedTranslationUnit unit, TranslationRunContext context, LiveTranslationRuntime& runtime,
                   Callbacks callbacks, Options options) {
    const std::string& source = context.sourceLanguage;
    const std::string& target = context.target;
    const std::string trimmed(UnicodeText::trimmed(unit.sourceText));

    // Asked before recordStart, so a unit that has to wait leaves no started attempt behind.
    if (!context.passThrough && runtime.isPreparingLanguages(source, target)) {
        // The unit stays pending; the store starts a new run once the preparation is done.
        if (callbacks.reportLanguagePreparation) callbacks.reportLanguagePreparation(source, target);
        co_return false;
    }

    // Checked after every suspension. Cancellation comes first: a cancelled task may have outlived the runtime.
    const auto runIsCurrent = [&] {
        if (isCancelled()) return false;
        const LiveTranslationSettingsSnapshot now = options.settings();
        return TranslationSupport::isAppleBackend(now.backend) && now.target == target;
    };
    const Clock& clock = runtime.clock();
    const double startedAt = clock.wallNow();
    TranslationAttemptDiagnostics diagnostics;
    diagnostics.backend = options.settings().backend;
    diagnostics.sourceLanguage = source;
    diagnostics.sourceCharacters = static_cast<int>(UnicodeText::characterCount(trimmed));
    diagnostics.sessionGeneration = runtime.committedSessionGeneration;
    if (callbacks.recordStart) callbacks.recordStart(unit, target, startedAt, diagnostics);

    const auto succeed = [&](const std::string& translated) {
        // The pair is selected first, so that the result is counted for this unit's languages and
        // not for whichever pair was selected before.
        runtime.selectCommittedHealthPair(source, target);
        runtime.committedHealth.recordSuccess(unit.translationUnitID);
        if (callbacks.applySuccess) callbacks.applySuccess(unit, target, translated, startedAt, diagnostics);
    };
    const auto fail = [&](const std::string& message, CommittedTranslationFailureSeverity severity,
                          TranslationFailureCategory category) {
        runtime.selectCommittedHealthPair(source, target);
        if (category == TranslationFailureCategory::languageResourcesNotReady &&
            severity == CommittedTranslationFailureSeverity::actionable) {
            runtime.hasCommittedLanguageResourceFailures = true;
        }
        // The health record decides what follows from the failure. Its answer goes into the
        // diagnostics before the callback gets them, and back to the caller, which needs it to
        // decide on a rebuild.
        const CommittedTranslationFailureAction action =
            runtime.committedHealth.recordFailure(unit.translationUnitID, severity);
        diagnostics.recoveryAction = std::string(toString(action));
        if (callbacks.applyFailure) callbacks.applyFailure(unit, target, message, startedAt, action, diagnostics);
        return action;
    };

    if (trimmed.empty() || context.passThrough) {
        // Nothing has suspended yet, but the settings may have moved on since the context was
        // made.
        if (!runIsCurrent()) co_return false;
        diagnostics.preflightStatus = trimmed.empty() ? "empty" : "passThrough";
        diagnostics.translateCallSeconds = 0.0;
        succeed(trimmed);
        co_return true;
    }

    // The local shared pointer keeps this translator alive across the suspensions even if the
    // runtime replaces its cached one meanwhile.
    const std::shared_ptr<Translator> translator = runtime.cachedTranslator;
    if (!translator) co_return false;

    const double availabilityStart = clock.monotonicNow();
    TranslationAvailabilityStatus status;
    try {
        status = co_await translator->availabilityStatus(source, target);
    } catch (...) {
        // The availability check reports no errors of its own; only cancellation ends it.
        co_return false;
    }
    diagnostics.availabilitySeconds = clock.monotonicNow() - availabilityStart;
    diagnostics.preflightStatus = std::string(toString(status));
    if (!runIsCurrent()) co_return false;
    if (status == TranslationAvailabilityStatus::unsupported) {
        const TranslatorError error = TranslatorError::unsupportedPair(source, target);
        // Wrapped as an exception so that the details come from the same mapping as those of a
        // thrown error.
        const TranslationFailureDetails details = TranslatorError::details(std::make_exception_ptr(error));
        fillFailure(diagnostics, details);
        fail(error.errorDescription(), CommittedTranslationFailureSeverity::actionable, details.category);
        co_return false;
    }
    // Supported is not a failure: the preparation is reported and the translation goes on.
    if (status == TranslationAvailabilityStatus::supported && callbacks.reportLanguagePreparation) {
        callbacks.reportLanguagePreparation(source, target);
    }

    int attempt = 1;
    double callSeconds = 0;
    for (;;) {
        const double callStart = clock.monotonicNow();
        // Kept outside the handler, since C++ allows no co_await inside a catch block and the
        // retry has to suspend.
        std::exception_ptr failure;
        std::string translated;
        try {
            translated = co_await translator->translate(trimmed, source, target);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && isCancellation(failure)) co_return false;
        // Sums the calls only, not the delay between them: calls of 0.4 s and 0.6 s give 1.0 s,
        // whatever the retry delay was.
        callSeconds += clock.monotonicNow() - callStart;
        diagnostics.translateCallSeconds = callSeconds;
        // A result or an error that arrives after the settings changed belongs to a run that is over.
        if (!runIsCurrent()) co_return false;
        if (!failure) {
            succeed(translated);
            co_return true;
        }

        const TranslationFailureDetails details = TranslatorError::details(failure);
        fillFailure(diagnostics, details);
        const CommittedTranslationFailureSeverity failureSeverity = severity(details.category);
        if (failureSeverity == CommittedTranslationFailureSeverity::actionable) {
            diagnostics.attemptCount = attempt;
            fail(details.message, failureSeverity, details.category);
            co_return false;
        }
        // The loop runs at most twice: a recoverable failure of attempt 1 sets attempt to 2 and
        // continues, and one of attempt 2 falls through to the code below. The first failure does
        // not reach fail(), so it counts neither in the health record nor as a failure callback.
        if (attempt == 1) {
            diagnostics.automaticRetry = true;
            if (const RuntimeEventSink& sink = runtime.runtimeEvent()) {
                sink("translation.committed.autoRetry",
                     {{"translationUnitID", unit.translationUnitID.uuidString()},
                      {"resultSegmentID", unit.resultSegmentID.uuidString()},
                      {"sourceCharacters", diagnostics.sourceCharacters},
                      {"target", target},
                      {"failureCategory", *diagnostics.failureCategory},
                      {"failureDomain", details.domain},
                      {"failureCode", details.code},
                      {"delayMS", options.retryDelayNanoseconds / 1'000'000}},
                     false, std::source_location::current());
            }
            try {
                // The delay is in nanoseconds: 500'000'000 is logged as delayMS 500 and becomes
                // 0.5 s for sleepFor. An injected sleep takes the nanoseconds as they are.
                if (options.retrySleep) {
                    co_await options.retrySleep(options.retryDelayNanoseconds);
                } else {
                    co_await sleepFor(runtime.timers(), static_cast<double>(options.retryDelayNanoseconds) / 1e9);
                }
            } catch (...) {
                co_return false;
            }
            if (!runIsCurrent()) co_return false;
            attempt = 2;
            diagnostics.attemptCount = 2;
            continue;
        }

        diagnostics.attemptCount = 2;
        const CommittedTranslationFailureAction action = fail(details.message, failureSeverity, details.category);
        LumenvaleLog::translation().error("Lumenvale translation failed after automatic retry: " + details.message +
                                          " source='" + trimmed + "' target=" + target);
        if (action != CommittedTranslationFailureAction::rebuildLanguagePair) co_return true;
        break;
    }

    // The third recoverable failure in a row: rebuild the pair's session.
    std::exception_ptr rebuildFailure;
    try {
        co_await runtime.rebuildCommittedLanguagePair(source, target);
    } catch (...) {
        rebuildFailure = std::current_exception();
    }
    // The unit's own failure was applied before the rebuild, so from here on only the rebuild's
    // outcome matters: success or a recoverable failure gives true, an actionable one is reported
    // and gives false.
    if (rebuildFailure && isCancellation(rebuildFailure)) co_return false;
    if (!runIsCurrent()) co_return false;
    if (!rebuildFailure) co_return true;
    const TranslationFailureDetails details = TranslatorError::details(rebuildFailure);
    if (severity(details.category) == CommittedTranslationFailureSeverity::actionable) {
        if (callbacks.reportRecoveryFailure) callbacks.reportRecoveryFailure(details.message);
        co_return false;
    }
    co_return true;
}

}  // namespace lumenvale::CommittedTranslationUnitProcessor
