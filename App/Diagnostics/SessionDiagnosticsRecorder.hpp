#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioSource.hpp"
#include "App/Diagnostics/DiagnosticsRunContextSnapshots.hpp"
#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Diagnostics/PerfPipelineSnapshotProbe.hpp"
#include "App/Diagnostics/PerfSampling.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/Logs/ASREventLog.hpp"
#include "Core/Caption/Logs/BoundaryObservationLog.hpp"
#include "Core/Caption/Logs/CorrectionObservationLog.hpp"
#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Diagnostics/LiveCaptionObservationLog.hpp"
#include "Core/Diagnostics/LiveCaptionStopSnapshot.hpp"
#include "Core/Diagnostics/RunLifecycleObservation.hpp"
#include "Core/Diagnostics/RunLifecycleObservationLog.hpp"
#include "Core/Diagnostics/TranslationObservationLog.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Speech/RecogniserFinalReconcileLog.hpp"
#include "Core/Speech/RecogniserRawResultLog.hpp"
#include "Core/Speech/RecogniserSummaryLog.hpp"

namespace lumenvale {

// The diagnostics run of a live captioning session: a folder <base>/Diagnostics/Live-<start stamp> with the writers
// the diagnostics level asks for (a core run keeps its settings, lifecycle log and a small manifest; a full run
// every event log and the performance sampler), closed by finish() with its timeline, transcripts, performance
// summary and manifest. Main thread only. Diagnostics never stop a session: a folder, file or writer that cannot be
// made is skipped; the first failed write of each file of a run is reported once as a runtime event.
class SessionDiagnosticsRecorder {
public:
    using TranscriptPathFor = std::function<std::filesystem::path(const Uuid& recordingID)>;

    struct Environment {
        const Clock& clock;
        AppSettings& settings;
        // Runs go to <appSupportBase>/Diagnostics.
        std::filesystem::path appSupportBase;
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;  // called from writer queues too, for failed writes
        std::function<Uuid()> makeUuid;
        PerfSampling& perfSampler;
        DiagnosticsRunContext::WindowVisibilityLookup windowVisible;
        // Where the history keeps a recording's transcripts, named in the manifest.
        TranscriptPathFor sourceTranscriptPath;
        TranscriptPathFor bilingualTranscriptPath;
    };

    static constexpr const char* runDidUpdateNotification = "diagnosticsRunDidUpdate";  // payload: the run folder

    explicit SessionDiagnosticsRecorder(Environment environment);
    ~SessionDiagnosticsRecorder();
    SessionDiagnosticsRecorder(const SessionDiagnosticsRecorder&) = delete;
    SessionDiagnosticsRecorder& operator=(const SessionDiagnosticsRecorder&) = delete;

    // Abandons an open run, then opens a new one (a full run when capturesFullDiagnostics), writes settings.json
    // and posts the run-update notification. Forgets the last finished run.
    void start(std::string optionID, std::string optionTitle, AudioSource audioSource, std::string audioSourceName,
               LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop, double sampleRate,
               bool capturesFullDiagnostics);

    bool isFullDiagnosticsRunning() const { return runDir_.has_value() && capturesFullDiagnostics_; }
    // The open run's depth, or the last finished run's until the next start or abandon.
    bool capturesFullDiagnostics() const { return capturesFullDiagnostics_; }
    const std::optional<std::filesystem::path>& runDir() const { return runDir_; }
    // The run the latest stop finished; none after a start or an abandon, so a stop without a run of its own never
    // names an earlier run.
    const std::optional<std::filesystem::path>& lastFinishedRunDir() const { return lastFinishedRunDir_; }

    // Keeps the fields of "listen.stop.requested" for the manifest (run or not), then logs the step when the
    // lifecycle log is open.
    void recordLifecycle(const std::string& name, RunLifecycleObservation::Phase phase,
                         std::optional<double> elapsedSeconds, const DiagnosticsFieldMap& fields = {});

