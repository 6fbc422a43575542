#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/AudioSource.hpp"
#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Diagnostics/ScreenshotLiveState.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Session/LiveCaptionFramePublisher.hpp"
#include "App/Session/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveCaptionDisplayTranslationPatch.hpp"
#include "App/Session/LiveCaptionUserMessages.hpp"
#include "App/Session/LiveResourceCleanup.hpp"
#include "App/Session/LiveSessionControl.hpp"
#include "App/Session/LiveSessionControlTrigger.hpp"
#include "App/Session/LiveSessionDiagnostics.hpp"
#include "App/Session/LiveSessionInactivityWatch.hpp"
#include "App/Session/LiveSessionPhase.hpp"
#include "App/Session/LiveTranscriptPersistence.hpp"
#include "App/Session/SessionDurationClock.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Diagnostics/RunLifecycleObservation.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Clock.hpp"
#include "Core/Runtime/Executor.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/Published.hpp"
#include "Core/Runtime/SequenceChecker.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/Task.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/TimerService.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/WeakTokenOwner.hpp"

namespace lumenvale {

class IdleMemorySentinel;
class LiveRecognitionFeed;
class LiveSystemAudioTranscriber;
class LiveSessionTranslation;
class LiveTranscriptStoreTestAccess;
class LiveTranslationRuntime;
class Translator;
struct SubtitleTranslationStatusViewState;

// Live captioning as its callers see it: a façade over the session's parts — LiveSessionControl (starts, stops and
// which start owns the session), LiveRecognitionFeed (the recogniser's road into the caption engine),
// LiveSessionTranslation, LiveCaptionFramePublisher, LiveTranscriptPersistence, LiveSessionDiagnostics (the
// diagnostics chain, its counters and the idle-memory samples) and the inactivity watch — which it wires at
// construction and meets in the stop's finalisation; it keeps the caption engine and the state the windows draw
// published. Main executor only (checked in debug builds); its tasks run there too and
// are cancelled with it: a cancelled task does not begin, and checks isCancelled() after every await that may finish
// regardless, so it never touches a store that is gone.
class LiveTranscriptStore final : public ScreenshotLiveState {
public:
    using ScheduleRefinement = std::function<void(std::optional<HistoryRefinementService::Request>)>;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        AppSettings& settings;
        PermissionsManager& permissions;
        std::shared_ptr<LiveSystemAudioTranscriber> liveTranscriber;  // made without a recogniser
        LiveCaptionDisplayStore& captionDisplay;
        RecordingCatalog& recordingCatalog;
        ScheduleRefinement scheduleRefinement;
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;
        std::function<std::shared_ptr<Translator>()> makeTranslator;
        // Reached only through the diagnostics chain, which owns it.
        std::unique_ptr<SessionDiagnosticsRecorder> diagnosticsRecorder;
        IdleMemorySentinel& idleMemorySentinel;
        // After every stop, once translation work is released.
        std::function<void()> releaseIdleResources = [] { LiveResourceCleanup::shared().releaseIdleResources(); };
        // For the idle-memory snapshot: the window with this title is shown (false when there is none).
        DiagnosticsRunContext::WindowVisibilityLookup isWindowVisible = [](std::string_view) { return false; };
        std::function<bool()> isSubtitleChromePresented = [] { return false; };
    };

    // The process's store; createShared must have run first (the subtitle view makes it at launch).
    static LiveTranscriptStore& shared();
    static LiveTranscriptStore& createShared(Environment environment);
    // The store when createShared has run, otherwise null (services started before the subtitle view ask).
    static LiveTranscriptStore* sharedIfCreated();

    explicit LiveTranscriptStore(Environment environment);
    ~LiveTranscriptStore() override;
    LiveTranscriptStore(const LiveTranscriptStore&) = delete;
    LiveTranscriptStore& operator=(const LiveTranscriptStore&) = delete;

