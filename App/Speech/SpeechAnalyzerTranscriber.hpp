#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Speech/AnalyzerEngineSnapshot.hpp"
#include "App/Speech/AnalyzerFinalTiming.hpp"
#include "App/Speech/AnalyzerInputFeeder.hpp"
#include "App/Speech/AnalyzerResultsLoop.hpp"
#include "App/Speech/AnalyzerSession.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Caption/AudioTranscriber.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"
#include "Core/Speech/RecogniserRawResultRecord.hpp"
#include "Core/Speech/RecogniserSummaryRecord.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// The live recogniser: one on-device analyser session at a time for the locale it was made for. Captured buffers
// are batched to about 85 ms, converted to the analyser's format and fed to it (AnalyzerInputFeeder); the
// analyser's results become events (AnalyzerResultsLoop): partials coalesced to one per 55 ms, finals checked
// against the last partial by the final-result reconciler and timed on the wall clock through the audio epoch.
// This class runs the session's lifecycle: start, throttled early finalisation and cancellation of analysed audio,
// stop (the session torn down at once) and the drain (the analyser finishes within 3.0 s).
// Four locks guard its state: the session's (AnalyzerSession), the converter's and the input batch's (the feeder)
// and the pending partial's (the results loop's coalescer); none is held while another is taken or while anything
// outside is called.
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
    // Audio that may wait for the analyser before it skips ahead to the present. Above the second or so a decoder
    // that keeps up queues in a burst (a long utterance's lattice, a page-in), and low enough that a caption is
    // at most about 3.5 s old: this, the finalisation's look-ahead (0.45 s) and a batch.
    static constexpr double maxRecogniserLagSeconds = 3.0;
    // After a skip, the analyser counts as caught up once this much audio went in while it kept up.
    static constexpr double caughtUpAudioSeconds = 5.0;

    static std::shared_ptr<SpeechAnalyzerTranscriber> make(std::string localeIdentifier, Environment environment);
    ~SpeechAnalyzerTranscriber() override;

    const std::string& localeID() const { return localeID_; }

    // Diagnostics callbacks, set by the owner before start and left alone while a session runs.
    std::function<void(const RecogniserRawResultRecord&)> onRawResult;
    std::function<void(const RecogniserSummaryRecord&)> onSummaryResult;
    std::function<void(const RecogniserFinalReconcileDecisionRecord&)> onReconcileDecision;
    // The analyser fell so far behind the audio that it skipped ahead to the present (`behind`, with the seconds
    // skipped in this stretch so far), or keeps up again. Called on the capture thread; the audio skipped is not
    // recognised.
    std::function<void(bool behind, double skippedSeconds)> onLagChange;
    // Audio held while the analyser got ready waits for it (true) or has all been taken (false). Called on the
    // capture thread.
    std::function<void(bool waiting)> onHeldAudio;

    // Starts a new session for the construction locale (the argument is not consulted). Throws the asset, prepare
    // or start error of the analyser.
    Task<void> start(std::string localeIdentifier) override;
    // From the capture thread; returns at once.
    void append(const AudioPCMBuffer& buffer) override;
    void setAudioStartTime(double wallSeconds) override;
    void requestFinalization(std::string reason) override;
    void stop() override;
    Task<void> finishDrainingAndStop() override;
    void reset() override;
    std::map<std::string, double> perfStats() const override;

    // Tells the analyser that audio before `beforeAudioTime` − 1.5 s is no longer needed.
    void requestAnalysisCancellation(double beforeAudioTime, const std::string& reason, bool force);
    AnalyzerEngineSnapshot engineSnapshot() const;

    // Where a final's words lie on the wall clock.
    using TimingInfo = AnalyzerFinalTiming;
    static TimingInfo timingInfo(const SpeechTranscriptionResult& result, double audioEpoch) {
        return AnalyzerFinalTiming::of(result, audioEpoch);
    }

    // Makes sure the speech model of a locale is installed, logging what it does; throws when it cannot be.
    static Task<void> installAssetsIfNeeded(SpeechAnalyzerBackend& backend, RuntimeEventSink runtimeEvent,
                                            Executor& blockingWork, std::string localeIdentifier, std::string reason);
    // The names of the chosen transcriber options, in their fixed order.
    static std::vector<std::string> optionStrings(const SpeechTranscriberConfiguration& configuration);

private:
    SpeechAnalyzerTranscriber(std::string localeIdentifier, Environment environment);

    const std::string localeID_;
    Environment environment_;
    AnalyzerSession session_;
    AnalyzerInputFeeder input_;
    // Built by make() once the transcriber is shared: the loop's tasks hold the transcriber weakly.
    std::optional<AnalyzerResultsLoop> results_;
};

}  // namespace lumenvale
