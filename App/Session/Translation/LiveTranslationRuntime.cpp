/*
 * Owns the coroutines behind live translation on the main executor, with one slot each for the
 * committed queue, the ghost request and the language preparation, and caches the translator they
 * use. Each slot pairs a task with a random identifier: starting sets it, cancelling drops it, and
 * a finishing task frees the slot only while its identifier is still the current one. Committed
 * work displaces the ghost task. Preparation and rebuilding both maintain the set of ready
 * language pairs, which decides whether a later preparation has anything to do.
 */
#include "App/Session/Translation/LiveTranslationRuntime.hpp"

#include <cmath>
#include <exception>
#include <utility>

#include "App/Translation/TranslatorError.hpp"
#include "App/Translation/TranslatorRuntimeError.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// A pair that fails every time is tried five times with four pauses between, so giving up takes
// about four seconds plus the time of the calls themselves.
constexpr int preparationAttempts = 5;
constexpr double preparationRetrySeconds = 1.0;

// Rounds down to whole milliseconds: 0.0127 seconds becomes 12.
long long elapsedMS(const Clock& clock, double start) {
    return static_cast<long long>(std::floor((clock.monotonicNow() - start) * 1000.0));
}

}  // namespace

// Inside the initialisers the parameter hides the member of the same name, so the move takes from
// the argument. The sequence reads the executor from the member environment_, as the parameter has
// been moved from by then.
LiveTranslationRuntime::LiveTranslationRuntime(Environment environment, std::shared_ptr<Translator> cachedTranslator)
    : cachedTranslator(std::move(cachedTranslator)), environment_(std::move(environment)), sequence_(environment_.main) {}

LiveTranslationRuntime::~LiveTranslationRuntime() {
    // The tasks resume only to end with CancellationError and check for it before touching the runtime.
    committedTask_.cancel();
    ghostTask_.cancel();
    languagePreparationTask_.cancel();
}

// The translator is made on first use and shared afterwards. Without a factory, or when the
// factory returns null, the result is null and nothing is cached, so the next call tries again.
std::shared_ptr<Translator> LiveTranslationRuntime::translator() {
    sequence_.check();
    if (!cachedTranslator && environment_.makeTranslator) cachedTranslator = environment_.makeTranslator();
    return cachedTranslator;
}

void LiveTranslationRuntime::event(std::string_view name, const nlohmann::json& fields, bool important,
                                   std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, site);
}

void LiveTranslationRuntime::startCommittedTask(Operation operation, std::function<void()> onFinished) {
    sequence_.check();
    // The ghost task gives way even when a committed task is already running and nothing new
    // starts below.
    cancelGhostTask();
    // Here the operation and its completion are dropped uncalled, so new work has to be picked up
    // by the task already running.
    if (committedTask_.isValid()) return;
    const Uuid id = Uuid::random();
    committedRequestID_ = id;
    committedTask_ = spawn(environment_.main, [this, id, operation = std::move(operation),
                                               onFinished = std::move(onFinished)]() -> Task<void> {
        co_await operation();
        // A cancelled task may have outlived the runtime; its identifier is stale in any case.
        if (isCancelled()) co_return;
        // The slot is freed before onFinished is called, so the callback can start the next
        // committed task; with the slot still taken, that start would be ignored.
        if (finishCommittedTaskIfCurrent(id) && onFinished) onFinished();
    });
}

// After a cancel the stored identifier is empty and matches nothing, so a late finisher gets false
// and cannot clear a successor's slot.
bool LiveTranslationRuntime::finishCommittedTaskIfCurrent(const Uuid& requestID) {
    if (committedRequestID_ != requestID) return false;
    committedTask_ = {};
    committedRequestID_.reset();
    return true;
}

// Cancellation is only a request that the coroutine notices at its next check. Dropping the handle
// and identifier now lets a new task start without waiting for the old one to end.
void LiveTranslationRuntime::cancelCommittedTask() {
    sequence_.check();
    committedTask_.cancel();
    committedTask_ = {};
    committedRequestID_.reset();
}

// First half of a ghost start: it replaces the previous request and returns the identifier the
// caller passes to startGhostTask and checks with isCurrentGhostRequest.
Uuid LiveTranslationRuntime::beginGhostRequest(std::string source, std::string target) {
    sequence_.check();
    cancelGhostTask();
    const Uuid id = Uuid::random();
    ghostRequestID_ = id;
    ghostSource_ = std::move(source);
    ghostTarget_ = std::move(target);
    return id;
}

// Expects the identifier from the latest beginGhostRequest; the slot is freed at the end only if
// it still matches.
void LiveTranslationRuntime::startGhostTask(const Uuid& requestID, Operation operation) {
    sequence_.check();
    ghostTask_ = spawn(environment_.main, [this, requestID, operation = std::move(operation)]() -> Task<void> {
        co_await operation();
        if (isCancelled()) co_return;
        finishGhostTaskIfCurrent(requestID);
    });
}