    // --- Published state ---
    Published<bool, LiveTranscriptStore> isListening{false};
    Published<LiveSessionPhase, LiveTranscriptStore> sessionPhase{LiveSessionPhase::idle};
    Published<bool, LiveTranscriptStore> isTranslationVisible{false};
    Published<std::string, LiveTranscriptStore> statusMessage{LiveCaptionUserMessages::idleTitle()};
    Published<std::string, LiveTranscriptStore> translationStatusMessage;
    Published<std::string, LiveTranscriptStore> ghostTranslationText;
    Published<std::string, LiveRecognitionFeed> latestBoundarySummary{"—"};
    Published<std::vector<AudioInputDevices::Device>, LiveTranscriptStore> inputDevices;
    Published<AudioSource, LiveTranscriptStore> selectedSource{AudioSource::systemAudio()};
    // Set by the recognition feed.
    Published<std::unordered_set<Uuid>, LiveRecognitionFeed> clearedSegmentIDs;
    Published<bool, LiveRecognitionFeed> hasVisibleSourceTextFlag{false};
    Published<std::string, LiveRecognitionFeed> liveHistoryText;
    Published<double, LiveTranscriptStore> sessionDuration{0};
    // Announced before changes that no single published field carries (a diagnostics run opened or closed).
    Signal<>& objectWillChange() { return objectWillChange_; }

    // For the subtitle window screenshots.
    bool isSessionListening() const override { return isListening.get(); }
    std::optional<double> sessionStartTime() const override { return durationClock_.startTime(); }

    // The subtitle view fills the source menu from the system's list each time it is shown.
    void setInputDevices(std::vector<AudioInputDevices::Device> devices);

    // --- Session control ---
    // Prepares at once (refused while a stop finishes or a session starts or runs), then asks for permissions and
    // starts the audio pipeline in a task.
    void startListening(const LiveSessionControlTrigger& trigger);
    // Ends the session (refused while a stop runs, and between sessions unless a recording is left): the visible
    // state turns to stopping at once, and one stop task drains the pipeline and finalises the session.
    void stopListening(const LiveSessionControlTrigger& trigger);
    // The listening pill: starts when not listening, stops when listening; while a stop finishes it is only logged.
    void toggleListening(const LiveSessionControlTrigger& trigger);
    // A stop is in progress from its accepted request until its task has ended; quitting waits for it.
    bool hasStopTask() const { return control_.hasStopTask(); }
    const TaskHandle<void>& stopTask() const { return control_.stopTask(); }
    // A new source: while a session starts or runs it is stopped and saved, and a session with the new source
    // starts when the stop has finished. Otherwise the next start uses it.
    void selectSource(const AudioSource& source);
    // A new recognition option: while listening the captions start afresh and the recogniser is swapped inside the
    // running pipeline (capture and recording go on); otherwise the next start uses it.
    void selectRecognitionOption(const std::string& optionID);
    // Starts the idle-memory watch between sessions (at launch); nothing while listening.
    void startResidentMemorySentinel(const std::string& reason);
    // The live state each idle-memory sample carries.
    DiagnosticsFieldMap idleMemorySentinelSnapshot() const;
    // Starts the session clock: the published duration is 0 now and grows every second.
    void startDurationTimer();

