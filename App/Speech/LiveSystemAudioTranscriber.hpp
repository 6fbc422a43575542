#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioSource.hpp"
#include "App/Audio/MicrophoneCapture.hpp"
#include "App/Audio/SystemAudioCapture.hpp"
#include "App/Audio/SystemAudioCaptureDelegate.hpp"
#include "App/Preferences/RecogniserDiagnosticsMode.hpp"
#include "App/Recordings/AudioSessionRecorder.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Speech/RecogniserAudioBacklog.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Caption/ASREvent.hpp"
#include "Core/Caption/AudioTranscriber.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/RecognitionOption.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"
#include "Core/Speech/RecogniserRawResultRecord.hpp"
#include "Core/Speech/RecogniserSummaryRecord.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// The live audio pipeline of a captioning session: one capture (system audio or a microphone), the current
// recogniser and the session WAV recorder. Every captured buffer is counted, queued to the recorder and then
// appended to the recogniser, on the capture's own thread and outside every lock; while a starting recogniser gets
// ready, the buffers are held for it (up to maxHeldAudioSeconds) and handed on in order once it is. The recogniser's
// and the recorder's callbacks are re-published as the pipeline's own, so the owner's callbacks survive every
// exchange of recogniser.
//
// start, stop, finishDrainingAndStop and swapEngine run on the main executor (checked in debug builds).
// `transcriberLock_` guards only the recogniser reference and `perfLock_` only the counters; neither is held while
// anything outside is called, and the two are never held together.
class LiveSystemAudioTranscriber final : public SystemAudioCaptureDelegate,
                                         public std::enable_shared_from_this<LiveSystemAudioTranscriber> {
public:
    // Audio held for a recogniser that is getting ready, at most: a model loading on a machine busy enough to
    // take longer is heard from where this much audio before its readiness begins (the recording keeps it all).
    static constexpr double maxHeldAudioSeconds = 60;

    // Makes the recogniser for a recognition option.
    using TranscriberFactory = std::function<std::shared_ptr<AudioTranscriber>(const RecognitionOption&)>;

    // The user's settings the pipeline acts on, read once by each start and each engine exchange.
    struct Settings {
        std::string selectedRecognitionOptionID;  // an unknown identifier falls back to the first option
        bool recordWhileCaptioning = false;
        bool recordLosslessAudio = false;  // only reported here; the recorder's own options decide
        bool sessionDiagnosticsEnabled = false;
        RecogniserDiagnosticsMode recogniserDiagnosticsMode = RecogniserDiagnosticsMode::off;
    };

    // Collaborators; each must outlive the pipeline and every task it started.
    struct Environment {
        Executor& mainExecutor;
        TimerService& mainTimers;
        const Clock& clock;
        std::function<Settings()> settings;  // called on the main executor
        TranscriberFactory makeTranscriber;
        AudioCaptureBackendFactory makeCaptureBackend;  // system audio and every microphone capture
        // Runs on the main executor when the first system-audio buffer of a start arrives.
        std::function<void()> latchSystemAudioGranted;
        RuntimeEventSink runtimeEvent;
        // The session recording's index and the recorder's own reports (production: the process's recording catalog
        // and the runtime event log).
        RecordingCatalog& recordingCatalog;
        RuntimeEventSink recorderEvent;
        AudioSessionRecorder::Options recorderOptions = {};
        // While no session runs, keep the system-audio capture prepared (connected, its stream attached and paused)
        // so that a start only lets the stream go. Off for tests that count the server's steps.
        bool prepareSystemAudioWhileIdle = false;
    };

    // `transcriber` may be empty; when given, its callbacks are attached with diagnostics off.
    static std::shared_ptr<LiveSystemAudioTranscriber> make(std::shared_ptr<AudioTranscriber> transcriber,
                                                            Environment environment);
    ~LiveSystemAudioTranscriber() override;
    LiveSystemAudioTranscriber(const LiveSystemAudioTranscriber&) = delete;
    LiveSystemAudioTranscriber& operator=(const LiveSystemAudioTranscriber&) = delete;

    // Set once by the owner before the first start; each is called on the thread of its source and must hop itself.
    std::function<void(const ASREvent&)> onASREvent;
    std::function<void(double)> onLevel;
    std::function<void(const RecordingMetadata&)> onRecordingStarted;
    std::function<void(const RecordingMetadata&)> onRecordingFinished;
    // The recording held no audio and was deleted; called before the stop that ended it returns.
    std::function<void(const RecordingMetadata&)> onRecordingDiscarded;
    std::function<void(const std::string&)> onError;
    std::function<void(double)> onAudioBufferInfo;
    std::function<void(const RecogniserRawResultRecord&)> onRecogniserRawResult;
    std::function<void(const RecogniserSummaryRecord&)> onRecogniserSummaryResult;
    std::function<void(const RecogniserFinalReconcileDecisionRecord&)> onRecogniserFinalReconcile;
    std::function<void()> onSystemAudioSilent;
    // The recogniser fell behind and skipped ahead to the present (true, seconds skipped so far), or keeps up again
    // (false); from the capture thread. The recording keeps the audio skipped.
    std::function<void(bool behind, double skippedSeconds)> onRecognitionLag;
    // Audio held while the recogniser got ready is still being recognised (true), or has been (false); from the
    // capture thread.
    std::function<void(bool recognising)> onHeldAudioRecognising;
    // The session cannot go on: the server ended the capture, or the recording can no longer be written. Called with
    // the user-facing text on the thread that found out, after every buffer captured before.
    std::function<void(const std::string&)> onFailure;

    // Waits for the capture teardown of an earlier stop(), tears down what a previous session left, then starts the
    // recorder (when recording while captioning or session diagnostics is on), the capture and a new recogniser, in
    // that order, and hands the recogniser the audio heard meanwhile. The first failure undoes everything and is
    // rethrown unchanged.
    Task<void> start(AudioSource source);
    // Stops at once without draining; the capture is released by a task that runs later on the main executor and
    // touches only the capture that was running when stop() was called.
    void stop();
    // Stops the capture (after the teardown of an earlier stop()), lets the recogniser drain through the end of
    // input, then closes the recording.
    Task<void> finishDrainingAndStop();
    // Starts a recogniser for the selected option and puts it in place of the running one, capture continuing.
    // A recogniser whose start fails is stopped and the error rethrown; the running one stays.
    Task<void> swapEngine();

    // The recogniser's statistics with the pipeline's four counters in place of any entry of the same key.
    std::map<std::string, double> perfStats() const;
    void requestFinalization(std::string reason);
    void resetEngine();

    // SystemAudioCaptureDelegate.
    void systemAudioCaptureDidOutput(SystemAudioCapture& capture, const AudioPCMBuffer& buffer) override;
    void systemAudioCaptureDidUpdateLevel(SystemAudioCapture& capture, double level) override;
    void systemAudioCaptureDidStartSilent(SystemAudioCapture& capture) override;
    void systemAudioCaptureDidFail(SystemAudioCapture& capture, const std::string& message) override;
    void systemAudioCaptureDidLoseAudio(SystemAudioCapture& capture, double seconds) override;

    // The current recogniser, for the owner's diagnostics and for tests.
    std::shared_ptr<AudioTranscriber> currentTranscriber() const;
    // A factory making SpeechAnalyzerTranscriber over the given collaborators.
    static TranscriberFactory speechAnalyzerFactory(SpeechAnalyzerTranscriber::Environment environment);

private:
    struct Configured {
        std::shared_ptr<AudioTranscriber> transcriber;
        std::string localeIdentifier;
        EngineCapabilities capabilities;
    };

    explicit LiveSystemAudioTranscriber(Environment environment);

    Configured makeConfiguredTranscriber(const Settings& settings);
    void attachCallbacks(AudioTranscriber& transcriber, RecogniserDiagnosticsMode mode);
    void attachRecorderCallbacks();
    void handle(const AudioPCMBuffer& buffer);
    void reportFailure(std::string_view origin, const std::string& message);
    void noteLostAudio(std::string_view origin, double seconds);
    std::shared_ptr<AudioTranscriber> takeTranscriber();
    std::shared_ptr<AudioTranscriber> readTranscriber() const;
    std::map<std::string, double> wrapperPerfStats() const;
    void stopSystemAudioCapture();
    Task<void> stopCaptures();
    Task<void> awaitCaptureTeardowns();
    Task<void> startCapture(AudioSource source, EngineCapabilities capabilities);
    // Whatever the previous session left goes first, so starts may follow one another without a stop.
    Task<void> endPreviousSession();
    // Starts the capture, then the recogniser; what failed, or nothing.
    Task<std::exception_ptr> startCaptureAndEngine(AudioSource source, const Configured& configured);
    // Prepares the system-audio capture for the next start, when that is wanted; the next start waits for it.
    void prepareNextCapture();
    // Puts the started recogniser in place and hands it the audio held for it; its audio clock starts at the
    // recording's start when there is a recording, else where the held audio was captured.
    void handOnHeldAudio(const std::shared_ptr<AudioTranscriber>& transcriber, std::optional<double> recordingStartedAt);
    Task<void> undoStart(std::shared_ptr<AudioTranscriber> transcriber);
    static Task<void> deferredCaptureTeardown(std::weak_ptr<LiveSystemAudioTranscriber> weakSelf,
                                              std::uint64_t captureGeneration,
                                              std::shared_ptr<MicrophoneCapture> microphone);
    void event(std::string_view name, nlohmann::json fields = nlohmann::json::object(), bool important = false) const;
    static std::int64_t elapsedMS(double since, double now);

    Environment environment_;
    SequenceChecker sequence_{environment_.mainExecutor};
    std::unique_ptr<SystemAudioCapture> capture_;
    std::shared_ptr<MicrophoneCapture> micCapture_;  // main executor only
    // Bumped by every start and stop; a deferred teardown from stop() acts only while it still matches.
    std::uint64_t captureGeneration_ = 0;  // main executor only
    std::vector<TaskHandle<void>> captureTeardowns_;  // main executor only; preparations too
    bool lastSourceWasMicrophone_ = false;            // main executor only

    mutable std::mutex transcriberLock_;
    std::shared_ptr<AudioTranscriber> transcriber_;

    std::unique_ptr<AudioSessionRecorder> recorder_;
    RecogniserAudioBacklog backlog_{maxHeldAudioSeconds};

    mutable std::mutex perfLock_;
    double reportedAudioSampleRate_ = 0;
    bool didLatchSystemAudioPermission_ = false;
    double perfAudioBufferCount_ = 0;
    double perfAudioBufferInfoEvents_ = 0;
    double perfSystemAudioPermissionMarkEvents_ = 0;
    double perfAudioLevelEvents_ = 0;
    double perfCaptureOverruns_ = 0;
    double perfCaptureLostSeconds_ = 0;
};

}  // namespace lumenvale
