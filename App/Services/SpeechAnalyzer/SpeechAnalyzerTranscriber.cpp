/*
 * Streams live audio into a speech analyser and turns its results into partial and final events.
 * Appended buffers are batched, converted and yielded to the input stream, while a separate loop
 * reads results, merges quick partials and reconciles each final with the last partial before
 * sending it. Four locks guard the session and counters, the waiting partial, the batcher and the
 * converter; event and diagnostics callbacks run with none of them held. A generation number ties
 * batches and results to their session. Audio is accepted once start has set up the session, and
 * until stop or finishDrainingAndStop takes it down.
 */
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerTranscriber.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Core/Runtime/AwaitCompletion.hpp"
#include "Core/Runtime/OneShotAsyncBool.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerErrorText.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerLog.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerResultRecords.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/SleepFor.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Core/Speech/AppleFinalReconciler.hpp"
#include "Core/Speech/RecogniserText.hpp"

namespace lumenvale {

// Counters of one session, guarded by stateLock_ and zeroed by start. Counts are doubles too, so
// that perfStats can return them in one map together with the seconds.
struct SpeechAnalyzerTranscriber::Perf {
    double fedAudioSeconds = 0;
    double convertedAudioSeconds = 0;
    double conversionBusySeconds = 0;
    // Counts the partials received, while partialEvents counts those sent on. The gap is made up
    // of partials that were overwritten, discarded or are still waiting for their window.
    double rawPartialResults = 0;
    double appleSummaryResults = 0;
    double appleSummaryBusySeconds = 0;
    double appleFullRawResults = 0;
    double appleFullRawBusySeconds = 0;
    double partialEvents = 0;
    double coalescedPartialResults = 0;
    double finalEvents = 0;
    double finalCharacters = 0;
    double appleReconcileUseFinal = 0;
    double appleReconcileUseLastPartial = 0;
    double appleReconcileDropSuppressed = 0;
    double timingBusySeconds = 0;
    double timingRuns = 0;
    double timedRuns = 0;
    double timedWords = 0;
    double cancelRequests = 0;
    double cancelDone = 0;
    // The furthest cutoff requested so far, not a sum: requests at 4 s and then 9 s leave 9 here.
    double canceledAudioSeconds = 0;
    double drainTimeouts = 0;
    double analyzerInputSourceBuffers = 0;
    double analyzerInputBatches = 0;
    double analyzerInputBatchFrames = 0;
    double analyzerInputFlushes = 0;
    double analyzerInputYieldBusySeconds = 0;
};

namespace {

// Audio times handed to the analyser are whole milliseconds.
double milliseconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// An empty optional counts as not finite, so callers may dereference the value right after a true
// answer.
bool isFinite(const std::optional<double>& value) { return value && std::isfinite(*value); }

// Margins by which a result must lie past the suppression window to end it.
constexpr double partialClearsWindowMargin = 0.25;
constexpr double finalClearsWindowMargin = 0.12;

using AnalyzerOperation = std::function<void(SpeechAnalyzer::Completion)>;

// Turns a callback-style analyser operation into something a coroutine can await. The operation is
// taken by value so that it lives in this coroutine's frame. The analyser's error comes back as a
// pointer, null on success, which leaves each caller to throw it, log it or ignore it.
Task<std::exception_ptr> analyzerCall(AnalyzerOperation call) {
    co_return co_await awaitCompletion<std::exception_ptr>(std::move(call));
}

}  // namespace

// Instances must be owned by a shared_ptr, because the background tasks are started with
// weak_from_this(). For an object without such an owner that pointer is empty, and the results
// loop would end before reading anything.
std::shared_ptr<SpeechAnalyzerTranscriber> SpeechAnalyzerTranscriber::make(std::string localeIdentifier,
                                                                           Environment environment) {
    return std::shared_ptr<SpeechAnalyzerTranscriber>(
        new SpeechAnalyzerTranscriber(std::move(localeIdentifier), std::move(environment)));
}

// segmentStart_ reads the clock from the member environment_, as the parameter has been moved from
// by then; environment_ must therefore stay declared before segmentStart_. The lowest double as
// the last finalise time lets the first request pass the audio step check.
SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(std::string localeIdentifier, Environment environment)
    : localeID_(std::move(localeIdentifier)),
      environment_(std::move(environment)),
      segmentStart_(environment_.clock.wallNow()),
      lastFinalizeRequestAudioTime_(std::numeric_limits<double>::lowest()),
      perf_(std::make_unique<Perf>()) {}

// Releasing the transcriber releases its fields only; an analyser still running is not stopped.
SpeechAnalyzerTranscriber::~SpeechAnalyzerTranscriber() = default;

void SpeechAnalyzerTranscriber::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

// The names go into the start notice and the engine snapshot. With neither result callback set,
// the list is volatileResults, fastResults and audioTimeRange, in that order and with their
// prefixes.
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
    // The lambdas here capture by reference, which works because the parameters live in the
    // coroutine's frame. The backend and the executor are themselves references, so the caller
    // must keep both alive until the task ends.
    auto log = [&](std::string_view name, nlohmann::json fields, bool important) {
        if (runtimeEvent) runtimeEvent(name, fields, important, std::source_location::current());
    };
    const nlohmann::json fields = {{"locale", localeIdentifier}, {"reason", reason}};
    // A failing query propagates as it is, without an event.
    auto query = [&backend, &localeIdentifier] {
        return backend.assetInventory().assetInstallationRequest(localeIdentifier);
    };
    auto request = co_await offload(blockingWork, std::move(query));
    // No request means there is nothing to install for this locale.
    if (!request) {
        log("speechAnalyzer.assets.ready", fields, false);
        co_return;
    }
    log("speechAnalyzer.assets.install.start", fields, false);
    std::exception_ptr failure;
    try {
        auto install = [&request] { request->downloadAndInstall(); };
        co_await offload(blockingWork, std::move(install));
    } catch (const CancellationError&) {
        // A cancelled installation is passed on without a failure event, so the log does not show
        // it as a broken install.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is logged as important and then rethrown as the original exception, so the
    // caller can still tell its type.
    if (failure) {
        auto failed = fields;
        failed["error"] = SpeechAnalyzerErrorText::describe(failure);
        log("speechAnalyzer.assets.install.failed", failed, true);
        std::rethrow_exception(failure);
    }
    log("speechAnalyzer.assets.install.done", fields, false);
}

// MARK: - Start

Task<void> SpeechAnalyzerTranscriber::start(std::string /*localeIdentifier*/) {
    // The diagnostics callbacks decide what the platform has to compute beyond the text and its times.
    SpeechTranscriberConfiguration configuration;
    // The locale given at construction is used; the argument of start is not read.
    configuration.localeIdentifier = localeID_;
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.alternativeTranscriptions = static_cast<bool>(onRawResult);
    configuration.audioTimeRange = true;
    configuration.transcriptionConfidence = onRawResult || onSummaryResult;
    const auto optionNames = optionStrings(configuration);

    Executor& blocking = environment_.blockingWork ? *environment_.blockingWork : ThreadPool::shared();
    // Up to here only locals have been set, so a failed or cancelled installation leaves the
    // transcriber's fields as they were.
    co_await installAssetsIfNeeded(environment_.backend, environment_.runtimeEvent, blocking, localeID_, "start");

    const auto format = environment_.backend.bestAvailableAudioFormat(configuration);
    auto analyzer = environment_.backend.makeAnalyzer(configuration);
    auto input = std::make_shared<AnalyzerInputStream>();

    {
        std::lock_guard lock(inputLock_);
        // Audio left over from an earlier session must not end up at the head of the new stream.
        inputAccumulator_.clear();
    }
    {
        std::lock_guard lock(converterLock_);
        // convert() compares only the input format when it decides whether to keep its converter.
        // The target format may differ in the new session, so the old converter has to go here.
        converter_.reset();
        converterInput_.reset();
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateLock_);
        // Raising the generation shuts out what belongs to an earlier session: its results loop
        // ends at the next result, and a batch still being converted is refused by
        // recordAnalyzerInputLocked.
        generation = ++generation_;
        segmentStart_ = environment_.clock.wallNow();
        revision_ = 0;
        rawResultSequence_ = 0;
        resetPerfCountersLocked();
        audioEpoch_ = 0;
        latestAudioTime_ = 0;
        lastFinalizeRequestAudioTime_ = std::numeric_limits<double>::lowest();
        lastFinalizeRequestWallTime_ = 0;
        lastCancelRequestAudioTime_ = 0;
        lastApplePartialCandidate_.reset();
        suppressedFinalsUntilAudioTime_.reset();
        requestedSpeechOptionStrings_ = optionNames;
        transcriber_ = configuration;
        analyzer_ = analyzer;
        // Once the stream and the format are both set, append lets audio through. This happens
        // before the analyser has been prepared, so batches can enter the stream ahead of its
        // start.
        inputCont_ = input;
        analyzerFormat_ = format;
    }

