#pragma once
// Only the live session's own files include this: what the façade's callers see is LiveTranscriptStore.hpp.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Session/Control/LiveSessionControl.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/Control/LiveSessionInactivityWatch.hpp"
#include "App/Session/Control/SessionDurationClock.hpp"
#include "App/Session/Diagnostics/LiveSessionDiagnostics.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/Shared/LiveCaptionDisplayTranslationPatch.hpp"
#include "App/Session/Display/LiveCaptionFramePublisher.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/Persistence/LiveTranscriptPersistence.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Diagnostics/RunLifecycleObservation.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class LiveRecognitionFeed;
class LiveSessionTranslation;
class LiveTranslationRuntime;

// The façade's inside: it holds the parts, wires them to one another at construction and meets them where a
// concern spans several — a session's preparation, a switch of source or recogniser, and the stop's ordered
// finalisation (seal, translation drain, snapshot, save, compression, diagnostics, refinement, cleanup). The façade
// hands a call that one part owns straight to that part, and the rest here.
class LiveTranscriptStore::Internals {
public:
    Internals(LiveTranscriptStore& store, Environment environment);
    ~Internals();
    Internals(const Internals&) = delete;
    Internals& operator=(const Internals&) = delete;

    // What the façade hands on: a switch spans capture, recogniser, captions and diagnostics.
    void selectSource(const AudioSource& source);
    void selectRecognitionOption(const std::string& optionID);

private:
    friend class LiveTranscriptStore;
    friend class LiveTranscriptStoreTestAccess;

    // --- Phases ---
    LiveSessionControl::Steps controlSteps();
    // Starts the session clock: the published duration is 0 now and grows every second while it is shown.
    void startDurationTimer();
    // The published phase, listening flag, status line and level follow a transition.
    void publishTransition(const LiveSessionTransition& transition);

    // --- Stop ---
    // The stopped session's ordered finalisation, each step below in turn.
    Task<void> finalizeStoppedSession();
    // Turns the live text into committed segments and rebuilds the session's plain text.
    void sealForStop();
    // Waits for the committed translations, at most the configured time; true when none is left.
    Task<bool> drainTranslationsForStop();
    Task<bool> saveTranscriptsForStop();
    Task<void> finishDiagnosticsForStop();
    // Lets go of the session's translation work, debug events and counters.
    void cleanUpAfterStop();
    // The status line and the caption area after the save: a failed save, a recording the list could not take, and
    // the failure that ended the session.
    void presentStopOutcome(bool saved);
    // The text on the status line and as the caption area's last line; only the display holds that line.
    void presentSessionFailure(const std::string& text);
    Task<void> recordLiveCaptionStopSnapshot(const std::string& reason, bool completedTranslations);
    Task<void> compressStoppedRecordingIfNeeded();
    void lifecycle(std::string_view name, RunLifecycleObservation::Phase phase, std::optional<double> elapsedSeconds,
                   const nlohmann::json& fields = nlohmann::json::object());

    // --- Switching ---
    Task<void> runEngineSwap(bool wasDiagnosticsRunning);
    void clearCaptionsForEngineSwap();

    // --- Start ---
    // A new session's state, diagnostics and translation warm-up; the source it listens to.
    AudioSource prepareListeningSession(const LiveSessionControlTrigger& trigger);
    void resetTranscriptForNewSession();
    void startDiagnostics(const AudioSource& source);
    Task<std::optional<std::string>> requestStartPermissions(AudioSource source);
    Task<void> handleFailedStart(std::string error, bool present);

    // --- Recognition ---
    std::unique_ptr<LiveRecognitionFeed> makeRecognitionFeed();
    // The audio pipeline cannot go on (the sound server went away, the disk refused the recording): the session ends
    // as any stop does, and the text stays on the status line and as the caption area's last line, whatever the
    // area holds, until the next start or a clear.
    void handlePipelineFailure(const std::string& message);

    // --- Inactivity ---
    void startAudioInactivityAutoStop();
    // A level report of the capture; 0.01 or more while listening counts as sound for the inactivity watchdog.
    void handleAudioLevel(double level);
    void handleAudioInactivityTimeout(double idleSeconds, double timeoutSeconds);

    // --- Persistence ---
    // The captions a save writes, and the transcript they make, read now.
    LiveTranscriptPersistence::Captions transcriptCaptions() const;
    LiveSessionTranscriptSnapshot exportTranscriptSnapshot() const;

    // --- Diagnostics ---
    LiveSessionDiagnostics::Wiring diagnosticsWiring();
    // The live state an idle-memory sample carries.
    DiagnosticsFieldMap idleSessionState() const;

    // --- Display ---
    // The one way the caption area changes: updates the display cache, offers a frame to the display store and
    // records timings and, in full diagnostics runs, sampled frame records.
    void refreshCaptionDisplay(
        std::string_view reason,
        const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch = std::nullopt);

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

    // The façade, whose published state the parts' wiring reads and sets.
    LiveTranscriptStore& store_;
    Environment environment_;
    SequenceChecker sequence_{environment_.mainExecutor};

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
