#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Services/SpeechAnalyzer/AnalyzerAudioConverter.hpp"
#include "App/Services/SpeechAnalyzer/AnalyzerEngineSnapshot.hpp"
#include "App/Services/SpeechAnalyzer/AnalyzerInputBatcher.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Caption/ASRWordTiming.hpp"
#include "Core/Caption/AudioTranscriber.hpp"
#include "Core/Runtime/Clock.hpp"
#include "Core/Runtime/Executor.hpp"
#include "Core/Runtime/Task.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/TimerService.hpp"
#include "Core/Speech/AppleFinalReconcileCandidate.hpp"
#include "Core/Speech/AppleFinalReconcileDecisionRecord.hpp"
#include "Core/Speech/AppleFinalReconcileOutcome.hpp"
#include "Core/Speech/AppleResultMapping.hpp"
#include "Core/Speech/AppleSpeechAnalyzerRawResultRecord.hpp"
#include "Core/Speech/AppleSpeechAnalyzerSummaryRecord.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"
#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

// The live recogniser: one on-device analyser session at a time for the locale it was made for. Captured buffers
// are batched to about 85 ms, converted to the analyser's format and fed to it; early finalisation and
// cancellation of analysed audio are throttled; stop tears the session down at once, the drain lets the analyser
// finish within 3.0 s. The analyser's results become events: partials coalesced to one per 55 ms, finals checked
// against the last partial by the final-result reconciler and timed on the wall clock through the audio epoch.
// Four locks guard its state (session, converter, input batch, pending partial); none is held while another is
// taken or while anything outside is called.
class SpeechAnalyzerTranscriber final : public AudioTranscriber,
                                        public std::enable_shared_from_this<SpeechAnalyzerTranscriber> {
public:
    // Collaborators; each must outlive the transcriber and every task it started.
    struct Environment {
        Executor& tasks;  // the transcriber's own tasks: results loop, analyser calls, drain (never the main one)
        TimerService& timers;
        const Clock& clock;
        SpeechAnalyzerBackend& backend;
        RuntimeEventSink runtimeEvent;
        Executor* blockingWork = nullptr;  // model-asset checks; null: the shared thread pool
    };

    static constexpr double finalizeSafetyTailSeconds = 0.45;
    static constexpr double finalizeMinAudioStepSeconds = 0.9;
    static constexpr double finalizeMinWallStepSeconds = 1.2;
    static constexpr double cancelSafetyTailSeconds = 1.5;
    static constexpr double cancelMinAudioStepSeconds = 4.0;
    static constexpr double partialCoalesceWindowSeconds = 0.055;
    static constexpr double analyzerInputChunkSeconds = 0.085;
    static constexpr double finalizeMinCutoffSeconds = 0.2;
    static constexpr double cancelMinCutoffSeconds = 0.5;
    static constexpr double drainTimeoutSeconds = 3.0;

    static std::shared_ptr<SpeechAnalyzerTranscriber> make(std::string localeIdentifier, Environment environment);
    ~SpeechAnalyzerTranscriber() override;

    const std::string& localeID() const { return localeID_; }

    // Diagnostics callbacks, set by the owner before start and left alone while a session runs.
    std::function<void(const AppleSpeechAnalyzerRawResultRecord&)> onRawResult;
    std::function<void(const AppleSpeechAnalyzerSummaryRecord&)> onSummaryResult;
    std::function<void(const AppleFinalReconcileDecisionRecord&)> onReconcileDecision;

    // Starts a new session for the construction locale (the argument is not consulted). Throws the asset, prepare
    // or start error of the analyser.
    Task<void> start(std::string localeIdentifier) override;
    // From the capture thread; returns at once.
    void append(const AudioPCMBuffer& buffer) override;
    void requestFinalization(std::string reason) override;
    void stop() override;
    Task<void> finishDrainingAndStop() override;
    void reset() override;
    std::map<std::string, double> perfStats() const override;

    // Tells the analyser that audio before `beforeAudioTime` − 1.5 s is no longer needed.
    void requestAnalysisCancellation(double beforeAudioTime, const std::string& reason, bool force);
    AnalyzerEngineSnapshot engineSnapshot() const;

    // Where a final's words lie: each run's words spread evenly over its audio time range (an untimed run's words
    // sit at the end of the run before it), mapped onto the wall clock through the audio epoch.
    struct TimingInfo {
        std::optional<std::pair<double, double>> span;  // analyser seconds; absent without a timed run or an epoch
        std::optional<std::vector<ASRWordTiming>> words;  // absent without a timed run or without words
        int runCount = 0;
        int timedRunCount = 0;
    };
    static TimingInfo timingInfo(const SpeechTranscriptionResult& result, double audioEpoch);

    // Makes sure the speech model of a locale is installed, logging what it does; throws when it cannot be.
    static Task<void> installAssetsIfNeeded(SpeechAnalyzerBackend& backend, RuntimeEventSink runtimeEvent,
                                            Executor& blockingWork, std::string localeIdentifier, std::string reason);
    // The names of the chosen transcriber options, in their fixed order.
    static std::vector<std::string> optionStrings(const SpeechTranscriberConfiguration& configuration);

private:
    struct Perf;
    struct InputSession {
        std::shared_ptr<AnalyzerInputStream> continuation;
        SpeechAnalyzerAudioFormat format;
        std::uint64_t generation = 0;
    };
    struct SessionTeardown {
        std::shared_ptr<SpeechAnalyzer> analyzer;
        std::shared_ptr<AnalyzerInputStream> inputContinuation;
        std::optional<TaskHandle<void>> resultsTask;
    };
    struct FinalizationPlan {
        std::shared_ptr<SpeechAnalyzer> analyzer;
        double cutoff = 0;
        double latestAudioTime = 0;
        std::uint64_t generation = 0;
    };
    struct CancellationPlan {
        std::shared_ptr<SpeechAnalyzer> analyzer;
        double cutoff = 0;
        double sourceAudioTime = 0;
        double latestAudioTime = 0;
        std::uint64_t generation = 0;
    };

    SpeechAnalyzerTranscriber(std::string localeIdentifier, Environment environment);

    // Input (batching, conversion, feeding).
    std::optional<InputSession> analyzerInputSessionSnapshot() const;
    void enqueueAnalyzerInput(const AudioPCMBuffer& buffer);
    void feedAnalyzerInput(const AudioPCMBuffer& batch);
    std::optional<AnalyzerInput> convert(const AudioPCMBuffer& batch, const SpeechAnalyzerAudioFormat& format);
    bool recordAnalyzerInputLocked(double convertedAudioSeconds, std::size_t sourceFrames, std::uint64_t generation);
    void flushInputAccumulator(const std::string& reason);

    // Results.
    static Task<void> resultsLoop(std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf,
                                  std::shared_ptr<SpeechResultStream> results, std::uint64_t generation);
    void handleAnalyzerResult(const SpeechTranscriptionResult& result);
    void handlePartial(const std::string& text, AppleFinalReconcileCandidate candidate,
                       const AppleResultMapping::RunAggregate& runs, double receivedAt);
    void handleFinal(const SpeechTranscriptionResult& result, const AppleFinalReconcileCandidate& candidate,
                     const AppleResultMapping::RunAggregate& runs, double receivedAt);
    void emitFinal(const SpeechTranscriptionResult& result, const AppleFinalReconcileOutcome& outcome,
                   double receivedAt);
    bool hasPendingPartial() const;

    // Partial coalescing.
    void queuePartial(std::string text, double timestamp);
    static Task<void> emitPendingPartialAfterWindow(std::weak_ptr<SpeechAnalyzerTranscriber> weakSelf,
                                                    TimerService& timers, std::uint64_t coalesceGeneration);
    void flushPendingPartial(std::uint64_t coalesceGeneration);
    void emitPendingPartialNow();
    void emitPartial(std::string text, double timestamp);

    // Finalisation, cancellation, stop and drain.
    std::optional<FinalizationPlan> makeFinalizationPlanLocked(double now);
    std::optional<CancellationPlan> makeCancellationPlanLocked(double beforeAudioTime, bool force);
    SessionTeardown teardownSessionLocked(bool bumpGeneration);
    void discardPendingPartial();
    void resetPerfCountersLocked();
    void updatePerf(const std::function<void(Perf&)>& update);
    void event(std::string_view name, nlohmann::json fields, bool important) const;

    const std::string localeID_;
    Environment environment_;

    mutable std::mutex stateLock_;
    std::shared_ptr<SpeechAnalyzer> analyzer_;
    std::optional<SpeechTranscriberConfiguration> transcriber_;
    std::shared_ptr<AnalyzerInputStream> inputCont_;
    std::optional<TaskHandle<void>> resultsTask_;
    std::optional<SpeechAnalyzerAudioFormat> analyzerFormat_;
    double segmentStart_ = 0;
    int revision_ = 0;
    std::uint64_t rawResultSequence_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<std::string> requestedSpeechOptionStrings_;
    double audioEpoch_ = 0;
    double latestAudioTime_ = 0;
    double lastFinalizeRequestAudioTime_;
    double lastFinalizeRequestWallTime_ = 0;
    double lastCancelRequestAudioTime_ = 0;
    std::shared_ptr<const AppleFinalReconcileCandidate> lastApplePartialCandidate_;
    std::optional<double> suppressedFinalsUntilAudioTime_;
    std::unique_ptr<Perf> perf_;

    std::mutex converterLock_;
    std::unique_ptr<AnalyzerAudioConverter> converter_;
    std::optional<AudioFormat> converterInput_;

    std::mutex inputLock_;
    AnalyzerInputBatcher inputAccumulator_{analyzerInputChunkSeconds};

    mutable std::mutex partialLock_;
    std::optional<std::string> pendingPartialText_;
    double pendingPartialTimestamp_ = 0;
    std::optional<TaskHandle<void>> partialEmitTask_;
    std::uint64_t partialCoalesceGeneration_ = 0;
};

}  // namespace lumenvale