    // Operations go into named locals: a temporary callable inside a co_await expression is miscompiled by GCC 12.
    AnalyzerOperation prepare = [analyzer, format](auto done) { analyzer->prepareToAnalyze(format, done); };
    if (auto error = co_await analyzerCall(std::move(prepare))) std::rethrow_exception(error);

    // The loop is spawned before the analyser gets its input, so a reader exists by the time the
    // first results can come. It is bound to this start's generation.
    auto resultsTask = spawn(environment_.tasks, resultsLoop(weak_from_this(), analyzer->results(), generation));
    {
        std::lock_guard lock(stateLock_);
        resultsTask_ = resultsTask;
    }

    AnalyzerOperation startInput = [analyzer, input](auto done) { analyzer->start(input, done); };
    if (auto error = co_await analyzerCall(std::move(startInput))) std::rethrow_exception(error);

    SpeechAnalyzerLog::notice([&] {
        return "Lumenvale SpeechAnalyzer started (" + localeID_ + ", options=" + joined(optionNames, "+") + ")";
    });
}

// MARK: - Input

std::optional<SpeechAnalyzerTranscriber::InputSession> SpeechAnalyzerTranscriber::analyzerInputSessionSnapshot() const {
    // Stream, format and generation are copied under one lock, so they belong to the same session.
    // The caller works on without the lock and must have the generation checked again before it
    // counts the audio as fed. Empty before start and after stop or the beginning of a drain.
    std::lock_guard lock(stateLock_);
    if (!inputCont_ || !analyzerFormat_) return std::nullopt;
    return InputSession{inputCont_, *analyzerFormat_, generation_};
}

void SpeechAnalyzerTranscriber::append(const AudioPCMBuffer& buffer) {
    // Without a session the buffer is dropped here, before it is counted or stored in the batcher,
    // where it would wait for a later session.
    if (!analyzerInputSessionSnapshot()) return;
    {
        std::lock_guard lock(stateLock_);
        perf_->fedAudioSeconds += buffer.duration();
    }
    {
        std::lock_guard lock(stateLock_);
        perf_->analyzerInputSourceBuffers += 1;
    }
    enqueueAnalyzerInput(buffer);
}

void SpeechAnalyzerTranscriber::enqueueAnalyzerInput(const AudioPCMBuffer& buffer) {
    // Empty buffers have already been counted as source buffers but go no further.
    if (buffer.frameLength() == 0) return;
    std::vector<AudioPCMBuffer> ready;
    {
        std::lock_guard lock(inputLock_);
        ready = inputAccumulator_.enqueue(buffer);
    }
    // One buffer may complete no batch, one or several. They are fed after the lock is released,
    // so a slow conversion does not hold up other users of the batcher.
    for (const auto& batch : ready) feedAnalyzerInput(batch);
}

// Takes a fresh session, since the one append saw may have ended. The conversion runs without
// stateLock_, so results and statistics are not held up by it. A batch that cannot be converted is
// dropped, and its time is left out of the busy seconds.
void SpeechAnalyzerTranscriber::feedAnalyzerInput(const AudioPCMBuffer& batch) {
    const auto session = analyzerInputSessionSnapshot();
    if (!session) return;
    const double conversionStart = environment_.clock.monotonicNow();
    auto converted = convert(batch, session->format);
    if (!converted) return;
    const double conversionBusy = environment_.clock.monotonicNow() - conversionStart;
    {
        std::lock_guard lock(stateLock_);
        perf_->conversionBusySeconds += conversionBusy;
    }
    const double convertedSeconds = converted->duration();
    bool recorded = false;
    {
        std::lock_guard lock(stateLock_);
        // The batch is recorded before it is yielded, so the epoch and the latest audio time are
        // in place before the analyser can answer with a result for it. If the session changed
        // during the conversion, the answer is false and the batch is dropped.
        recorded = recordAnalyzerInputLocked(convertedSeconds, batch.frameLength(), session->generation);
    }
    if (!recorded) return;
    const double yieldStart = environment_.clock.monotonicNow();
    session->continuation->yield(std::move(*converted));
    const double yieldBusy = environment_.clock.monotonicNow() - yieldStart;
    std::lock_guard lock(stateLock_);
    perf_->analyzerInputYieldBusySeconds += yieldBusy;
}

