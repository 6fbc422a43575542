#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>

#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Refinement/HistoryRefinementRequest.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Persistence/LiveRecordingTracker.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

class AppSettings;

// The live session's transcripts in the recording catalog: the session's recording, the checkpoints saved while it
// listens, the sidecars saved at its stop, the refinement scheduled over its audio, and later rewrites once its
// translations change. Main executor only; its tasks run there and check isCancelled() after every await.
class LiveTranscriptPersistence {
public:
    using ScheduleRefinement = std::function<void(std::optional<HistoryRefinementRequest>)>;

    struct Environment {
        const AppSettings& settings;
        LiveRecordingTracker::Environment recordings;
        ScheduleRefinement scheduleRefinement;
        RuntimeEventSink runtimeEvent;
    };

    // What a save writes, copied from the caption engine before the save's first await (the committed list's copy
    // shares its chunks, and the word timings are shared until the engine changes them).
    struct Captions {
        ChunkedList<CaptionSegment> committed;
        std::vector<CaptionSegment> leading;
        std::vector<CaptionSegment> soft;
        // The live line as the session's record reads it (empty while an error line is shown).
        CaptionSegment partial;
        std::shared_ptr<const CaptionCore::WordEventMap> words;
    };

    static LiveSessionTranscriptSnapshot snapshotOf(const ChunkedList<CaptionSegment>& committed,
                                                    const std::vector<CaptionSegment>& leading,
                                                    const std::vector<CaptionSegment>& soft,
                                                    const CaptionSegment& partial);

    // What the checkpoints and the rewrites read of the running session, and where their tasks run.
    struct SessionWiring {
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        std::function<bool()> isListening;
        std::function<LiveSessionPhase()> phase;
        // The captions a save writes, and the transcript a rewrite writes, read now.
        std::function<Captions()> captions;
        std::function<LiveSessionTranscriptSnapshot()> snapshot;
        // Keeps the task so it is cancelled with the session.
        std::function<TaskHandle<void>(Task<void>)> track;
        // A rewrite was saved while the session is idle: the last finished diagnostics run gets it too.
        std::function<void(const LiveSessionTranscriptSnapshot&)> rewriteSaved;
    };

    LiveTranscriptPersistence(Environment environment, SessionWiring session);
    ~LiveTranscriptPersistence();
    LiveTranscriptPersistence(const LiveTranscriptPersistence&) = delete;
    LiveTranscriptPersistence& operator=(const LiveTranscriptPersistence&) = delete;

    LiveRecordingTracker& recordings() { return recordings_; }
    const LiveRecordingTracker& recordings() const { return recordings_; }

    // Saves the sidecars, then schedules the refinement over the recording's audio as it is now.
    Task<bool> persist(Captions captions);
    // The three sidecars only: they are keyed by the recording, so they are saved before its audio is compressed.
    Task<bool> saveSidecars(Captions captions);
    Task<void> scheduleRefinementAfterSave(bool saved);
    // Writes in the recording's entry that its refinement is owed, before the stop compresses its audio: a crash
    // from here on leaves a recording the next start refines.
    Task<void> markRefinementOwed(bool saved);

    // The stop saved the transcripts early (before compressing): a translation landing after that is written again
    // once the stop is idle.
    void beginStopSave();
    // The stop is idle: true when the transcripts changed after its save.
    bool endStopSave();
    // A stopped session's translations changed: true when the change waits for the stop's end instead.
    bool deferChange(LiveSessionPhase phase);
    // While listening the words shown are saved beside the recording now and then, so that a crash keeps them: true
    // when a checkpoint is due (the text shown changed since the last one, which is `checkpointSeconds` old), and
    // then it counts as taken. `shown` is a fingerprint of that text. A new session starts counting afresh.
    static constexpr double checkpointSeconds = 10;
    bool takeCheckpointIfDue(double now, std::size_t shown);
    // How long until a checkpoint may be taken: 0 before the first.
    double secondsUntilCheckpointDue(double now) const;
    static std::size_t shownFingerprint(const Captions& captions);
    void resetCheckpoints();
    // The words shown changed while listening: a checkpoint is looked at once one may be due, at the soonest
    // `checkpointSettleSeconds` after the change, so a burst of changes is looked at once and silence wakes nobody.
    // At most one checkpoint saves at a time.
    void armCheckpoint();
    static constexpr double checkpointSettleSeconds = 1.0;
    // The stop's own save comes next: it reads the captions before its first await, and a checkpoint still building
    // its texts must not land after it with fewer words.
    void cancelCheckpoint() { checkpoint_.cancel(); }

    // Rewrites a saved recording's text sidecars; false (and logged) when the catalog refused.
    Task<bool> updateSaved(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot);
    // After a stopped session's translations changed: rewrites the last saved recording's text sidecars and the
    // last finished run's transcripts. Only in the idle phase; the task runs on the main executor.
    TaskHandle<void> updateSavedIfStopped();

private:
    // The refinement of the current recording as it is now; none when it is off or the audio is gone.
    Task<std::optional<HistoryRefinementRequest>> refinementRequest();
    // Saves the words shown so far beside the recording when a checkpoint is due.
    void checkpointIfDue();
    Task<void> saveCheckpoint(Captions captions);
    Task<void> runUpdateSaved(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot);
    void event(std::string_view name, const nlohmann::json& fields, bool important,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    SessionWiring session_;
    LiveRecordingTracker recordings_;
    std::optional<double> lastCheckpointAt_;
    std::size_t checkpointedShown_ = 0;
    bool stopSavedTranscripts_ = false;
    bool transcriptChangedAfterStopSave_ = false;
    // The save of the words shown while listening, and the wait before one is looked at.
    TaskHandle<void> checkpoint_;
    TimerHandle checkpointTimer_;
};

}  // namespace lumenvale