    // --- Small operations ---
    // Shows the message on the status line and as the live caption line. The line is for display only: it is never
    // committed, saved, translated or counted.
    void showError(const std::string& message);
    // The audio pipeline cannot go on (the sound server went away, the disk refused the recording): the session ends
    // as any stop does, and the text stays on the status line and as the caption area's last line, whatever the
    // area holds, until the next start or a clear.
    void handlePipelineFailure(const std::string& message);
    // Some caption text that is not cleared and not blank is on screen.
    bool hasVisibleSourceText() const;
    // "<state> · 待 n 已 n 失败 n" over the committed segments.
    std::string committedTranslationQueueSummary() const;
    // A history window's event, put into the open diagnostics run with the live state.
    void recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields);
    std::map<std::string, double> mergedLivePerfStats() const;
    void cancelCommittedTranslationTask();
    // Withdraws the preview translation and refreshes the display.
    void cancelGhostTranslation();

    // --- Live translation ---
    // Each setter stores the setting and brings the running translation in line: a new backend or target clears
    // every result and translates the whole session again (also between sessions, rewriting the last recording's
    // transcript); switching translation off keeps the results.
    void setTranslationBackend(const std::string& backend);
    void setTranslationTarget(const std::string& target);
    void setSoftTranslationEnabled(bool enabled);
    // Makes failed sentences pending again and restarts the queue, or says why that cannot help.
    void retryIncompleteTranslations();
    // The settings pane's line for the translation queue.
    std::string translationStatusText() const;
    // The caption engine's boundary decision: starts a preview translation of the newest stable live text when
    // previews are on and no committed translation runs.
    void pumpGhostTranslation(const BoundaryObservation& observation);

    // --- Audio level and inactivity ---
    // A level report of the capture; 0.01 or more while listening counts as sound for the inactivity watchdog.
    void handleAudioLevel(double level);

    // --- Recogniser events (every pipeline report is copied and posted to the main executor) ---
    // The one way a recogniser event reaches the caption engine. Between sessions every event is dropped; while a
    // stop drains the recogniser only finals pass. Dropped events are still counted.
    void applyRecognition(const ASREvent& event);
    // Rebuilds the plain-text transcript of the whole session (cleared text included), unforced at most once a
    // second; an empty transcript is always rebuilt.
    void updateLiveHistoryTextIfNeeded(bool force);
    // The pipeline heard nothing for a while after system-audio capture started: warns on the status line.
    void handleSystemAudioSilent();

    // --- Caption engine answers ---
    // "phase · soft n · hard n · lead n · reasons[ · “sample”]".
    static std::string boundarySummary(const BoundaryObservation& observation);
    // What a viewer sees of the session's source text: everything not cleared.
    std::vector<CaptionSegment> visibleSourceSegments() const;
    // A caption display setting changed (before it is stored): the change and a snapshot of the other settings go
    // to the live-caption log of a full diagnostics run.
    void recordCaptionDisplaySettingChange(const std::string& setting, const DiagnosticsFieldValue& value);

    // --- Clearing ---
    // Hides everything on screen: the live text is sealed into committed segments and every committed segment is
    // marked cleared. Nothing is deleted; the transcript keeps it. While listening the recogniser starts afresh.
    void clearLive();

    // --- Recording tracking and persistence ---
    // The recorder made a recording (delivered on the main executor). Only the start that owns the session keeps
    // it; one made for a start that was stopped or superseded is deleted again.
    void handleRecordingStarted(const RecordingMetadata& recording);
    LiveSessionTranscriptSnapshot exportTranscriptSnapshot() const;
    // After a stopped session's translations changed: rewrites the last saved recording's text sidecars and the
    // last finished run's transcripts. Only in the idle phase; the task runs on the main executor.
    TaskHandle<void> updatePersistedTranscriptIfStopped();

    // --- Display ---
    // The one way the caption area changes: updates the display cache, offers a frame to the display store and
    // records timings and, in full diagnostics runs, sampled frame records.
    void refreshCaptionDisplay(std::string_view reason,
                               const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch = std::nullopt);
    std::vector<CaptionSegment> liveCaptionSourceSegments() const;

    // --- Read-only views of the parts ---
    const CaptionCore& core() const { return *core_; }
    LiveSessionPhase machinePhase() const { return control_.machinePhase(); }
    double audioLevel() const { return inactivity_.level(); }
    bool isStarting() const { return control_.isStarting(); }
    const LiveCaptionPerfCounters& pipelinePerf() const { return diagnostics_.perf(); }
    const std::optional<LiveAudioInactivityAutoStopConfiguration>& sessionAudioInactivityAutoStopConfiguration() const {
        return inactivity_.sessionConfiguration();
    }
    const LiveAudioInactivityAutoStop& audioInactivityAutoStop() const { return inactivity_.autoStop(); }
    const LiveRecordingTracker& recordingTracker() const { return persistence_.recordings(); }
    const LiveDiagnosticsBridge& diagnosticsBridge() const { return diagnostics_.bridge(); }
    const LiveTranslationRuntime& translationRuntime() const;
    // The translation status the frame carries; empty while live translation has not reported one.
    SubtitleTranslationStatusViewState subtitleTranslationStatusViewState() const;