std::optional<AnalyzerInput> SpeechAnalyzerTranscriber::convert(const AudioPCMBuffer& batch,
                                                                const SpeechAnalyzerAudioFormat& format) {
    std::lock_guard lock(converterLock_);
    // The converter is kept from batch to batch and rebuilt only when the input format changes,
    // for instance after a switch of microphone. A change of target format goes unnoticed here,
    // which is why start, stop and the drain each clear the converter.
    if (!converter_ || !converterInput_ || !(*converterInput_ == batch.format())) {
        converter_ = std::make_unique<AnalyzerAudioConverter>(batch.format(), format);
        converterInput_ = batch.format();
    }
    return converter_->convert(batch);
}

bool SpeechAnalyzerTranscriber::recordAnalyzerInputLocked(double convertedAudioSeconds, std::size_t sourceFrames,
                                                          std::uint64_t generation) {
    // The caller holds stateLock_. A batch converted for an earlier session, or finished after the
    // stream was taken away, must not advance this session's clock.
    if (generation != generation_ || !inputCont_) return false;
    // Analyser time 0 is the moment the first batch goes in.
    if (audioEpoch_ == 0) audioEpoch_ = environment_.clock.wallNow();
    // This is the analyser's timeline: the sum of the converted durations, so two batches of 0.5 s
    // bring it to 1.0. Adding audioEpoch_ to such a time gives the wall-clock time used in events.
    latestAudioTime_ += convertedAudioSeconds;
    perf_->convertedAudioSeconds += convertedAudioSeconds;
    perf_->analyzerInputBatches += 1;
    perf_->analyzerInputBatchFrames += static_cast<double>(sourceFrames);
    return true;
}

// Sends on the audio that has not yet filled a batch. feedAnalyzerInput needs a live session, so
// stop and the drain must call this before they take the stream away; afterwards the remainder
// would be dropped.
void SpeechAnalyzerTranscriber::flushInputAccumulator(const std::string& reason) {
    std::optional<AudioPCMBuffer> batch;
    {
        std::lock_guard lock(inputLock_);
        batch = inputAccumulator_.take();
    }
    if (!batch || batch->frameLength() == 0) return;
    {
        std::lock_guard lock(stateLock_);
        perf_->analyzerInputFlushes += 1;
    }
    event("speechAnalyzer.input.flush",
          {{"locale", localeID_},
           {"reason", reason},
           {"frames", static_cast<std::uint32_t>(batch->frameLength())},
           {"sampleRate", batch->format().sampleRate}},
          false);
    feedAnalyzerInput(*batch);
}

// MARK: - Results

Task<void> SpeechAnalyzerTranscriber::resultsLoop(std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf,
                                                  std::shared_ptr<SpeechResultStream> results,
                                                  std::uint64_t generation) {
    // The strong reference lasts as long as the loop, so the transcriber cannot be destroyed while
    // results are being read. The weak pointer matters only if the owner lets go before the task
    // first runs.
    auto self = weakSelf.lock();
    if (!self) co_return;
    try {
        while (true) {
            std::function<void(std::function<void(SpeechResultStream::Element)>)> next = [results](auto deliver) {
                results->next(std::move(deliver));
            };
            // Runs when the task is cancelled while it waits for a result; without it the wait
            // would last until the analyser delivers something or ends.
            std::function<void()> stopWaiting = [results] { results->cancelWaiter(); };
            auto element =
                co_await awaitCompletion<SpeechResultStream::Element>(std::move(next), std::move(stopWaiting));
            if (element.isEnd()) {
                // An end with an error is reported whatever the generation; a plain end is silent.
                if (element.error && self->onError) self->onError(element.error);
                co_return;
            }
            {
                std::lock_guard lock(self->stateLock_);
                // Results that arrive after stop or a new start are not handled. During a drain
                // the generation is unchanged, so late results still pass. The lock is released
                // before handleAnalyzerResult, which takes it again itself.
                if (self->generation_ != generation) co_return;
            }
            self->handleAnalyzerResult(*element.value);
        }
    } catch (const CancellationError&) {
        // Stopped, or the drain ran out of time.
    }
}

void SpeechAnalyzerTranscriber::handleAnalyzerResult(const SpeechTranscriptionResult& result) {
    const double receivedAt = environment_.clock.wallNow();
    const std::string plainText = result.plainText();
    const std::string text(UnicodeText::trimmed(plainText));
    if (text.empty()) return;
    std::int64_t sequence = 0;
    {
        std::lock_guard lock(stateLock_);
        // Blank results have returned before this point, so they use up no number: "a", " ", "b"
        // are numbered 1 and 2.
        sequence = static_cast<std::int64_t>(++rawResultSequence_);
    }
    const auto runs = AppleResultMapping::aggregate(SpeechAnalyzerResultRecords::runTimings(result));
    // The candidate is the form in which a result is compared by the reconciler. It is built for
    // partials too, because a later final may be weighed against it.
    const auto candidate =
        SpeechAnalyzerResultRecords::reconcileCandidate(text, result.isFinal, receivedAt, sequence, runs,
                                                        engineSnapshot());

    // Diagnostics see every result before anything of ours acts on it: the summary first, then the raw record.
    if (onSummaryResult) {
        // The clock covers the snapshot and the callback, so the cost of diagnostics shows up in
        // the statistics. `pending` tells whether an earlier partial is still waiting, as this
        // result has not been queued yet.
        const double began = environment_.clock.monotonicNow();
        const auto snapshot = engineSnapshot();
        const bool pending = hasPendingPartial();
        onSummaryResult(SpeechAnalyzerResultRecords::summaryRecord(
            candidate, static_cast<std::int64_t>(result.alternatives.size()), localeID_, snapshot, pending));
        const double busy = environment_.clock.monotonicNow() - began;
        updatePerf([busy](Perf& perf) {
            perf.appleSummaryBusySeconds += busy;
            perf.appleSummaryResults += 1;
        });
    }
    if (onRawResult) {
        const double began = environment_.clock.monotonicNow();
        const auto snapshot = engineSnapshot();
        const bool pending = hasPendingPartial();
        onRawResult(SpeechAnalyzerResultRecords::rawRecord(result, text, result.isFinal, receivedAt, sequence,
                                                           localeID_, snapshot, pending));
        const double busy = environment_.clock.monotonicNow() - began;
        updatePerf([busy](Perf& perf) {
            perf.appleFullRawBusySeconds += busy;
            perf.appleFullRawResults += 1;
        });
    }

    if (result.isFinal) {
        handleFinal(result, candidate, runs, receivedAt);
    } else {
        handlePartial(text, candidate, runs, receivedAt);
    }
}

