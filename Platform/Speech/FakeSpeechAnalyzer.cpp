/*
 * Stands in for a speech analyser: it recognises nothing, but consumes audio batches from an input
 * stream, yields prearranged results and records what it was asked to do. After a successful start
 * it requests one element at a time, and consuming a batch releases the scripted results now due
 * and requests the next. Settings, counters and held completions share one mutex. Results and
 * completions go out after that lock is released, so their receivers can call back into the
 * analyser. Input, preparation and finishing can each be held back, to play a slow or stuck
 * analyser.
 */
#include "Platform/Speech/FakeSpeechAnalyzer.hpp"

#include <utility>

namespace lumenvale {

FakeSpeechAnalyzer::FakeSpeechAnalyzer(SpeechTranscriberConfiguration configuration, std::vector<ScriptedResult> script)
    : configuration_(std::move(configuration)), script_(std::move(script)) {}

void FakeSpeechAnalyzer::setScript(std::vector<ScriptedResult> script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

void FakeSpeechAnalyzer::setResultsAtFinish(std::vector<SpeechTranscriptionResult> results) {
    std::lock_guard lock(mutex_);
    atFinish_ = std::move(results);
}

void FakeSpeechAnalyzer::setHangsWhenFinishing(bool hangs) {
    std::lock_guard lock(mutex_);
    hangs_ = hangs;
}

void FakeSpeechAnalyzer::setPrepareError(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    prepareError_ = error;
}

void FakeSpeechAnalyzer::setStartError(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = error;
}

void FakeSpeechAnalyzer::setFinalizeError(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    finalizeError_ = error;
}

// Clearing the hold asks for input again, because consume() stops the chain of requests while the
// hold is set. Before a successful start there is no stream and the request does nothing.
void FakeSpeechAnalyzer::setHoldsInput(bool holds) {
    {
        std::lock_guard lock(mutex_);
        holdsInput_ = holds;
    }
    if (!holds) requestInput();
}

// Lets held input through by audio time. The allowance carries over between calls, and since
// batches are taken whole it can go below zero: with 0.5 s batches, 0.7 s takes two and leaves
// -0.3 s, so a following call with 0.3 s takes none.
void FakeSpeechAnalyzer::takeHeldInput(double seconds) {
    std::shared_ptr<AnalyzerInputStream> input;
    {
        std::lock_guard lock(mutex_);
        input = input_;
        heldInputTime_ += seconds;
    }
    std::weak_ptr<FakeSpeechAnalyzer> weakSelf = weak_from_this();
    while (input && input->bufferedCount() > 0) {  // asking an empty stream would take the next value yielded too
        {
            std::lock_guard lock(mutex_);
            if (!(heldInputTime_ > 0)) break;
        }
        input->next([weakSelf](AnalyzerInputStream::Element element) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (element.value) {
                // This lock must end before consume(), which takes the same mutex.
                std::lock_guard lock(self->mutex_);
                self->heldInputTime_ -= element.value->duration();
            }
            self->consume(std::move(element));
        });
    }
}

void FakeSpeechAnalyzer::deliver(SpeechTranscriptionResult result) { results_->yield(std::move(result)); }

void FakeSpeechAnalyzer::failResults(std::exception_ptr error) { results_->finish(error); }

std::optional<SpeechAnalyzerAudioFormat> FakeSpeechAnalyzer::preparedFormat() const {
    std::lock_guard lock(mutex_);
    return preparedFormat_;
}

bool FakeSpeechAnalyzer::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

double FakeSpeechAnalyzer::fedAudioSeconds() const {
    std::lock_guard lock(mutex_);
    return fedSeconds_;
}

std::size_t FakeSpeechAnalyzer::inputCount() const {
    std::lock_guard lock(mutex_);
    return inputCount_;
}

std::vector<std::pair<double, double>> FakeSpeechAnalyzer::heardStretches() const {
    std::lock_guard lock(mutex_);
    return heardStretches_;
}

std::size_t FakeSpeechAnalyzer::inputBacklog() const {
    std::shared_ptr<AnalyzerInputStream> input;
    {
        std::lock_guard lock(mutex_);
        input = input_;
    }
    return input ? input->bufferedCount() : 0;
}

std::vector<double> FakeSpeechAnalyzer::finalizeRequests() const {
    std::lock_guard lock(mutex_);
    return finalizeRequests_;
}

std::vector<double> FakeSpeechAnalyzer::cancelRequests() const {
    std::lock_guard lock(mutex_);
    return cancelRequests_;
}

int FakeSpeechAnalyzer::finishRequests() const {
    std::lock_guard lock(mutex_);
    return finishRequests_;
}

int FakeSpeechAnalyzer::cancelAndFinishRequests() const {
    std::lock_guard lock(mutex_);
    return cancelAndFinishRequests_;
}

bool FakeSpeechAnalyzer::isFinishPending() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(pendingFinish_);
}

// The format is recorded even when preparation fails or is held. A held completion waits for
// setHoldsPreparation(false).
void FakeSpeechAnalyzer::prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        preparedFormat_ = format;
        error = prepareError_;
        if (holdsPreparation_) {
            waitingPreparation_ = std::move(done);
            return;
        }
    }
    done(error);
}

