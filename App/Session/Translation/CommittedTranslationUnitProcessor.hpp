#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"
#include "App/Translation/TranslationFailureCategory.hpp"
#include "Core/Diagnostics/TranslationAttemptDiagnostics.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Translation/CommittedTranslationFailureAction.hpp"
#include "Core/Translation/CommittedTranslationFailureSeverity.hpp"
#include "Core/Translation/CommittedTranslationUnit.hpp"

namespace lumenvale {

// Translates one committed unit on the main executor: waits out a language preparation, passes same-language
// text through, checks availability, translates, retries a recoverable failure once, escalates failures through
// the runtime's committed health, and hands every outcome to the caller's callbacks with its diagnostics.
namespace CommittedTranslationUnitProcessor {

struct Callbacks {
    // Once, when work on the unit begins.
    std::function<void(const CommittedTranslationUnit& unit, const std::string& target, double startedAt,
                       const TranslationAttemptDiagnostics& diagnostics)>
        recordStart;
    // At most once: a translation, a pass-through or an empty unit.
    std::function<void(const CommittedTranslationUnit& unit, const std::string& target, const std::string& translated,
                       double startedAt, const TranslationAttemptDiagnostics& diagnostics)>
        applySuccess;
    // At most once, when the unit fails for good.
    std::function<void(const CommittedTranslationUnit& unit, const std::string& target, const std::string& error,
                       double startedAt, CommittedTranslationFailureAction action,
                       const TranslationAttemptDiagnostics& diagnostics)>
        applyFailure;
    std::function<void(const std::string& source, const std::string& target)> reportLanguagePreparation;
    std::function<void(const std::string& message)> reportRecoveryFailure;
};

struct Options {
    std::uint64_t retryDelayNanoseconds = 400'000'000;
    // The wait before the automatic retry; throws CancellationError when the task is cancelled. Empty: a sleep
    // on the runtime's timers.
    std::function<Task<void>(std::uint64_t nanoseconds)> retrySleep;
    // The translation settings as they are now, from the session's settings store; read again after every
    // suspension.
    std::function<LiveTranslationSettingsSnapshot()> settings;
};

CommittedTranslationFailureSeverity severity(TranslationFailureCategory category);

// True when the queue may go on with the next unit, false when the run must stop.
Task<bool> process(CommittedTranslationUnit unit, TranslationRunContext context, LiveTranslationRuntime& runtime,
                   Callbacks callbacks, Options options = {});

}  // namespace CommittedTranslationUnitProcessor

}  // namespace lumenvale