bool SpeechAnalyzerTranscriber::hasPendingPartial() const {
    std::lock_guard lock(partialLock_);
    return pendingPartialText_.has_value();
}

void SpeechAnalyzerTranscriber::handlePartial(const std::string& text, AppleFinalReconcileCandidate candidate,
                                              const AppleResultMapping::RunAggregate& runs, double receivedAt) {
    {
        std::lock_guard lock(stateLock_);
        // Speech well past the window means the substituted partial's fragments are over.
        if (isFinite(runs.audioStart) && suppressedFinalsUntilAudioTime_ &&
            *suppressedFinalsUntilAudioTime_ + partialClearsWindowMargin < *runs.audioStart) {
            // With a window up to 10.0 s, a partial starting at 10.3 clears it and one starting at
            // 10.2 does not, because the start must lie past 10.25.
            suppressedFinalsUntilAudioTime_.reset();
        }
        // Every partial is remembered here, including those that coalescing later overwrites, so a
        // final is compared with the newest text the analyser gave. The object is constant and
        // shared, so handleFinal can copy the pointer under the lock and read it afterwards.
        lastApplePartialCandidate_ = std::make_shared<const AppleFinalReconcileCandidate>(std::move(candidate));
    }
    // Called after the lock is released, because queuePartial updates the counters and takes
    // stateLock_ for that.
    queuePartial(text, receivedAt);
}

void SpeechAnalyzerTranscriber::handleFinal(const SpeechTranscriptionResult& result,
                                            const AppleFinalReconcileCandidate& candidate,
                                            const AppleResultMapping::RunAggregate& runs, double receivedAt) {
    // Copies what the reconciler needs and lets it run without the lock. Its decision then sets
    // the suppression window and settles whether an event goes out at all.
    std::shared_ptr<const AppleFinalReconcileCandidate> lastPartial;
    std::optional<double> window;
    {
        std::lock_guard lock(stateLock_);
        lastPartial = lastApplePartialCandidate_;
        window = suppressedFinalsUntilAudioTime_;
    }
    const auto outcome = AppleFinalReconciler::reconcile(
        candidate, lastPartial ? std::optional(*lastPartial) : std::nullopt, window);
    // Reported for each final before the decision is acted on, so dropped finals are seen as well.
    if (onReconcileDecision) onReconcileDecision(outcome.record);

    using Decision = AppleFinalReconcileDecisionRecord::Decision;
    switch (outcome.record.decision) {
        case Decision::useFinal: {
            std::lock_guard lock(stateLock_);
            perf_->appleReconcileUseFinal += 1;
            // An accepted final ends the window only if it reaches clearly past it. With a window
            // up to 10.0 s, an end at 10.2 clears it, while an end at 10.1 leaves it open for
            // further fragments.
            if (isFinite(runs.audioEnd) && suppressedFinalsUntilAudioTime_ &&
                *suppressedFinalsUntilAudioTime_ + finalClearsWindowMargin < *runs.audioEnd) {
                suppressedFinalsUntilAudioTime_.reset();
            }
            break;
        }
        case Decision::useLastPartial: {
            std::lock_guard lock(stateLock_);
            perf_->appleReconcileUseLastPartial += 1;
            // The partial's text is sent in place of the final's. Later finals are judged against
            // this window, which replaces any earlier one.
            suppressedFinalsUntilAudioTime_ = outcome.record.suppressedFinalsUntilAudioTime;
            break;
        }
        case Decision::dropSuppressedFinal: {
            std::lock_guard lock(stateLock_);
            perf_->appleReconcileDropSuppressed += 1;
            // Here the margin is subtracted, since a dropped fragment that nearly reaches the
            // window's end is taken as the last one. With a window up to 10.0 s, an end at 9.9
            // closes it and an end at 9.5 keeps it open.
            if (isFinite(runs.audioEnd) && suppressedFinalsUntilAudioTime_ &&
                *suppressedFinalsUntilAudioTime_ - finalClearsWindowMargin <= *runs.audioEnd) {
                suppressedFinalsUntilAudioTime_.reset();
            }
            lastApplePartialCandidate_.reset();
            // Nothing is sent for a dropped final, so the segment start and the revision count
            // also stay as they are.
            return;
        }
    }
    emitFinal(result, outcome, receivedAt);
}

void SpeechAnalyzerTranscriber::emitFinal(const SpeechTranscriptionResult& result,
                                          const AppleFinalReconcileOutcome& outcome, double receivedAt) {
    // The text comes from the outcome and may be the last partial's rather than the final's. If it
    // is blank, no event goes out and only the remembered partial is cleared.
    const std::string text(UnicodeText::trimmed(outcome.text));
    if (text.empty()) {
        std::lock_guard lock(stateLock_);
        lastApplePartialCandidate_.reset();
        return;
    }
    // A partial still waiting for its window is covered by this final and must not follow it.
    discardPendingPartial();

    const double began = environment_.clock.monotonicNow();
    // The timing is read from the final itself, even when the text was taken from a partial. Word
    // times include the epoch, while the span stays in analyser seconds.
    const auto timing = timingInfo(result, engineSnapshot().audioEpoch);
    if (timing.timedRunCount == 0) {
        SpeechAnalyzerLog::notice([&] {
            return "Lumenvale SpeechAnalyzer: final had no audioTimeRange runs (runs=" +
                   std::to_string(timing.runCount) + ", locale=" + localeID_ + ")";
        });
    }
    const double busy = environment_.clock.monotonicNow() - began;
    const double characters = static_cast<double>(UnicodeText::characterCount(text));
    updatePerf([&](Perf& perf) {
        perf.timingBusySeconds += busy;
        perf.timingRuns += timing.runCount;
        perf.timedRuns += timing.timedRunCount;
        perf.timedWords += timing.words ? static_cast<double>(timing.words->size()) : 0;
        perf.finalEvents += 1;
        perf.finalCharacters += characters;
    });

    const auto snapshot = engineSnapshot();
    const bool hasEpoch = snapshot.audioEpoch > 0;
    // Start and end are chosen separately: first the outcome's audio times, then the span of the
    // timed runs, and last the segment start or the time of receipt. With an epoch of 1000 and
    // selected times of 2.0 and 3.5, the event runs from 1002 to 1003.5.
    double start = snapshot.segmentStart;
    if (isFinite(outcome.selectedAudioStartSeconds) && hasEpoch) {
        start = snapshot.audioEpoch + *outcome.selectedAudioStartSeconds;
    } else if (timing.span) {
        // No check of the epoch is needed in this branch, because timingInfo gives a span only
        // when the epoch it was passed is above 0.
        start = snapshot.audioEpoch + timing.span->first;
    }
    double end = receivedAt;
    if (isFinite(outcome.selectedAudioEndSeconds) && hasEpoch) {
        end = snapshot.audioEpoch + *outcome.selectedAudioEndSeconds;
    } else if (timing.span) {
        end = snapshot.audioEpoch + timing.span->second;
    }
    // Without an epoch the words' times are analyser seconds, not wall-clock times: they are left out rather
    // than handed on as moments of 1970.
    auto words = outcome.shouldKeepFinalWordTimings && hasEpoch ? timing.words : std::nullopt;
    if (onEvent) onEvent(ASREvent::final(text, start, end, EndpointReason::engineFinal, std::move(words)));

    // The analyser may forget the audio this final covered.
    std::optional<double> covered;
    // This is in analyser seconds, unlike `start` and `end` above. With neither a selected end nor
    // a span nothing is known to be covered, and no audio is given up.
    if (isFinite(outcome.selectedAudioEndSeconds)) {
        covered = outcome.selectedAudioEndSeconds;
    } else if (timing.span) {
        covered = timing.span->second;
    }
    if (covered) requestAnalysisCancellation(*covered, "engineFinal", false);

    std::lock_guard lock(stateLock_);
    // The next segment begins no earlier than the receipt of this final: an end at 1003.5 received
    // at 1004 gives 1004. Revision 0 makes the next partial number 1.
    segmentStart_ = std::max(end, receivedAt);
    revision_ = 0;
    lastApplePartialCandidate_.reset();
}

