#pragma once
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"

namespace lumenvale {

// A deterministic analyser for tests. Input is consumed on the thread that yields it; a scripted result is
// delivered as soon as the audio fed reaches its threshold. Completions run at once on the caller's thread, except
// that finishing can be made to hang until cancelAndFinishNow, as a stuck analyser would. Make it with make_shared.
class FakeSpeechAnalyzer final : public SpeechAnalyzer, public std::enable_shared_from_this<FakeSpeechAnalyzer> {
public:
    struct ScriptedResult {
        double afterAudioSeconds = 0;
        SpeechTranscriptionResult result;
    };

    explicit FakeSpeechAnalyzer(SpeechTranscriberConfiguration configuration = {},
                                std::vector<ScriptedResult> script = {});

    // Set-up.
    void setScript(std::vector<ScriptedResult> script);
    void setResultsAtFinish(std::vector<SpeechTranscriptionResult> results);
    void setHangsWhenFinishing(bool hangs);
    void setPrepareError(std::exception_ptr error);
    void setStartError(std::exception_ptr error);
    void setFinalizeError(std::exception_ptr error);
    // While held, no input is taken from the stream, as from a busy analyser; letting go takes it up again.
    void setHoldsInput(bool holds);
    // While held, gets through `seconds` more of the input waiting, oldest first, as a busy analyser that hears
    // only part of it in its time: a value is taken while any time is left, and a long one uses up time beyond.
    void takeHeldInput(double seconds);
    // While held, a preparation waits, as a model loading on a busy machine; letting go completes it.
    void setHoldsPreparation(bool holds);
    bool isPreparationWaiting() const;
    // Delivers a result now, or ends the results with an error.
    void deliver(SpeechTranscriptionResult result);
    void failResults(std::exception_ptr error);

    // Observation.
    const SpeechTranscriberConfiguration& configuration() const { return configuration_; }
    std::optional<SpeechAnalyzerAudioFormat> preparedFormat() const;
    bool isStarted() const;
    double fedAudioSeconds() const;
    std::size_t inputCount() const;
    // The stretches of the session's audio heard, on the analyser's clock (which runs on across skipped audio):
    // each skip starts a new one.
    std::vector<std::pair<double, double>> heardStretches() const;
    // Input values waiting in the stream.
    std::size_t inputBacklog() const;
    std::vector<double> finalizeRequests() const;
    std::vector<double> cancelRequests() const;
    int finishRequests() const;
    int cancelAndFinishRequests() const;
    bool isFinishPending() const;
    // Every search effort asked for, in order.
    std::vector<SpeechSearchEffort> searchEfforts() const;

    std::shared_ptr<SpeechResultStream> results() override { return results_; }
    void prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) override;
    void start(std::shared_ptr<AnalyzerInputStream> input, Completion done) override;
    void finalize(double audioTime, Completion done) override;
    void cancelAnalysis(double audioTime, std::function<void()> done) override;
    void finalizeAndFinishThroughEndOfInput(Completion done) override;
    void cancelAndFinishNow(std::function<void()> done) override;
    void setSearchEffort(SpeechSearchEffort effort) override;

private:
    void requestInput();
    void consume(AnalyzerInputStream::Element element);

    const SpeechTranscriberConfiguration configuration_;
    std::shared_ptr<SpeechResultStream> results_ = std::make_shared<SpeechResultStream>();
    mutable std::mutex mutex_;
    std::vector<ScriptedResult> script_;
    std::vector<SpeechTranscriptionResult> atFinish_;
    bool hangs_ = false;
    bool holdsInput_ = false;
    double heldInputTime_ = 0;  // takeHeldInput's time left, less what a long value used up
    bool holdsPreparation_ = false;
    Completion waitingPreparation_;
    std::exception_ptr prepareError_, startError_, finalizeError_;
    std::optional<SpeechAnalyzerAudioFormat> preparedFormat_;
    std::shared_ptr<AnalyzerInputStream> input_;
    bool started_ = false;
    bool inputEnded_ = false;
    double fedSeconds_ = 0;
    std::vector<std::pair<double, double>> heardStretches_;
    std::size_t inputCount_ = 0;
    std::vector<double> finalizeRequests_;
    std::vector<double> cancelRequests_;
    int finishRequests_ = 0;
    int cancelAndFinishRequests_ = 0;
    std::vector<SpeechSearchEffort> searchEfforts_;
    Completion pendingFinish_;
};

}  // namespace lumenvale