void LiveTranslationRuntime::finishGhostTaskIfCurrent(const Uuid& requestID) {
    if (ghostRequestID_ != requestID) return;
    // The source and target texts stay behind, so clearGhostSourceIfMatches can still recognise
    // the request after its task has ended.
    ghostTask_ = {};
    ghostRequestID_.reset();
}

bool LiveTranslationRuntime::isCurrentGhostRequest(const Uuid& requestID, std::string_view source,
                                                   std::string_view target) const {
    sequence_.check();
    // Both tests must hold: the identifier rules out a replaced or cancelled request, the texts
    // one whose source was cleared or differs.
    return ghostRequestID_ == requestID && GhostTranslationPlanner::matches(source, target, ghostSource_, ghostTarget_);
}

void LiveTranslationRuntime::cancelGhostTask() {
    sequence_.check();
    ghostTask_.cancel();
    ghostTask_ = {};
    ghostRequestID_.reset();
}

bool LiveTranslationRuntime::clearGhostSourceIfMatches(std::string_view source) {
    sequence_.check();
    // Compared by normalized key rather than character for character. A match clears the texts but
    // leaves the task and its identifier as they are.
    if (GhostTranslationPlanner::normalizedKey(ghostSource_) != GhostTranslationPlanner::normalizedKey(source)) {
        return false;
    }
    ghostSource_.clear();
    ghostTarget_.clear();
    return true;
}

TranslationLanguagePreparationStartResult LiveTranslationRuntime::startLanguagePreparation(
    const std::string& source, const std::string& target, std::shared_ptr<Translator> translator,
    const std::string& reason, std::function<void(const TranslationLanguagePreparationResult&)> onFinished) {
    sequence_.check();
    std::string key = TranslationSupport::languagePairKey(source, target);
    // In this case and the next one onFinished is never called, so callers must act on the
    // returned value.
    if (preparedLanguagePairKeys.contains(key)) return TranslationLanguagePreparationStartResult::alreadyPrepared;
    if (languagePreparationKey_ == key && languagePreparationTask_.isValid()) {
        return TranslationLanguagePreparationStartResult::alreadyPreparing;
    }
    // There is a single slot, so preparing a new pair abandons the other one, whose callback then
    // never runs.
    cancelLanguagePreparation();
    const Uuid id = Uuid::random();
    languagePreparationID_ = id;
    languagePreparationKey_ = key;
    event("translation.languagePreparation.start", {{"source", source}, {"target", target}, {"reason", reason}}, false);
    languagePreparationTask_ = spawn(environment_.main, runLanguagePreparation(id, std::move(key), source, target,
                                                                              std::move(translator), reason,
                                                                              std::move(onFinished)));
    return TranslationLanguagePreparationStartResult::started;
}

// Parameters are taken by value so the coroutine frame owns them while suspended; the caller's
// references may be gone by then.
Task<void> LiveTranslationRuntime::runLanguagePreparation(
    Uuid id, std::string key, std::string source, std::string target, std::shared_ptr<Translator> translator,
    std::string reason, std::function<void(const TranslationLanguagePreparationResult&)> onFinished) {
    const Clock& clock = environment_.clock;
    const double start = clock.monotonicNow();
    const TranslationLanguagePreparationResult result =
        co_await prepareLanguagePair(source, target, std::move(translator), environment_.timers);
    // Cancellation comes from cancelLanguagePreparation (which already cleared the identifier) or from the
    // destructor: either way the runtime must not be touched.
    if (isCancelled()) co_return;
    if (languagePreparationID_ != id || languagePreparationKey_ != key) co_return;
    // The slot is freed and a prepared pair recorded before onFinished runs, so a callback that
    // restarts the queue or asks for another preparation sees the finished state.
    languagePreparationTask_ = {};
    languagePreparationID_.reset();
    languagePreparationKey_.reset();
    using Kind = TranslationLanguagePreparationResult::Kind;
    if (result.kind == Kind::prepared) preparedLanguagePairKeys.insert(key);
    event("translation.languagePreparation.done",
          {{"source", source},
           {"target", target},
           {"reason", reason},
           {"result", toString(result)},
           {"elapsedMS", elapsedMS(clock, start)}},
          result.kind == Kind::unsupported || result.kind == Kind::failed);
    if (onFinished) onFinished(result);
}