// The analyser times whole runs, so a run's time is shared out evenly among its words. At epoch
// 1000, a run from 2.0 to 3.0 with two words gives 1002.0 to 1002.5 and 1002.5 to 1003.0.
SpeechAnalyzerTranscriber::TimingInfo SpeechAnalyzerTranscriber::timingInfo(const SpeechTranscriptionResult& result,
                                                                           double audioEpoch) {
    TimingInfo info;
    std::vector<ASRWordTiming> words;
    std::optional<std::pair<double, double>> span;
    double cursor = 0;
    for (const auto& run : result.runs) {
        ++info.runCount;
        // A run without a usable time range gets zero length at the end of the run before it, or
        // at 0 if it comes first. Its words therefore stay in the list and keep their order.
        double start = cursor;
        double end = cursor;
        if (run.audioTimeRange && std::isfinite(run.audioTimeRange->start) &&
            std::isfinite(run.audioTimeRange->end)) {
            ++info.timedRunCount;
            start = run.audioTimeRange->start;
            // A range that ends before it starts is cut to zero length, so no word gets a negative
            // duration.
            end = std::max(run.audioTimeRange->end, start);
            span = span ? std::pair(std::min(span->first, start), std::max(span->second, end))
                        : std::pair(start, end);
        }
        const auto pieces = RecogniserText::words(run.text);
        const double step = pieces.empty() ? 0 : (end - start) / static_cast<double>(pieces.size());
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            const double wordStart = audioEpoch + start + static_cast<double>(index) * step;
            // The last word takes the run's end directly rather than a sum of steps, so rounding
            // cannot leave a gap before the next run.
            const double wordEnd = index + 1 == pieces.size() ? audioEpoch + end
                                                               : audioEpoch + start + static_cast<double>(index + 1) * step;
            words.push_back(ASRWordTiming{std::string(pieces[index]), wordStart, wordEnd});
        }
        cursor = end;
    }
    // If no run was timed, all words would sit at the epoch itself, so none are returned.
    // Otherwise the words of untimed runs are included with their zero-length times.
    if (info.timedRunCount > 0 && !words.empty()) info.words = std::move(words);
    if (info.timedRunCount > 0 && audioEpoch > 0) info.span = span;
    return info;
}

// MARK: - Partial coalescing

void SpeechAnalyzerTranscriber::queuePartial(std::string text, double timestamp) {
    updatePerf([](Perf& perf) { perf.rawPartialResults += 1; });
    bool replaced = false;
    {
        std::lock_guard lock(partialLock_);
        replaced = pendingPartialText_.has_value();
        // Text and timestamp are replaced together: what goes out at the end of the window is the
        // newest partial with its own time of receipt, not that of the first one queued.
        pendingPartialText_ = std::move(text);
        pendingPartialTimestamp_ = timestamp;
        // A running window is never restarted: a partial waits at most one window after the first one queued.
        if (!partialEmitTask_) {
            // The task carries the current coalescing generation. If the partial is discarded just
            // as the timer fires, the number no longer matches and the late flush does nothing.
            partialEmitTask_ = spawn(environment_.tasks, emitPendingPartialAfterWindow(
                                                             weak_from_this(), environment_.timers,
                                                             partialCoalesceGeneration_));
        }
    }
    if (replaced) updatePerf([](Perf& perf) { perf.coalescedPartialResults += 1; });
}

Task<void> SpeechAnalyzerTranscriber::emitPendingPartialAfterWindow(std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf,
                                                                    TimerService& timers,
                                                                    std::uint64_t coalesceGeneration) {
    try {
        // Only a weak pointer is held during the sleep, so a waiting partial does not keep the
        // transcriber alive. The timer service is a reference and must outlive the task.
        co_await sleepFor(timers, partialCoalesceWindowSeconds);
    } catch (const CancellationError&) {
        co_return;  // discarded
    }
    if (auto self = weakSelf.lock()) self->flushPendingPartial(coalesceGeneration);
}

void SpeechAnalyzerTranscriber::flushPendingPartial(std::uint64_t coalesceGeneration) {
    std::optional<std::string> text;
    double timestamp = 0;
    {
        std::lock_guard lock(partialLock_);
        // Cancelling the timer task can come too late if its sleep is already over. This check
        // under the lock keeps such a task from sending, or clearing away, a partial that was
        // queued after the discard.
        if (coalesceGeneration != partialCoalesceGeneration_) return;
        text = std::exchange(pendingPartialText_, std::nullopt);
        timestamp = std::exchange(pendingPartialTimestamp_, 0);
        // Frees the slot, so that the next partial opens a new window. If the old handle stayed,
        // queuePartial would store text that no timer sends.
        partialEmitTask_.reset();
    }
    if (text) emitPartial(std::move(*text), timestamp);
}

