#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/AudioSource.hpp"
#include "App/Diagnostics/ScreenshotLiveState.hpp"
#include "App/Refinement/HistoryRefinementRequest.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

class AppSettings;
class CaptionCore;
class Clock;
class Executor;
class IdleMemorySentinel;
class LiveCaptionDisplayStore;
class LiveDiagnosticsBridge;
class LiveRecognitionFeed;
class LiveRecordingTracker;
class LiveSystemAudioTranscriber;
class LiveTranscriptStoreTestAccess;
class NotificationCenter;
class PermissionsManager;
class RecordingCatalog;
class SessionDiagnosticsRecorder;
class TimerService;
class Translator;
struct CaptionSegment;
struct LiveSessionControlTrigger;
struct SubtitleTranslationStatusViewState;

// Live captioning as its callers see it: a façade over the session's parts (LiveSessionControl, LiveRecognitionFeed,
// LiveSessionTranslation, LiveCaptionFramePublisher, LiveTranscriptPersistence, LiveSessionDiagnostics and the
// inactivity watch), which its Internals hold and wire. It publishes the state the windows draw. Main executor only
// (checked in debug builds); its tasks run there too and are cancelled with it.
class LiveTranscriptStore final : public ScreenshotLiveState {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        AppSettings& settings;
        PermissionsManager& permissions;
        std::shared_ptr<LiveSystemAudioTranscriber> liveTranscriber;  // made without a recogniser
        LiveCaptionDisplayStore& captionDisplay;
        RecordingCatalog& recordingCatalog;
        std::function<void(std::optional<HistoryRefinementRequest>)> scheduleRefinement;
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;
        std::function<std::shared_ptr<Translator>()> makeTranslator;
        std::unique_ptr<SessionDiagnosticsRecorder> diagnosticsRecorder;  // owned by the diagnostics part
        IdleMemorySentinel& idleMemorySentinel;
        // After every stop, once translation work is released (the process's idle clean-up); empty: nothing.
        std::function<void()> releaseIdleResources;
        // For the idle-memory snapshot: the window with this title is shown (false when there is none).
        std::function<bool(std::string_view title)> isWindowVisible = [](std::string_view) { return false; };
        std::function<bool()> isSubtitleChromePresented = [] { return false; };
    };

    // The process's store; createShared must have run first (the subtitle view makes it at launch).
    static LiveTranscriptStore& shared();
    static LiveTranscriptStore& createShared(Environment environment);
    static LiveTranscriptStore* sharedIfCreated();  // null before createShared

    explicit LiveTranscriptStore(Environment environment);
    ~LiveTranscriptStore() override;
    LiveTranscriptStore(const LiveTranscriptStore&) = delete;
    LiveTranscriptStore& operator=(const LiveTranscriptStore&) = delete;

    Published<bool, LiveTranscriptStore> isListening{false};
    Published<LiveSessionPhase, LiveTranscriptStore> sessionPhase{LiveSessionPhase::idle};
    Published<bool, LiveTranscriptStore> isTranslationVisible{false};
    Published<std::string, LiveTranscriptStore> statusMessage{LiveCaptionUserMessages::idleTitle()};
    Published<std::string, LiveTranscriptStore> translationStatusMessage;
    Published<std::string, LiveTranscriptStore> ghostTranslationText;
    Published<std::vector<AudioInputDevices::Device>, LiveTranscriptStore> inputDevices;
    Published<AudioSource, LiveTranscriptStore> selectedSource{AudioSource::systemAudio()};
    Published<double, LiveTranscriptStore> sessionDuration{0};
    // Set by the recognition feed.
    Published<std::string, LiveRecognitionFeed> latestBoundarySummary{"—"};
    Published<std::unordered_set<Uuid>, LiveRecognitionFeed> clearedSegmentIDs;
    Published<bool, LiveRecognitionFeed> hasVisibleSourceTextFlag{false};
    Published<std::string, LiveRecognitionFeed> liveHistoryText;
    // Announced before changes no single published field carries (a diagnostics run opened or closed).
    Signal<>& objectWillChange() { return objectWillChange_; }

    bool isSessionListening() const override { return isListening.get(); }
    std::optional<double> sessionStartTime() const override;
    // Whether the session's duration is on screen: `sessionDuration` follows the clock each second only then.
    void setSessionDurationShown(bool shown);
    void setInputDevices(std::vector<AudioInputDevices::Device> devices);

    // Session control: starts, stops, the listening pill, and a stop in progress (quitting waits for it).
    void startListening(const LiveSessionControlTrigger& trigger);
    void stopListening(const LiveSessionControlTrigger& trigger);
    void toggleListening(const LiveSessionControlTrigger& trigger);
    bool hasStopTask() const;
    const TaskHandle<void>& stopTask() const;
    // While listening, a new source saves the session and starts one with it; a new recognition option swaps the
    // recogniser inside the running pipeline. Otherwise the next start uses them.
    void selectSource(const AudioSource& source);
    void selectRecognitionOption(const std::string& optionID);
    void startResidentMemorySentinel(const std::string& reason);  // between sessions only

    // A display-only line: never committed, saved, translated or counted.
    void showError(const std::string& message);
    // Hides everything on screen; nothing is deleted. While listening the recogniser starts afresh.
    void clearLive();
    std::vector<CaptionSegment> visibleSourceSegments() const;  // everything not cleared
    void recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields);

    // Each stores the setting and brings the running translation in line (a new backend or target translates the
    // whole session again, between sessions the last recording too).
    void setTranslationBackend(const std::string& backend);
    void setTranslationTarget(const std::string& target);
    void setSoftTranslationEnabled(bool enabled);
    void retryIncompleteTranslations();
    std::string translationStatusText() const;
    std::string committedTranslationQueueSummary() const;  // "<state> · 待 n 已 n 失败 n"
    SubtitleTranslationStatusViewState subtitleTranslationStatusViewState() const;

    // Read-only views of the parts.
    const CaptionCore& core() const;
    const LiveRecordingTracker& recordingTracker() const;
    const LiveDiagnosticsBridge& diagnosticsBridge() const;

private:
    friend class LiveTranscriptStoreTestAccess;
    class Internals;

    Signal<> objectWillChange_;
    // Last: it goes first, while the published state its parts read still stands.
    std::unique_ptr<Internals> in_;
};

}  // namespace lumenvale