private:
    friend class LiveTranscriptStoreTestAccess;

    // --- Phases ---
    LiveSessionControl::Steps controlSteps();
    // The published phase, listening flag, status line and level follow a transition.
    void publishTransition(const LiveSessionTransition& transition);

    // --- Stop ---
    // The stop request's log fields, and the visible state as the stop begins.
    nlohmann::json stopRequestFields() const;
    void enterStopping();
    Task<void> finalizeStoppedSession();
    // Turns the live text into committed segments; true when something was sealed.
    bool sealLiveIntoCommittedForStop();
    // The text on the status line and as the caption area's last line; only the display holds that line.
    void presentSessionFailure(const std::string& text);
    void bigCleanup();
    Task<void> recordLiveCaptionStopSnapshot(const std::string& reason, bool completedTranslations);
    Task<void> compressStoppedRecordingIfNeeded();
    void startIdleMemorySentinel(const std::string& reason) { diagnostics_.startIdleMemorySentinel(reason); }
    void lifecycle(std::string_view name, RunLifecycleObservation::Phase phase, std::optional<double> elapsedSeconds,
                   const nlohmann::json& fields = nlohmann::json::object());

    // --- Switching ---
    Task<void> runEngineSwap(bool wasDiagnosticsRunning);
    void clearCaptionsForEngineSwap();

    // --- Start ---
    void refuseStartWhileStopping();
    // A new session's state, diagnostics and translation warm-up; the source it listens to.
    AudioSource prepareListeningSession(const LiveSessionControlTrigger& trigger);
    void resetTranscriptForNewSession();
    void startDiagnostics(const AudioSource& source);
    Task<std::optional<std::string>> requestStartPermissions(AudioSource source);
    Task<void> handleFailedStart(std::string error, bool present);

    // --- Recognition ---
    std::unique_ptr<LiveRecognitionFeed> makeRecognitionFeed();
    void refreshPipelineProbe() { diagnostics_.refreshPipelineProbe(); }

    // --- Inactivity ---
    void startAudioInactivityAutoStop();
    void handleAudioInactivityTimeout(double idleSeconds, double timeoutSeconds);

    // --- Persistence ---
    // The captions a save writes, read now.
    LiveTranscriptPersistence::Captions transcriptCaptions() const;
    Task<bool> persistTranscript() { return persistence_.persist(transcriptCaptions()); }
    Task<void> runUpdatePersistedTranscript(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot);

    // --- Diagnostics ---
    LiveSessionDiagnostics::Wiring diagnosticsWiring();
    // The live state an idle-memory sample carries.
    DiagnosticsFieldMap idleSessionState() const;
    Task<void> finishDiagnosticsSnapshot() { return diagnostics_.finishSnapshot(); }
    void finishDiagnosticsSnapshot(const std::optional<std::string>& audioPath) {
        diagnostics_.finishSnapshot(audioPath);
    }
    SessionDiagnosticsRecorder& recorder() const { return diagnostics_.recorder(); }

    // --- Display ---
    void resyncVisibleSourceTextFlag();

    // --- Helpers ---
    template <class T>
    static void assign(Published<T, LiveTranscriptStore>& field, T value) {
        field.set(std::move(value));
    }
    // Reported from the caller's line.
    void event(std::string_view name, const nlohmann::json& fields, bool important,
               std::source_location site = std::source_location::current()) const;
    // A routine runtime event and the same instant breadcrumb in the open run.
    void breadcrumb(std::string_view name, const nlohmann::json& fields,
                    std::source_location site = std::source_location::current());
    std::int64_t elapsedMS(double since) const;
    // Keeps the handle so the task is cancelled with the store.
    TaskHandle<void> track(Task<void> task);

    Environment environment_;
    SequenceChecker sequence_{environment_.mainExecutor};
    Signal<> objectWillChange_;

    SessionDurationClock durationClock_{environment_.timers, environment_.clock};
    LiveSessionInactivityWatch inactivity_{environment_.timers, environment_.clock, environment_.settings};
    // Before the frame publisher and the recognition feed, which hold its bridge and counters.
    LiveSessionDiagnostics diagnostics_;
    LiveTranscriptPersistence persistence_;
    std::unique_ptr<CaptionCore> core_;
    std::unique_ptr<LiveSessionTranslation> translation_;
    LiveCaptionFramePublisher framePublisher_;
    // The recogniser's road into the caption engine.
    std::unique_ptr<LiveRecognitionFeed> recognition_;
    LiveSessionControl control_;

    // The shown failure's caption line; only the display holds it.
    std::optional<CaptionSegment> failureLine_;
    std::vector<TaskHandle<void>> tasks_;
    // Last: the pipeline's reports posted to the main executor die with the store.
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