void SpeechAnalyzerTranscriber::emitPendingPartialNow() {
    std::optional<std::string> text;
    double timestamp = 0;
    std::optional<TaskHandle<void>> emitTask;
    {
        std::lock_guard lock(partialLock_);
        // Raised in the same locked step that takes the text, so the window's own task can no
        // longer send it a second time.
        ++partialCoalesceGeneration_;
        text = std::exchange(pendingPartialText_, std::nullopt);
        timestamp = std::exchange(pendingPartialTimestamp_, 0);
        emitTask = std::exchange(partialEmitTask_, std::nullopt);
    }
    if (emitTask) emitTask->cancel();
    if (text) emitPartial(std::move(*text), timestamp);
}

void SpeechAnalyzerTranscriber::emitPartial(std::string text, double timestamp) {
    int revision = 0;
    {
        std::lock_guard lock(stateLock_);
        // Revisions count the partials sent, not those received, and begin again at 1 after each
        // final or reset. Numbering at this point leaves no gaps for coalesced partials.
        revision = ++revision_;
        perf_->partialEvents += 1;
    }
    if (onEvent) onEvent(ASREvent::partial(std::move(text), revision, timestamp));
}

// MARK: - Finalisation and cancellation

std::optional<SpeechAnalyzerTranscriber::FinalizationPlan> SpeechAnalyzerTranscriber::makeFinalizationPlanLocked(
    double now) {
    // The caller holds stateLock_. There is nothing to finalise without a session, or before the
    // first batch has set the epoch.
    if (!analyzer_ || !inputCont_ || !(audioEpoch_ > 0)) return std::nullopt;
    const double cutoff = std::max(latestAudioTime_ - finalizeSafetyTailSeconds, 0.0);
    // Written as a negated comparison, so a cutoff that is not a number is refused too.
    if (!(cutoff > finalizeMinCutoffSeconds)) return std::nullopt;
    // Either step is enough: new audio since the last request, or time passed since then. The
    // last-request values change only when a plan is given, so refused calls do not push the next
    // one back.
    const bool audioAdvanced = cutoff - lastFinalizeRequestAudioTime_ >= finalizeMinAudioStepSeconds;
    const bool wallAdvanced = now - lastFinalizeRequestWallTime_ >= finalizeMinWallStepSeconds;
    if (!audioAdvanced && !wallAdvanced) return std::nullopt;
    lastFinalizeRequestAudioTime_ = cutoff;
    lastFinalizeRequestWallTime_ = now;
    // The plan has its own pointer to the analyser, so the request can still be carried out after
    // stop has cleared the field.
    return FinalizationPlan{analyzer_, cutoff, latestAudioTime_, generation_};
}

// Asks the analyser to settle its text up to shortly before the newest audio. The plan is made
// under the lock, while the event and the analyser call happen outside it. The call returns at
// once and the task runs on by itself.
void SpeechAnalyzerTranscriber::requestFinalization(std::string reason) {
    const double now = environment_.clock.wallNow();
    std::optional<FinalizationPlan> plan;
    {
        std::lock_guard lock(stateLock_);
        plan = makeFinalizationPlanLocked(now);
    }
    if (!plan) return;
    event("speechAnalyzer.finalize.request",
          {{"locale", localeID_},
           {"reason", reason},
           {"audioCutoff", plan->cutoff},
           {"latestAudioTime", plan->latestAudioTime},
           {"generation", plan->generation}},
          false);
    // The lambda captures nothing and takes everything as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would sit in the lambda object, which is gone once this
    // function returns and the task is still running.
    auto body = [](std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf, FinalizationPlan plan, std::string locale,
                   std::string reason, RuntimeEventSink runtimeEvent) -> Task<void> {
        auto analyzer = plan.analyzer;
        // The analyser gets the rounded time, so 3.14159 becomes 3.142; the events carry the
        // unrounded cutoff.
        const double through = milliseconds(plan.cutoff);
        AnalyzerOperation finalize = [analyzer, through](auto done) { analyzer->finalize(through, done); };
        auto error = co_await analyzerCall(std::move(finalize));
        nlohmann::json fields = {
            {"locale", locale}, {"reason", reason}, {"audioCutoff", plan.cutoff}, {"generation", plan.generation}};
        if (error) {
            fields["error"] = SpeechAnalyzerErrorText::describe(error);
            if (runtimeEvent)
                runtimeEvent("speechAnalyzer.finalize.failed", fields, true, std::source_location::current());
            co_return;
        }
        if (runtimeEvent) runtimeEvent("speechAnalyzer.finalize.done", fields, false, std::source_location::current());
        // Only after a successful finalisation is the audio before the cutoff given up; a failure
        // has returned above and leaves it available. makeCancellationPlanLocked takes off a
        // further tail of its own.
        if (auto self = weakSelf.lock()) self->requestAnalysisCancellation(plan.cutoff, "finalize." + reason, false);
    };
    spawn(environment_.tasks,
          body(weak_from_this(), std::move(*plan), localeID_, std::move(reason), environment_.runtimeEvent));
}

std::optional<SpeechAnalyzerTranscriber::CancellationPlan> SpeechAnalyzerTranscriber::makeCancellationPlanLocked(
    double beforeAudioTime, bool force) {
    // The caller holds stateLock_. A final that arrives during a drain also ends up here and is
    // refused, because the drain has already taken the analyser.
    if (!analyzer_ || !inputCont_) return std::nullopt;
    if (!std::isfinite(beforeAudioTime)) return std::nullopt;
    const double cutoff = std::max(beforeAudioTime - cancelSafetyTailSeconds, 0.0);
    if (!(cutoff > cancelMinCutoffSeconds)) return std::nullopt;
    // `force` skips only this step check. A forced request with too small a cutoff has already
    // been refused above.
    if (!force && cutoff - lastCancelRequestAudioTime_ < cancelMinAudioStepSeconds) return std::nullopt;
    lastCancelRequestAudioTime_ = cutoff;
    perf_->cancelRequests += 1;
    // The maximum keeps the figure from falling when a forced request has an earlier cutoff than
    // the one before it.
    perf_->canceledAudioSeconds = std::max(perf_->canceledAudioSeconds, cutoff);
    return CancellationPlan{analyzer_, cutoff, beforeAudioTime, latestAudioTime_, generation_};
}

