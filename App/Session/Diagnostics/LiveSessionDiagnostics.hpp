#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Diagnostics/DiagnosticsRunContextSnapshots.hpp"
#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "App/Session/Diagnostics/LiveCaptionPerfCounters.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakToken.hpp"

namespace lumenvale {

class AppSettings;
class CaptionCore;
class Clock;
class IdleMemorySentinel;
class LiveCaptionDisplaySettingsObserver;
class SessionDiagnosticsRecorder;

// The live session's diagnostics: owns the bridge to the recorder and the pipeline counters, follows the diagnostics
// level (opening, upgrading, downgrading or closing the run of a listening session, one change after the other),
// logs caption display setting changes and history events into the open run, and feeds the idle-memory watch
// between sessions. What it needs of the session comes through its wiring. Main executor only.
class LiveSessionDiagnostics {
public:
    // What closing a run writes besides the audio path, read when the run closes.
    struct RunEnd {
        const CaptionCore& core;
        std::optional<Uuid> recordingID;
        LiveSessionTranscriptSnapshot transcript;
    };

    struct Wiring {
        const Clock& clock;
        AppSettings& settings;
        IdleMemorySentinel& idleMemorySentinel;
        RuntimeEventSink runtimeEvent;
        // For the idle-memory sample: the window with this title is shown.
        DiagnosticsRunContext::WindowVisibilityLookup isWindowVisible;
        std::function<bool()> isSubtitleChromePresented;
        // Keeps the task so it is cancelled with the session.
        std::function<TaskHandle<void>(Task<void>)> track;
        // The session's liveness: the idle-memory sampler, which may run on another thread, reads nothing once the
        // session has begun to go away.
        std::function<WeakToken()> aliveToken;
        std::function<bool()> isListening;
        // Opens a run for the selected source (and announces it).
        std::function<void()> startRun;
        // Announces that a run opened or closed.
        std::function<void()> announce;
        std::function<void(std::string)> showStatus;
        std::function<void(std::string_view)> refreshDisplay;
        std::function<Task<std::optional<std::string>>()> currentAudioPath;
        std::function<RunEnd()> runEnd;
        // The recogniser pipeline's own statistics, and the session's figures added after the counters merged in.
        std::function<std::map<std::string, double>()> pipelineStats;
        std::function<void(std::map<std::string, double>&)> addSessionStats;
        // The live caption state a history event carries.
        std::function<void(DiagnosticsFieldMap&)> addCaptionState;
        // The live session's state an idle-memory sample carries.
        std::function<DiagnosticsFieldMap()> idleSessionState;
    };

    LiveSessionDiagnostics(Wiring wiring, std::unique_ptr<SessionDiagnosticsRecorder> recorder);
    ~LiveSessionDiagnostics();
    LiveSessionDiagnostics(const LiveSessionDiagnostics&) = delete;
    LiveSessionDiagnostics& operator=(const LiveSessionDiagnostics&) = delete;

    // Delivers the level set now and follows its changes and those of the caption display settings; once the rest
    // of the session is built.
    void follow();

    LiveDiagnosticsBridge& bridge() { return bridge_; }
    const LiveDiagnosticsBridge& bridge() const { return bridge_; }
    SessionDiagnosticsRecorder& recorder() const;
    bool isRunning() const;
    LiveCaptionPerfCounters& perf() { return perf_; }
    const LiveCaptionPerfCounters& perf() const { return perf_; }

    // Starts the idle-memory watch into the last finished run (none after a session without one).
    void startIdleMemorySentinel(const std::string& reason);
    DiagnosticsFieldMap idleMemorySentinelSnapshot() const;
    // Replaces the pipeline probe's metrics while a run is open.
    void refreshPipelineProbe();
    // Writes and closes the open run with the captions so far.
    Task<void> finishSnapshot();
    void finishSnapshot(const std::optional<std::string>& audioPath);
    void recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields);
    void recordCaptionDisplaySettingChange(const std::string& setting, const DiagnosticsFieldValue& value);
    std::map<std::string, double> mergedLivePerfStats() const;

private:
    void deliverLevel(DiagnosticsLevel level);
    Task<void> applyLevel(DiagnosticsLevel level, TaskHandle<void> previousChange);
    void openRun(bool full, std::string_view reason);

    Wiring wiring_;
    LiveCaptionPerfCounters perf_;
    LiveDiagnosticsBridge bridge_;
    std::optional<Subscription> levelSubscription_;
    std::unique_ptr<LiveCaptionDisplaySettingsObserver> displaySettingsObserver_;
    std::optional<DiagnosticsLevel> deliveredLevel_;
    TaskHandle<void> lastLevelChange_;
};

}  // namespace lumenvale