// Works from its arguments alone, so it can run on to its end after the runtime is gone.
// Exceptions are retried, while an unsupported pair ends the loop at once because waiting would
// not change the answer.
Task<TranslationLanguagePreparationResult> LiveTranslationRuntime::prepareLanguagePair(
    std::string source, std::string target, std::shared_ptr<Translator> translator, TimerService& timers) {
    if (isCancelled()) co_return TranslationLanguagePreparationResult::cancelled();
    for (int attempt = 1;; ++attempt) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the retry has to sleep.
        std::exception_ptr failure;
        try {
            const TranslationAvailabilityStatus status = co_await translator->availabilityStatus(source, target);
            if (isCancelled()) co_return TranslationLanguagePreparationResult::cancelled();
            if (status == TranslationAvailabilityStatus::unsupported) {
                co_return TranslationLanguagePreparationResult::unsupported();
            }
            co_await translator->prepareLanguages(source, target);
            co_return TranslationLanguagePreparationResult::prepared();
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt == preparationAttempts) {
            // A cancel that arrives during the last attempt is reported as cancelled, not as a
            // failure of the pair.
            if (isCancelled()) co_return TranslationLanguagePreparationResult::cancelled();
            co_return TranslationLanguagePreparationResult::failed(TranslatorError::details(failure));
        }
        // A cancelled sleep throws; it is swallowed here and the check below turns it into the
        // cancelled result.
        try {
            co_await sleepFor(timers, preparationRetrySeconds);
        } catch (const CancellationError&) {
        }
        if (isCancelled()) co_return TranslationLanguagePreparationResult::cancelled();
    }
}

bool LiveTranslationRuntime::isPreparingLanguages(const std::string& source, const std::string& target) const {
    sequence_.check();
    return languagePreparationTask_.isValid() &&
           languagePreparationKey_ == TranslationSupport::languagePairKey(source, target);
}

void LiveTranslationRuntime::cancelLanguagePreparation() {
    sequence_.check();
    languagePreparationTask_.cancel();
    languagePreparationTask_ = {};
    languagePreparationID_.reset();
    languagePreparationKey_.reset();
}

Task<void> LiveTranslationRuntime::rebuildCommittedLanguagePair(std::string source, std::string target) {
    sequence_.check();
    // Unlike translator(), this does not create one: there is no pair to rebuild without a
    // translator already in use.
    if (!cachedTranslator) {
        throw TranslatorError::backendFailure(TranslationFailureDetails::from(
            std::make_exception_ptr(TranslatorRuntimeError(TranslatorRuntimeError::Kind::translatorUnavailable)),
            TranslationFailureCategory::unknown));
    }
    // Any preparation is stopped first, so it cannot work on the translator or mark a pair ready
    // while the rebuild runs.
    cancelLanguagePreparation();
    const std::string key = TranslationSupport::languagePairKey(source, target);
    // The pair stays out of the ready set until the rebuild succeeds, so after a failure
    // startLanguagePreparation really starts again.
    preparedLanguagePairKeys.erase(key);
    const int generation = ++committedSessionGeneration;
    // Copies, so a rebuild whose task was cancelled with the runtime can still log its end.
    const RuntimeEventSink sink = environment_.runtimeEvent;
    const Clock& clock = environment_.clock;
    const double start = clock.monotonicNow();
    const auto log = [&](const nlohmann::json& fields) {
        if (sink) sink("translation.languagePairRecovery.done", fields, true, std::source_location::current());
    };
    event("translation.languagePairRecovery.start", {{"source", source}, {"target", target}, {"generation", generation}},
          true);

    std::exception_ptr failure;
    try {
        co_await cachedTranslator->rebuildLanguagePair(source, target);
        // Turning a cancel into a failure skips the insert below, which would touch a runtime that
        // may be gone. The failure path uses only the copies and locals.
        if (isCancelled()) throw CancellationError();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        preparedLanguagePairKeys.insert(key);
        log({{"source", source},
             {"target", target},
             {"generation", generation},
             {"result", "prepared"},
             {"elapsedMS", elapsedMS(clock, start)}});
        co_return;
    }
    const TranslationFailureDetails details = TranslatorError::details(failure);
    log({{"source", source},
         {"target", target},
         {"generation", generation},
         {"result", "failed"},
         {"failureCategory", toString(details.category)},
         {"failureDomain", details.domain},
         {"failureCode", details.code},
         {"elapsedMS", elapsedMS(clock, start)}});
    // The caller receives the original exception, after the log entry has been written.
    std::rethrow_exception(failure);
}

void LiveTranslationRuntime::selectCommittedHealthPair(const std::string& source, const std::string& target) {
    sequence_.check();
    std::string key = TranslationSupport::languagePairKey(source, target);
    // Choosing the same pair again keeps its record of failures; only a real change starts afresh,
    // so one pair's trouble is not held against another.
    if (committedHealthPairKey == key) return;
    committedHealthPairKey = std::move(key);
    committedHealth.reset();
    hasCommittedLanguageResourceFailures = false;
}

}  // namespace lumenvale