// Tells the analyser to drop its work on audio before a given analyser time. It takes stateLock_
// itself, so callers must have released it. Refused requests leave no event.
void SpeechAnalyzerTranscriber::requestAnalysisCancellation(double beforeAudioTime, const std::string& reason,
                                                            bool force) {
    std::optional<CancellationPlan> plan;
    {
        std::lock_guard lock(stateLock_);
        plan = makeCancellationPlanLocked(beforeAudioTime, force);
    }
    if (!plan) return;
    event("speechAnalyzer.cancel.request",
          {{"locale", localeID_},
           {"reason", reason},
           {"audioCutoff", plan->cutoff},
           {"sourceAudioTime", plan->sourceAudioTime},
           {"latestAudioTime", plan->latestAudioTime},
           {"generation", plan->generation}},
          false);
    auto body = [](std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf, CancellationPlan plan, std::string locale,
                   std::string reason, RuntimeEventSink runtimeEvent) -> Task<void> {
        auto analyzer = plan.analyzer;
        const double before = milliseconds(plan.cutoff);
        std::function<void(std::function<void(bool)>)> cancel = [analyzer, before](auto done) {
            // This completion carries no result, so it is turned into a plain `true` for the
            // awaiting task.
            analyzer->cancelAnalysis(before, [done] { done(true); });
        };
        co_await awaitCompletion<bool>(std::move(cancel));
        // The count is skipped if the transcriber is gone by now. The event below still goes out,
        // since the sink was passed in by value.
        if (auto self = weakSelf.lock()) {
            std::lock_guard lock(self->stateLock_);
            self->perf_->cancelDone += 1;
        }
        if (runtimeEvent) {
            runtimeEvent(
                "speechAnalyzer.cancel.done",
                {{"locale", locale}, {"reason", reason}, {"audioCutoff", plan.cutoff}, {"generation", plan.generation}},
                false, std::source_location::current());
        }
    };
    spawn(environment_.tasks, body(weak_from_this(), std::move(*plan), localeID_, reason, environment_.runtimeEvent));
}

// MARK: - Stop, drain, reset

void SpeechAnalyzerTranscriber::discardPendingPartial() {
    std::optional<TaskHandle<void>> emitTask;
    {
        std::lock_guard lock(partialLock_);
        // The new generation stops a timer task that is already past its sleep, and the cancel
        // below ends one that is still sleeping. Both are needed for the partial to stay unsent.
        ++partialCoalesceGeneration_;
        pendingPartialText_.reset();
        pendingPartialTimestamp_ = 0;
        emitTask = std::exchange(partialEmitTask_, std::nullopt);
    }
    if (emitTask) emitTask->cancel();
}

SpeechAnalyzerTranscriber::SessionTeardown SpeechAnalyzerTranscriber::teardownSessionLocked(bool bumpGeneration) {
    if (bumpGeneration) ++generation_;
    // The caller holds stateLock_. The session's objects are moved out so that the caller can
    // finish and cancel them after releasing it. From here on input snapshots and plans come back
    // empty, and a second teardown gets nothing to act on.
    SessionTeardown teardown{std::exchange(analyzer_, nullptr), std::exchange(inputCont_, nullptr),
                             std::exchange(resultsTask_, std::nullopt)};
    transcriber_.reset();
    analyzerFormat_.reset();
    lastApplePartialCandidate_.reset();
    suppressedFinalsUntilAudioTime_.reset();
    return teardown;
}

// Ends the session without waiting for outstanding results. The order matters: the waiting partial
// is discarded first, the last audio is flushed while the session still exists, and only then is
// the session taken down and its stream finished.
void SpeechAnalyzerTranscriber::stop() {
    discardPendingPartial();
    {
        std::lock_guard lock(stateLock_);
        lastApplePartialCandidate_.reset();
        suppressedFinalsUntilAudioTime_.reset();
    }
    // The last partial batch still goes into the stream.
    flushInputAccumulator("stop");
    SessionTeardown teardown;
    {
        std::lock_guard lock(stateLock_);
        // The raised generation makes the results loop leave even if a result reaches it before
        // the cancellation below does.
        teardown = teardownSessionLocked(true);
    }
    {
        std::lock_guard lock(converterLock_);
        converter_.reset();
        converterInput_.reset();
    }
    if (teardown.inputContinuation) teardown.inputContinuation->finish();
    if (teardown.resultsTask) teardown.resultsTask->cancel();
    if (teardown.analyzer) {
        // The analyser finishes the audio it was given; nobody listens to its results any more.
        auto finish = [](std::shared_ptr<SpeechAnalyzer> analyzer) -> Task<void> {
            AnalyzerOperation finishInput = [analyzer](auto done) {
                analyzer->finalizeAndFinishThroughEndOfInput(done);
            };
            co_await analyzerCall(std::move(finishInput));
        };
        // The task holds the analyser until it has finished, so stop can return at once although
        // its own field is already empty.
        spawn(environment_.tasks, finish(std::move(teardown.analyzer)));
    }
}