    // The open run's writers; null when the run has none (its appends are skipped).
    ASREventLog::Writer* eventWriter() const { return eventWriter_.get(); }
    BoundaryObservationLog::Writer* boundaryWriter() const { return boundaryWriter_.get(); }
    CorrectionObservationLog::Writer* correctionWriter() const { return correctionWriter_.get(); }
    TranslationObservationLog::Writer* translationWriter() const { return translationWriter_.get(); }
    LiveCaptionObservationLog::Writer* liveCaptionWriter() const { return liveCaptionWriter_.get(); }
    DisplayUnitObservationLog::Writer* displayUnitWriter() const { return displayUnitWriter_.get(); }
    RecogniserRawResultLog::Writer* recogniserRawWriter() const { return recogniserRawWriter_.get(); }
    RecogniserSummaryLog::Writer* recogniserSummaryWriter() const { return recogniserSummaryWriter_.get(); }
    RecogniserFinalReconcileLog::Writer* recogniserReconcileWriter() const { return recogniserReconcileWriter_.get(); }

    // A full run only: writes the stop snapshot, its source text and its bilingual text into the run, each file on
    // its own and atomically, then notes it in the live-caption, lifecycle and runtime logs. Blocks for the writes.
    void writeLiveCaptionStopSnapshot(const LiveCaptionStopSnapshot& snapshot);
    // What writing a stop snapshot took, for its notes in the run's logs.
    struct StopSnapshotWritten {
        double elapsedSeconds = 0;
        std::size_t sourceCharacters = 0;
        std::size_t translationCharacters = 0;
        std::size_t bilingualCharacters = 0;
    };
    // writeLiveCaptionStopSnapshot in two halves, so the stop writes off the main thread: the call writes the
    // three files on any thread (empty without a full run), then noteLiveCaptionStopSnapshot logs what it took.
    std::function<StopSnapshotWritten()> liveCaptionStopSnapshotWriter(
        std::shared_ptr<const LiveCaptionStopSnapshot> snapshot);
    void noteLiveCaptionStopSnapshot(const LiveCaptionStopSnapshot& snapshot, const StopSnapshotWritten& written);

    // Replaces the counters the performance sampler reads.
    void updatePipelineMetrics(PerfPipelineSnapshotProbe::Metrics metrics) { pipelineProbe_.replace(std::move(metrics)); }
    const PerfPipelineSnapshotProbe& pipelineProbe() const { return pipelineProbe_; }
    // Keeps the first capture rate of a run.
    void noteAudioBuffer(double sampleRate);

    // Closes an open run without finishing it and forgets the last finished run; discard (of a failed or late start,
    // which already forgot it) also deletes the open run's folder.
    void stopWithoutExport();
    void discardCurrentRun();
    // Logs "session.lifecycle.close" and closes the writers finish left open.
    void closeLifecycle();

    // Closes the open run: timeline, transcripts, recording link, perf.json and the manifest of a full run, the
    // core manifest of a core run. Nothing without an open run.
    void finish(const CaptionCore& core, const std::optional<Uuid>& recordingID,
                const std::optional<std::string>& audioPath, const LiveSessionTranscriptSnapshot& snapshot,
                const std::map<std::string, double>& enginePerf);

    // transcript.txt always, bilingual-transcript.txt when there is bilingual text (a stale one is removed).
    // Returns the first write failure, empty when both were written.
    std::string writeTranscriptFiles(const std::filesystem::path& runDirectory, const LiveSessionTranscriptSnapshot& snapshot);
    // Rewrites the manifest's transcript summary and transcript file entries; an unreadable manifest is left as it
    // is and reported.
    void refreshManifestTranscriptSummary(const std::filesystem::path& runDirectory,
                                          const LiveSessionTranscriptSnapshot& snapshot);
    // After the saved transcript of the last stopped session changed: rewrites its full run's transcripts and
    // manifest summary and posts the run-update notification. Nothing unless the last finished run is a full one.
    void refreshFinishedRunTranscripts(const LiveSessionTranscriptSnapshot& snapshot);

