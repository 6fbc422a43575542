/*
 * Drives an on-device speech analyser through its session: installing the model, starting, feeding
 * audio, settling and dropping audio early, and stopping. Start opens a session generation,
 * prepares the analyser, spawns the results loop and then starts the input. Decisions that depend
 * on session state are taken under the session lock as small plans or teardown values, and the
 * analyser is called afterwards, outside the lock. A finished finalisation leads on to a
 * cancellation request, and the results loop can ask for one too. The follow-up tasks of both
 * requests hold the transcriber weakly, so they do not keep it alive.
 */
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "App/Speech/AnalyzerCall.hpp"
#include "App/Speech/SpeechAnalyzerErrorText.hpp"
#include "App/Speech/SpeechAnalyzerLog.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/OneShotAsyncBool.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"

namespace lumenvale {

namespace {

using State = AnalyzerSession::State;

// Audio times handed to the analyser are whole milliseconds.
double milliseconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// The separator depends on the text so far and not on the index, so empty parts at the front add
// none; "a" and "b" with "+" give "a+b".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// What a finalisation needs once the lock is released. The shared pointer keeps the analyser alive
// even if stop takes it out of the state meanwhile; the generation serves the event fields.
struct FinalizationPlan {
    std::shared_ptr<SpeechAnalyzer> analyzer;
    double cutoff = 0;
    double latestAudioTime = 0;
    std::uint64_t generation = 0;
};

// As above for a cancellation; sourceAudioTime is the time the caller asked for, before the safety
// tail came off, and is kept for the request event.
struct CancellationPlan {
    std::shared_ptr<SpeechAnalyzer> analyzer;
    double cutoff = 0;
    double sourceAudioTime = 0;
    double latestAudioTime = 0;
    std::uint64_t generation = 0;
};

using Transcriber = SpeechAnalyzerTranscriber;

// Under the state lock: a plan exists once there is audio, the cutoff clears its floor, and either enough new
// audio or enough wall time lies between it and the last request. Making it counts as the request.
std::optional<FinalizationPlan> finalizationPlan(State& state, double now) {
    // Until setAudioStartTime has stored an epoch, nothing is finalised early; the negated
    // comparison also turns a NaN epoch away.
    if (!state.analyzer || !state.inputCont || !(state.audioEpoch > 0)) return std::nullopt;
    // The newest 0.45 s stay open, as their words may still change: with audio up to 10.0 the
    // cutoff is 9.55. The floor of 0.2 below therefore needs more than 0.65 s of audio.
    const double cutoff = std::max(state.latestAudioTime - Transcriber::finalizeSafetyTailSeconds, 0.0);
    if (!(cutoff > Transcriber::finalizeMinCutoffSeconds)) return std::nullopt;
    const bool audioAdvanced = cutoff - state.lastFinalizeRequestAudioTime >= Transcriber::finalizeMinAudioStepSeconds;
    const bool wallAdvanced = now - state.lastFinalizeRequestWallTime >= Transcriber::finalizeMinWallStepSeconds;
    // After a request at 9.0, a cutoff of 9.55 is only 0.55 further, less than the 0.9 step, so it
    // waits until 1.2 s of wall time have passed. Wall time alone is enough, so a cutoff that has
    // not moved can be requested again.
    if (!audioAdvanced && !wallAdvanced) return std::nullopt;
    // Stored under the same lock as the check, so two callers cannot both pass on the same step. A
    // finalisation that fails later does not give the step back.
    state.lastFinalizeRequestAudioTime = cutoff;
    state.lastFinalizeRequestWallTime = now;
    return FinalizationPlan{state.analyzer, cutoff, state.latestAudioTime, state.generation};
}

// Under the state lock: unforced cancellations keep a least step between their cutoffs.
std::optional<CancellationPlan> cancellationPlan(State& state, double beforeAudioTime, bool force) {
    if (!state.analyzer || !state.inputCont) return std::nullopt;
    // Infinity would pass the floor below and, once stored as the last cutoff, hold back later
    // unforced requests with finite times.
    if (!std::isfinite(beforeAudioTime)) return std::nullopt;
    // A time of 12.0 gives a cutoff of 10.5; times up to 2.0 end at or below the 0.5 floor and ask
    // for nothing, forced or not.
    const double cutoff = std::max(beforeAudioTime - Transcriber::cancelSafetyTailSeconds, 0.0);
    if (!(cutoff > Transcriber::cancelMinCutoffSeconds)) return std::nullopt;
    // With the last cutoff at 7.0, one of 10.5 is only 3.5 further and is refused, while 11.0
    // passes. A cutoff that lies before the last one is refused as well, unless forced.
    if (!force && cutoff - state.lastCancelRequestAudioTime < Transcriber::cancelMinAudioStepSeconds) {
        return std::nullopt;
    }
    // A forced request moves this mark too, so the next unforced one is measured from it.
    state.lastCancelRequestAudioTime = cutoff;
    state.perf.cancelRequests += 1;
    // Each cutoff covers everything before it, so the figure is the furthest one and not a sum:
    // requests at 6.0 and 10.5 give 10.5.
    state.perf.canceledAudioSeconds = std::max(state.perf.canceledAudioSeconds, cutoff);
    return CancellationPlan{state.analyzer, cutoff, beforeAudioTime, state.latestAudioTime, state.generation};
}

// The request event and the events on its outcome share these fields, so they can be matched by
// cutoff and generation.
nlohmann::json planFields(const std::string& locale, const std::string& reason, double cutoff,
                          std::uint64_t generation) {
    return {{"locale", locale}, {"reason", reason}, {"audioCutoff", cutoff}, {"generation", generation}};
}

// The analyser finishes the audio it was given; an error at this point has nobody to go to.
Task<void> finishThroughEndOfInput(std::shared_ptr<SpeechAnalyzer> analyzer) {
    // The callable owns a share of the analyser, which matters after stop, when the session state
    // has already let go of it.
    AnalyzerOperation finish = [analyzer](auto done) { analyzer->finalizeAndFinishThroughEndOfInput(done); };
    co_await analyzerCall(std::move(finish));
}

}  // namespace

// Builds in two steps, because the results loop is given the shared pointer and none exists while
// the constructor runs. The constructor is private, hence the plain new in place of make_shared.
std::shared_ptr<SpeechAnalyzerTranscriber> SpeechAnalyzerTranscriber::make(std::string localeIdentifier,
                                                                           Environment environment) {
    std::shared_ptr<SpeechAnalyzerTranscriber> transcriber(
        new SpeechAnalyzerTranscriber(std::move(localeIdentifier), std::move(environment)));
    // The cancellation callback goes to the loop that the transcriber itself owns; capturing the
    // shared pointer there would form a cycle and keep the transcriber alive for good.
    auto* raw = transcriber.get();
    const auto& env = raw->environment_;
    raw->results_.emplace(AnalyzerResultsLoop::Environment{
        env.tasks,
        env.timers,
        env.clock,
        raw->session_,
        raw->localeID_,
        partialCoalesceWindowSeconds,
        transcriber,
        {raw->onEvent, raw->onError, raw->onRawResult, raw->onSummaryResult, raw->onReconcileDecision},
        [raw](double audioTime) { raw->requestAnalysisCancellation(audioTime, "engineFinal", false); }});
    return transcriber;
}

// Members are initialised in the order the header declares them: session_ reads the clock from
// environment_, and input_ takes both, so moving a declaration can break this. The two callbacks
// look up onLagChange and onHeldAudio when they fire, so the owner can set them after
// construction.
SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(std::string localeIdentifier, Environment environment)
    : localeID_(std::move(localeIdentifier)),
      environment_(std::move(environment)),
      session_(environment_.clock.wallNow()),
      input_({session_, environment_.clock, environment_.runtimeEvent, localeID_, analyzerInputChunkSeconds,
              maxRecogniserLagSeconds, caughtUpAudioSeconds, [this](bool behind, double skipped, double) {
                  if (onLagChange) onLagChange(behind, skipped);
              },
              [this](bool waiting) {
                  if (onHeldAudio) onHeldAudio(waiting);
              }}) {}

// Releasing the transcriber releases its fields only; an analyser still running is not stopped.
SpeechAnalyzerTranscriber::~SpeechAnalyzerTranscriber() = default;

// The names label the session state and the start notice. Without diagnostics callbacks, start
// yields volatileResults, fastResults and audioTimeRange, each with its prefix.
std::vector<std::string> SpeechAnalyzerTranscriber::optionStrings(const SpeechTranscriberConfiguration& configuration) {
    std::vector<std::string> names;
    if (configuration.volatileResults) names.emplace_back("reporting.volatileResults");
    if (configuration.fastResults) names.emplace_back("reporting.fastResults");
    if (configuration.alternativeTranscriptions) names.emplace_back("reporting.alternativeTranscriptions");
    if (configuration.audioTimeRange) names.emplace_back("attribute.audioTimeRange");
    if (configuration.transcriptionConfidence) names.emplace_back("attribute.transcriptionConfidence");
    return names;
}

// MARK: - Model assets

Task<void> SpeechAnalyzerTranscriber::installAssetsIfNeeded(SpeechAnalyzerBackend& backend,
                                                            RuntimeEventSink runtimeEvent, Executor& blockingWork,
                                                            std::string localeIdentifier, std::string reason) {
    const nlohmann::json fields = {{"locale", localeIdentifier}, {"reason", reason}};
    // A failing query propagates as it is, without an event.
    auto query = [&backend, &localeIdentifier] {
        return backend.assetInventory().assetInstallationRequest(localeIdentifier);
    };
    // The query runs on the blocking-work executor to keep the caller's own executor free. An
    // empty answer means there is nothing to install.
    auto request = co_await offload(blockingWork, std::move(query));
    if (!request) {
        SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.assets.ready", fields, false);
        co_return;
    }
    SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.assets.install.start", fields, false);
    // Kept outside the handler so that the failure can be logged below and the same exception
    // rethrown to the caller.
    std::exception_ptr failure;
    try {
        auto install = [&request] { request->downloadAndInstall(); };
        co_await offload(blockingWork, std::move(install));
    } catch (const CancellationError&) {
        // Cancellation is not an installation failure: it passes on with neither a failed nor a
        // done event.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto failed = fields;
        failed["error"] = SpeechAnalyzerErrorText::describe(failure);
        SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.assets.install.failed", failed, true);
        std::rethrow_exception(failure);
    }
    SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.assets.install.done", fields, false);
}

// MARK: - Start

Task<void> SpeechAnalyzerTranscriber::start(std::string /*localeIdentifier*/) {
    // The diagnostics callbacks decide what the platform has to compute beyond the text and its times.
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = localeID_;
    configuration.volatileResults = true;
    configuration.fastResults = true;
    // Alternatives are asked for only when raw records are wanted, confidence when raw or summary
    // records are. Both callbacks are read here, so setting one later does not change the running
    // session.
    configuration.alternativeTranscriptions = static_cast<bool>(onRawResult);
    configuration.audioTimeRange = true;
    configuration.transcriptionConfidence = onRawResult || onSummaryResult;
    const auto optionNames = optionStrings(configuration);

    Executor& blocking = environment_.blockingWork ? *environment_.blockingWork : ThreadPool::shared();
    // Comes before any session state is touched: if the installation throws, no analyser has been
    // made and the state is as it was.
    co_await installAssetsIfNeeded(environment_.backend, environment_.runtimeEvent, blocking, localeID_, "start");

    const auto format = environment_.backend.bestAvailableAudioFormat(configuration);
    auto analyzer = environment_.backend.makeAnalyzer(configuration);
    auto input = std::make_shared<AnalyzerInputStream>();

    // Audio batched for an earlier session, and a converter made for its format, must not reach
    // the new stream.
    input_.clearBatch();
    input_.forgetConverter();
    const double now = environment_.clock.wallNow();
    // The generation returned here is handed to the results loop below, which ties that loop to
    // this session.
    const auto generation = session_.locked(
        [&](State& state) { return state.begin(configuration, analyzer, input, format, optionNames, now); });

    // Operations go into named locals: a temporary callable inside a co_await expression is miscompiled by GCC 12.
    AnalyzerOperation prepare = [analyzer, format](auto done) { analyzer->prepareToAnalyze(format, done); };
    if (auto error = co_await analyzerCall(std::move(prepare))) std::rethrow_exception(error);

    // The loop is spawned before the input starts, so a reader is already in place for the first
    // results.
    auto resultsTask = spawn(environment_.tasks, results_->run(analyzer->results(), generation));
    // stop cancels the loop through this handle, and the drain waits on it.
    session_.locked([&resultsTask](State& state) { state.resultsTask = resultsTask; });

    AnalyzerOperation startInput = [analyzer, input](auto done) { analyzer->start(input, done); };
    if (auto error = co_await analyzerCall(std::move(startInput))) std::rethrow_exception(error);

    SpeechAnalyzerLog::notice([&] {
        return "Lumenvale SpeechAnalyzer started (" + localeID_ + ", options=" + joined(optionNames, "+") + ")";
    });
}

void SpeechAnalyzerTranscriber::append(const AudioPCMBuffer& buffer) { input_.append(buffer); }

// Takes the first positive start time of a session; 0 marks an unset epoch, so later calls, zero,
// negative and NaN times change nothing. The feeder is told outside the lock how much audio is due
// at once: a start at 100.0 seen at 102.5 allows 2.5 s.
void SpeechAnalyzerTranscriber::setAudioStartTime(double wallSeconds) {
    const bool set = session_.locked([wallSeconds](State& state) {
        if (!state.inputCont || state.audioEpoch != 0 || !(wallSeconds > 0)) return false;
        state.audioEpoch = wallSeconds;
        return true;
    });
    // The audio heard since then comes at once: the analyser may take its time to catch up with it.
    if (set) input_.allowCatchUp(environment_.clock.wallNow() - wallSeconds);
}

// MARK: - Finalisation and cancellation

void SpeechAnalyzerTranscriber::requestFinalization(std::string reason) {
    const double now = environment_.clock.wallNow();
    // Check and bookkeeping happen in one locked step; an empty plan means it is too early, and
    // the call ends without an event.
    auto plan = session_.locked([now](State& state) { return finalizationPlan(state, now); });
    if (!plan) return;
    auto fields = planFields(localeID_, reason, plan->cutoff, plan->generation);
    fields["latestAudioTime"] = plan->latestAudioTime;
    SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.finalize.request", fields, false);
    // The coroutine lambda captures nothing and takes everything as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would stay in the lambda object, which
    // is gone once this method returns.
    auto body = [](std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf, FinalizationPlan plan, std::string locale,
                   std::string reason, RuntimeEventSink runtimeEvent) -> Task<void> {
        auto analyzer = plan.analyzer;
        const double through = milliseconds(plan.cutoff);
        AnalyzerOperation finalize = [analyzer, through](auto done) { analyzer->finalize(through, done); };
        auto error = co_await analyzerCall(std::move(finalize));
        auto fields = planFields(locale, reason, plan.cutoff, plan.generation);
        // A failed finalisation stops here, so audio that was not settled is not cancelled on its
        // account.
        if (error) {
            fields["error"] = SpeechAnalyzerErrorText::describe(error);
            SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.finalize.failed", fields, true);
            co_return;
        }
        SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.finalize.done", fields, false);
        // Audio before the cutoff is settled now, so the analyser may drop it. The cancellation
        // takes off its own tail: a finalisation through 9.55 asks for a cancellation before 8.05,
        // if the 4.0 s step allows it.
        if (auto self = weakSelf.lock()) self->requestAnalysisCancellation(plan.cutoff, "finalize." + reason, false);
    };
    spawn(environment_.tasks,
          body(weak_from_this(), std::move(*plan), localeID_, std::move(reason), environment_.runtimeEvent));
}

void SpeechAnalyzerTranscriber::requestAnalysisCancellation(double beforeAudioTime, const std::string& reason,
                                                            bool force) {
    // Unless forced, the plan is refused too close to the last one, which lets finalisations and
    // the results loop call this freely.
    auto plan = session_.locked([&](State& state) { return cancellationPlan(state, beforeAudioTime, force); });
    if (!plan) return;
    auto fields = planFields(localeID_, reason, plan->cutoff, plan->generation);
    fields["sourceAudioTime"] = plan->sourceAudioTime;
    fields["latestAudioTime"] = plan->latestAudioTime;
    SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.cancel.request", fields, false);
    // No captures here either, for the same lifetime reason as in requestFinalization.
    auto body = [](std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf, CancellationPlan plan, std::string locale,
                   std::string reason, RuntimeEventSink runtimeEvent) -> Task<void> {
        auto analyzer = plan.analyzer;
        const double before = milliseconds(plan.cutoff);
        AnalyzerOperationWithoutError cancel = [analyzer, before](auto done) {
            analyzer->cancelAnalysis(before, std::move(done));
        };
        co_await analyzerCall(std::move(cancel));
        // The count needs the transcriber and is skipped when it is gone; the done event below is
        // logged either way.
        if (auto self = weakSelf.lock()) self->session_.locked([](State& state) { state.perf.cancelDone += 1; });
        SpeechAnalyzerLog::event(runtimeEvent, "speechAnalyzer.cancel.done",
                                 planFields(locale, reason, plan.cutoff, plan.generation), false);
    };
    spawn(environment_.tasks, body(weak_from_this(), std::move(*plan), localeID_, reason, environment_.runtimeEvent));
}

// MARK: - Stop, drain, reset

void SpeechAnalyzerTranscriber::stop() {
    // Dropped first, so that a partial still waiting out its coalescing window is not sent after
    // the stop.
    results_->discardPendingPartial();
    session_.locked([](State& state) { state.forgetReconcileState(); });
    // The last partial batch still goes into the stream.
    input_.flush("stop");
    // Has to follow the flush, which still needs the stream that this takes out of the state. What
    // it returns is finished and cancelled below, outside the lock.
    auto teardown = session_.locked([](State& state) { return state.teardown(); });
    input_.forgetConverter();
    if (teardown.inputContinuation) teardown.inputContinuation->finish();
    // Unlike the drain, stop does not wait for results that are still on their way.
    if (teardown.resultsTask) teardown.resultsTask->cancel();
    // Nobody listens to the analyser's results any more.
    if (teardown.analyzer) spawn(environment_.tasks, finishThroughEndOfInput(std::move(teardown.analyzer)));
}

// The patient counterpart of stop: ends the input, then waits for the analyser and the results
// loop, but no longer than the drain limit, so that the last finals can still arrive.
Task<void> SpeechAnalyzerTranscriber::finishDrainingAndStop() {
    results_->discardPendingPartial();
    input_.flush("finishDraining");
    auto teardown = session_.locked([](State& state) { return state.beginDrain(); });
    input_.forgetConverter();
    if (teardown.inputContinuation) teardown.inputContinuation->finish();

    // With neither an analyser nor a results loop there is nothing to wait for, and only the
    // closing steps run.
    if (teardown.analyzer || teardown.resultsTask) {
        // Two tasks race for this gate: the drain answers false, the timer true, and the first
        // answer counts. The loser may still resume it later, so both share ownership.
        auto gate = std::make_shared<OneShotAsyncBool>();
        auto drain = [](std::shared_ptr<SpeechAnalyzer> analyzer, std::optional<TaskHandle<void>> resultsTask,
                        std::shared_ptr<OneShotAsyncBool> gate) -> Task<void> {
            if (analyzer) co_await finishThroughEndOfInput(analyzer);
            // The results loop ends when the analyser's results end.
            if (resultsTask) co_await resultsTask->value();
            gate->resume(false);
        };
        auto limit = [](TimerService& timers, std::shared_ptr<OneShotAsyncBool> gate) -> Task<void> {
            // A cancelled sleep is swallowed and still resumes the gate, so the timer task ends
            // normally and cannot leave the waiter hanging.
            try {
                co_await sleepFor(timers, drainTimeoutSeconds);
            } catch (const CancellationError&) {
            }
            gate->resume(true);
        };
        auto drainTask = spawn(environment_.tasks, drain(teardown.analyzer, teardown.resultsTask, gate));
        auto timerTask = spawn(environment_.tasks, limit(environment_.timers, gate));
        // An analyser done after 1.2 s gives false and the timer is cancelled below; one still
        // busy at 3.0 s gives true.
        const bool timedOut = co_await gate->value();
        if (timedOut) {
            session_.locked([](State& state) { state.perf.drainTimeouts += 1; });
            const auto snapshot = session_.snapshot();
            SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.drain.timeout",
                                     {{"locale", localeID_},
                                      {"latestAudioTime", snapshot.latestAudioTime},
                                      {"generation", snapshot.generation}},
                                     false);
            // The waiting tasks are cancelled first, then the analyser is told to finish at once.
            // That call is spawned and not awaited, so a stuck analyser cannot hold the caller
            // past the limit.
            drainTask.cancel();
            if (teardown.resultsTask) teardown.resultsTask->cancel();
            if (teardown.analyzer) {
                auto cancelAndFinish = [](std::shared_ptr<SpeechAnalyzer> analyzer) -> Task<void> {
                    AnalyzerOperationWithoutError cancelNow = [analyzer](auto done) {
                        analyzer->cancelAndFinishNow(std::move(done));
                    };
                    co_await analyzerCall(std::move(cancelNow));
                };
                spawn(environment_.tasks, cancelAndFinish(teardown.analyzer));
            }
        }
        timerTask.cancel();
    }
    // A partial the analyser gave while draining goes out before the drain returns, not after the session ended.
    results_->emitPendingPartialNow();
    // Closes what beginDrain opened, and comes last so that the pending partial is sent while the
    // session still counts as draining.
    session_.locked([](State& state) { state.endDrain(); });
}

// Begins a new segment within the running session: the analyser, the input stream and the audio
// epoch stay, and no new start is needed.
void SpeechAnalyzerTranscriber::reset() {
    results_->discardPendingPartial();
    // Forced, so the 4.0 s step does not apply, but the floor does: with audio up to 1.8 the
    // cutoff is 0.3 and nothing is cancelled.
    requestAnalysisCancellation(session_.snapshot().latestAudioTime, "recognizerReset", true);
    const double now = environment_.clock.wallNow();
    session_.locked([now](State& state) {
        state.segmentStart = now;
        state.revision = 0;
        state.forgetReconcileState();
    });
}

// MARK: - Statistics

AnalyzerEngineSnapshot SpeechAnalyzerTranscriber::engineSnapshot() const { return session_.snapshot(); }

std::map<std::string, double> SpeechAnalyzerTranscriber::perfStats() const {
    // The counters are copied under the lock and the statistics worked out from the copy, which
    // keeps the lock short.
    return session_.locked([](const State& state) { return state.perf; }).stats(analyzerInputChunkSeconds);
}

}  // namespace lumenvale