Task<void> SpeechAnalyzerTranscriber::finishDrainingAndStop() {
    // A partial waiting at this moment is dropped, while partials that arrive during the drain can
    // still go out.
    discardPendingPartial();
    flushInputAccumulator("finishDraining");
    SessionTeardown teardown;
    {
        // The generation and the results task stay, so the results loop keeps delivering while draining.
        std::lock_guard lock(stateLock_);
        teardown.analyzer = std::exchange(analyzer_, nullptr);
        teardown.inputContinuation = std::exchange(inputCont_, nullptr);
        // Copied rather than moved out, so a stop during the drain still finds the results task
        // and can cancel it.
        teardown.resultsTask = resultsTask_;
        transcriber_.reset();
        analyzerFormat_.reset();
    }
    {
        std::lock_guard lock(converterLock_);
        converter_.reset();
        converterInput_.reset();
    }
    if (teardown.inputContinuation) teardown.inputContinuation->finish();

    if (teardown.analyzer || teardown.resultsTask) {
        // Two tasks compete for this gate: the drain resumes it with false, the timer with true,
        // and the first one decides. It is shared because the slower task may reach it after this
        // function has moved on.
        auto gate = std::make_shared<OneShotAsyncBool>();
        auto drain = [](std::shared_ptr<SpeechAnalyzer> analyzer, std::optional<TaskHandle<void>> resultsTask,
                        std::shared_ptr<OneShotAsyncBool> gate) -> Task<void> {
            if (analyzer) {
                AnalyzerOperation finishInput = [analyzer](auto done) {
                    analyzer->finalizeAndFinishThroughEndOfInput(done);
                };
                // The error is not looked at here; whether it succeeded or not, the drain goes on
                // to wait for the results loop.
                co_await analyzerCall(std::move(finishInput));
            }
            // The results loop ends when the analyser's results end.
            if (resultsTask) co_await resultsTask->value();
            gate->resume(false);
        };
        auto limit = [](TimerService& timers, std::shared_ptr<OneShotAsyncBool> gate) -> Task<void> {
            try {
                co_await sleepFor(timers, drainTimeoutSeconds);
            } catch (const CancellationError&) {
            }
            // A cancelled timer comes through here as well. That changes nothing, since this
            // function cancels it only after the gate's value has been read.
            gate->resume(true);
        };
        auto drainTask = spawn(environment_.tasks, drain(teardown.analyzer, teardown.resultsTask, gate));
        auto timerTask = spawn(environment_.tasks, limit(environment_.timers, gate));
        const bool timedOut = co_await gate->value();
        if (timedOut) {
            {
                std::lock_guard lock(stateLock_);
                perf_->drainTimeouts += 1;
            }
            const auto snapshot = engineSnapshot();
            event("speechAnalyzer.drain.timeout",
                  {{"locale", localeID_},
                   {"latestAudioTime", snapshot.latestAudioTime},
                   {"generation", snapshot.generation}},
                  false);
            // The drain may be waiting for the analyser or for the results loop, so all three are
            // ended: the drain task, the loop and the analyser. The analyser's forced finish is
            // not awaited, or a stuck analyser could hold up the return beyond the time limit.
            drainTask.cancel();
            if (teardown.resultsTask) teardown.resultsTask->cancel();
            if (teardown.analyzer) {
                auto cancelAndFinish = [](std::shared_ptr<SpeechAnalyzer> analyzer) -> Task<void> {
                    std::function<void(std::function<void(bool)>)> cancelNow = [analyzer](auto done) {
                        analyzer->cancelAndFinishNow([done] { done(true); });
                    };
                    co_await awaitCompletion<bool>(std::move(cancelNow));
                };
                spawn(environment_.tasks, cancelAndFinish(teardown.analyzer));
            }
        }
        timerTask.cancel();
    }
    // A partial the analyser gave while draining goes out before the drain returns, not after the session ended.
    emitPendingPartialNow();
    std::lock_guard lock(stateLock_);
    // Raised only now, because a change before the drain would have made the results loop refuse
    // the results being waited for. From here on late ones are ignored.
    ++generation_;
    resultsTask_.reset();
    lastApplePartialCandidate_.reset();
    suppressedFinalsUntilAudioTime_.reset();
}

// Begins a new segment within the running session. The stream, generation, epoch and audio time
// all stay, so feeding goes on and later results are still accepted; only the work on earlier
// audio is given up.
void SpeechAnalyzerTranscriber::reset() {
    discardPendingPartial();
    const auto snapshot = engineSnapshot();
    // Has to come before the lock below, which it needs for itself. It is forced because a reset
    // should count even if little audio has passed since the last request.
    requestAnalysisCancellation(snapshot.latestAudioTime, "recognizerReset", true);
    std::lock_guard lock(stateLock_);
    segmentStart_ = environment_.clock.wallNow();
    revision_ = 0;
    lastApplePartialCandidate_.reset();
    suppressedFinalsUntilAudioTime_.reset();
}

// MARK: - Statistics

void SpeechAnalyzerTranscriber::resetPerfCountersLocked() { *perf_ = Perf{}; }

// The update runs while stateLock_ is held, so it should touch only the counters and must not call
// a method that takes the lock.
void SpeechAnalyzerTranscriber::updatePerf(const std::function<void(Perf&)>& update) {
    std::lock_guard lock(stateLock_);
    update(*perf_);
}

// Gives a consistent copy of the session's figures, so that an epoch is not paired with another
// session's audio time. It takes stateLock_ and must not be called while that is held. The values
// are matched by position with the struct's fields.
AnalyzerEngineSnapshot SpeechAnalyzerTranscriber::engineSnapshot() const {
    std::lock_guard lock(stateLock_);
    return AnalyzerEngineSnapshot{generation_,   audioEpoch_, latestAudioTime_,
                                  segmentStart_, revision_,   requestedSpeechOptionStrings_};
}

std::map<std::string, double> SpeechAnalyzerTranscriber::perfStats() const {
    std::lock_guard lock(stateLock_);
    const Perf& p = *perf_;
    // Most keys match their field, but timingBusySeconds is published as
    // timingExtractionBusySeconds. analyzerInputChunkSeconds and fastResultsEnabled are fixed
    // values rather than counters; the latter is 1 because start always turns fast results on.
    return {
        {"fedAudioSeconds", p.fedAudioSeconds},
        {"convertedAudioSeconds", p.convertedAudioSeconds},
        {"conversionBusySeconds", p.conversionBusySeconds},
        {"rawPartialResults", p.rawPartialResults},
        {"appleSummaryResults", p.appleSummaryResults},
        {"appleSummaryBusySeconds", p.appleSummaryBusySeconds},
        {"appleFullRawResults", p.appleFullRawResults},
        {"appleFullRawBusySeconds", p.appleFullRawBusySeconds},
        {"partialEvents", p.partialEvents},
        {"coalescedPartialResults", p.coalescedPartialResults},
        {"finalEvents", p.finalEvents},
        {"finalCharacters", p.finalCharacters},
        {"appleReconcileUseFinal", p.appleReconcileUseFinal},
        {"appleReconcileUseLastPartial", p.appleReconcileUseLastPartial},
        {"appleReconcileDropSuppressed", p.appleReconcileDropSuppressed},
        {"timingExtractionBusySeconds", p.timingBusySeconds},
        {"timingRuns", p.timingRuns},
        {"timedRuns", p.timedRuns},
        {"timedWords", p.timedWords},
        {"cancelRequests", p.cancelRequests},
        {"cancelDone", p.cancelDone},
        {"canceledAudioSeconds", p.canceledAudioSeconds},
        {"drainTimeouts", p.drainTimeouts},
        {"analyzerInputChunkSeconds", analyzerInputChunkSeconds},
        {"analyzerInputSourceBuffers", p.analyzerInputSourceBuffers},
        {"analyzerInputBatches", p.analyzerInputBatches},
        {"analyzerInputBatchFrames", p.analyzerInputBatchFrames},
        {"analyzerInputFlushes", p.analyzerInputFlushes},
        {"analyzerInputYieldBusySeconds", p.analyzerInputYieldBusySeconds},
        {"fastResultsEnabled", 1.0},
    };
}

}  // namespace lumenvale