void FakeSpeechAnalyzer::setHoldsPreparation(bool holds) {
    Completion done;
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        holdsPreparation_ = holds;
        if (!holds) done = std::exchange(waitingPreparation_, nullptr);
        // Read at release, so an error set while the preparation was waiting is the one reported.
        error = prepareError_;
    }
    if (done) done(error);
}

bool FakeSpeechAnalyzer::isPreparationWaiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(waitingPreparation_);
}

// A start error leaves the stream untouched and the analyser not started. Otherwise the first
// request goes out before `done` is called, so input may be consumed by then.
void FakeSpeechAnalyzer::start(std::shared_ptr<AnalyzerInputStream> input, Completion done) {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = startError_;
        if (!error) {
            started_ = true;
            input_ = input;
        }
    }
    if (!error) requestInput();
    done(error);
}

void FakeSpeechAnalyzer::requestInput() {
    std::shared_ptr<AnalyzerInputStream> input;
    {
        std::lock_guard lock(mutex_);
        if (holdsInput_) return;
        input = input_;
    }
    if (!input) return;
    // The callback holds no ownership, so a request still waiting does not keep the analyser
    // alive. This needs the analyser to be owned by a shared_ptr; otherwise the weak pointer is
    // empty and elements are dropped.
    std::weak_ptr<FakeSpeechAnalyzer> weakSelf = weak_from_this();
    input->next([weakSelf](AnalyzerInputStream::Element element) {
        if (auto self = weakSelf.lock()) self->consume(std::move(element));
    });
}

void FakeSpeechAnalyzer::consume(AnalyzerInputStream::Element element) {
    std::vector<SpeechTranscriptionResult> due;
    Completion finish;
    {
        std::lock_guard lock(mutex_);
        if (!element.value) {
            inputEnded_ = true;
        } else {
            // The clock is the end of the last stretch, and a skip opens a new one. A 1 s batch,
            // then another 1 s batch with 2 s skipped before it, give the stretches 0 to 1 and 3
            // to 4, while fedSeconds_ is 2.
            const double clock = heardStretches_.empty() ? 0 : heardStretches_.back().second;
            const double from = clock + element.value->skippedBefore;
            if (heardStretches_.empty() || element.value->skippedBefore > 0) {
                heardStretches_.emplace_back(from, from);
            }
            heardStretches_.back().second = from + element.value->duration();
            fedSeconds_ += element.value->duration();
            ++inputCount_;
            auto it = script_.begin();
            while (it != script_.end()) {
                // Due times count audio fed, without skipped gaps. The tolerance absorbs rounding:
                // ten batches of 0.1 s sum to slightly under 1, yet a result due at 1 s must come
                // out. The whole script is scanned, so it need not be sorted by time.
                if (it->afterAudioSeconds <= fedSeconds_ + 1e-9) {
                    due.push_back(std::move(it->result));
                    it = script_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    for (auto& result : due) results_->yield(std::move(result));
    // An element without a value ends the input, so nothing more is requested. The result stream
    // stays open until a finish call or failResults().
    if (element.value) requestInput();
}

// Only records the time and reports the configured error; no result is yielded.
void FakeSpeechAnalyzer::finalize(double audioTime, Completion done) {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        finalizeRequests_.push_back(audioTime);
        error = finalizeError_;
    }
    done(error);
}

void FakeSpeechAnalyzer::cancelAnalysis(double audioTime, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        cancelRequests_.push_back(audioTime);
    }
    done();
}

// Does not wait for the input to end. When set to hang, it keeps the completion and leaves the
// final results unsent; clearing the setting later does not complete it, cancelAndFinishNow()
// does.
void FakeSpeechAnalyzer::finalizeAndFinishThroughEndOfInput(Completion done) {
    std::vector<SpeechTranscriptionResult> last;
    {
        std::lock_guard lock(mutex_);
        ++finishRequests_;
        if (hangs_) {
            pendingFinish_ = std::move(done);
            return;
        }
        last = std::exchange(atFinish_, {});
    }
    // The last results must be yielded before the stream is finished, and both come before the
    // completion.
    for (auto& result : last) results_->yield(std::move(result));
    results_->finish();
    done(nullptr);
}

void FakeSpeechAnalyzer::cancelAndFinishNow(std::function<void()> done) {
    Completion pending;
    {
        std::lock_guard lock(mutex_);
        ++cancelAndFinishRequests_;
        // Taking the completion out under the lock ensures that it runs once, even if this is
        // called again. A hanging finish is completed without an error, ahead of this call's own
        // `done`.
        pending = std::exchange(pendingFinish_, nullptr);
        if (input_) input_->abandon();
    }
    results_->finish();
    if (pending) pending(nullptr);
    done();
}

std::vector<SpeechSearchEffort> FakeSpeechAnalyzer::searchEfforts() const {
    std::lock_guard lock(mutex_);
    return searchEfforts_;
}

// Keeps every request in order, repeats included; the effort changes nothing in the results.
void FakeSpeechAnalyzer::setSearchEffort(SpeechSearchEffort effort) {
    std::lock_guard lock(mutex_);
    searchEfforts_.push_back(effort);
}

}  // namespace lumenvale