    // "events/" + the title with "/" as "-" and " " as "_" + ".ndjson"; always one plain file name below events/.
    static std::string recogniserEventFileName(const std::string& optionTitle);
    // "Live-yyyy-MM-dd-HH-mm-ss" of the instant in the local time zone.
    static std::string runFolderName(double wallSeconds);

private:
    struct WriteFailures;
    struct Finishing;
    // One step of a finish: its runtime event, then its lifecycle record (a failure when it did not write what it
    // should).
    struct FinishStep {
        std::string eventName;
        std::string recordName;
        double startedAt = 0;
        nlohmann::json eventFields = nlohmann::json::object();
        DiagnosticsFieldMap recordFields;
        bool important = false;
    };
    void reportFinishStart(const Finishing& finishing);
    void noteFinishStep(const Finishing& finishing, const FinishStep& step, const std::string& error);
    void finishFullRun(const Finishing& finishing);
    void finishCoreRun(const Finishing& finishing);
    void reportFinishDone(const Finishing& finishing);
    std::string writeTimeline(const Finishing& finishing);
    std::string writeRunFiles(const Finishing& finishing);
    // The process's one lock over run manifests, which every writer of a manifest takes (the refinement's too).
    static std::mutex& manifestLock();
    // Writes a manifest under that lock.
    std::string writeManifest(const std::filesystem::path& path, const nlohmann::json& document);

    std::filesystem::path diagnosticsDirectory() const { return environment_.appSupportBase / "Diagnostics"; }
    std::filesystem::path uniqueRunDirectory(const std::string& name) const;
    void openFullRunWriters(const std::filesystem::path& run);
    void closeDataWriters();
    void closeAllWriters();
    void abandon(bool removeFolder);
    void writeSettingsSnapshot(const std::filesystem::path& run);

    // Writes bytes atomically; reports a file's first failure of the run. Returns the failure text, empty on success.
    std::string writeFile(const std::filesystem::path& path, std::string_view bytes);
    std::string writeJSON(const std::filesystem::path& path, const nlohmann::json& document);
    void reportWriteFailure(const std::filesystem::path& path, const std::string& error);
    template <class W>
    void watchWrites(W* writer);

    nlohmann::json perfDocument(const nlohmann::json& enginePerf, double now) const;
    nlohmann::json manifestDocument(const CaptionCore& core, const std::optional<Uuid>& recordingID,
                                    const std::optional<std::string>& audioPath,
                                    const LiveSessionTranscriptSnapshot& snapshot, const nlohmann::json& enginePerf,
                                    const std::filesystem::path& run) const;
    nlohmann::json coreManifestDocument(const CaptionCore& core, const std::optional<Uuid>& recordingID,
                                        const std::optional<std::string>& audioPath,
                                        const LiveSessionTranscriptSnapshot& snapshot,
                                        const nlohmann::json& enginePerf, const std::filesystem::path& run) const;
    nlohmann::json commonManifestHead(const std::filesystem::path& run, double now) const;
    nlohmann::json captureBlock() const;
    void event(std::string_view name, nlohmann::json fields, bool important) const;

    Environment environment_;
    PerfPipelineSnapshotProbe pipelineProbe_;

    std::unique_ptr<ASREventLog::Writer> eventWriter_;
    std::unique_ptr<BoundaryObservationLog::Writer> boundaryWriter_;
    std::unique_ptr<CorrectionObservationLog::Writer> correctionWriter_;
    std::unique_ptr<TranslationObservationLog::Writer> translationWriter_;
    std::unique_ptr<RunLifecycleObservationLog::Writer> lifecycleWriter_;
    std::unique_ptr<LiveCaptionObservationLog::Writer> liveCaptionWriter_;
    std::unique_ptr<DisplayUnitObservationLog::Writer> displayUnitWriter_;
    std::unique_ptr<RecogniserRawResultLog::Writer> recogniserRawWriter_;
    std::unique_ptr<RecogniserSummaryLog::Writer> recogniserSummaryWriter_;
    std::unique_ptr<RecogniserFinalReconcileLog::Writer> recogniserReconcileWriter_;
    bool samplerRunning_ = false;

    std::optional<std::filesystem::path> runDir_;
    std::optional<std::filesystem::path> lastFinishedRunDir_;
    bool capturesFullDiagnostics_ = false;
    DiagnosticsFieldMap stopRequestFields_;
    double t0_ = 0;
    double sampleRate_ = 0;
    std::string optionID_;
    std::string optionTitle_;
    AudioSource audioSource_ = AudioSource::systemAudio();
    std::string audioSourceName_ = "系统声音";
    LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop_;
    // Shared with the writers' queues of the run it was made for.
    std::shared_ptr<WriteFailures> writeFailures_;
};

}  // namespace lumenvale
