#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "App/Audio/AudioSource.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Diagnostics/LiveCaptionPerfCounters.hpp"
#include "App/Session/Recognition/LiveHistoryTextBuilder.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class AppSettings;
class LiveDiagnosticsBridge;
class LiveSystemAudioTranscriber;
class PermissionsManager;
class SessionDiagnosticsRecorder;
struct RecordingMetadata;

// The recogniser's road into the caption engine: the pipeline's reports hop to the main executor here, pass the
// session's gate into the engine, and the engine's answers go on through the wiring (a commit to translation, a
// boundary decision to the preview, every change to the display). Also what the session hides (cleared text), the
// plain-text transcript and the error line. Main executor only; the pipeline's reports posted for it die with it.
class LiveRecognitionFeed {
public:
    // What the feed publishes; the fields live on the session store, where its readers find them.
    struct Outputs {
        Published<std::unordered_set<Uuid>, LiveRecognitionFeed>& clearedSegmentIDs;
        Published<std::string, LiveRecognitionFeed>& liveHistoryText;
        Published<std::string, LiveRecognitionFeed>& latestBoundarySummary;
        Published<bool, LiveRecognitionFeed>& hasVisibleSourceText;
    };

    // The session's state the feed reads, and what its events cause elsewhere.
    struct Wiring {
        std::function<bool()> isListening;
        std::function<LiveSessionPhase()> phase;
        std::function<AudioSource()> selectedSource;
        std::function<std::string()> statusMessage;
        // A session failure's line is shown in place of the live line.
        std::function<bool()> isFailureShown;
        std::function<void()> forgetFailure;
        std::function<void(std::string)> setStatus;
        std::function<void()> hideTranslation;
        std::function<void(std::string_view reason)> refreshDisplay;
        // The engine committed sentences.
        std::function<void()> committed;
        std::function<void(const BoundaryObservation&)> boundaryDecided;
        std::function<void()> withdrawPreview;
        // A recogniser event passed the gate; a capture level came in.
        std::function<void()> heard;
        std::function<void(double level)> level;
        std::function<void()> refreshProbe;
        // The pipeline's reports for the recording and the session's end.
        std::function<void(const RecordingMetadata&)> recordingStarted;
        std::function<void(const Uuid&)> recordingDiscarded;
        std::function<void(const std::string&)> failed;
    };

    struct Environment {
        Executor& mainExecutor;
        const Clock& clock;
        const AppSettings& settings;
        PermissionsManager& permissions;
        std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
        CaptionCore& core;
        LiveCaptionPerfCounters& perf;
        const LiveDiagnosticsBridge& diagnostics;
    };

    LiveRecognitionFeed(Environment environment, Outputs outputs, Wiring wiring);
    LiveRecognitionFeed(const LiveRecognitionFeed&) = delete;
    LiveRecognitionFeed& operator=(const LiveRecognitionFeed&) = delete;

    LiveSystemAudioTranscriber& pipeline() const { return *environment_.pipeline; }

    // The one way a recogniser event reaches the caption engine. Between sessions every event is dropped; while a
    // stop drains the recogniser only finals pass. Dropped events are still counted.
    void applyRecognition(const ASREvent& event);
    // Rebuilds the plain-text transcript of the whole session (cleared text included), unforced at most once a
    // second; an empty transcript is always rebuilt.
    void updateLiveHistoryTextIfNeeded(bool force);
    void handleSystemAudioSilent();
    // The recogniser skipped ahead (behind) or keeps up again: the notice below the captions comes or goes.
    void handleRecognitionLag(bool behind, double skippedSeconds);
    // Audio heard while the recogniser got ready is still being recognised, or has been.
    void handleHeldAudioRecognising(bool recognising);
    // The notice shown below the captions while the recogniser is behind, or while it recognises the audio held
    // for it ("已经在接收声音，字幕随后显示"); empty otherwise.
    const std::string& recognitionNotice() const { return recognitionNotice_; }
    // The session has had a level report that counts as sound.
    bool soundHeard() const { return soundHeard_; }

    // Shows the message on the status line and as the live caption line, for display only.
    void showError(const std::string& message);
    // Takes an error line off the live line, so that sealing the live text leaves it out.
    void withdrawErrorLine();
    // The live partial as the session's record reads it: empty while an error line is shown.
    const CaptionSegment& transcriptPartial() const;

    // Hides everything on screen; while listening the recogniser starts afresh.
    void clearLive();
    // A new session: nothing hidden, no boundary summary, no transcript.
    void resetForNewSession();
    void resetLiveHistoryText();
    // Hides every committed segment (they stay in the transcript).
    void hideCommittedSegments();

    std::vector<CaptionSegment> visibleSourceSegments() const;
    bool hasVisibleSourceText() const;
    void resyncVisibleSourceText();

    // "phase · soft n · hard n · lead n · reasons[ · “sample”]".
    static std::string boundarySummary(const BoundaryObservation& observation);

private:
    void showRecognitionNotice(const char* reason);
    void bridgeCoreChanges();
    void configureCoreCallbacks();
    void configureTranscriberCallbacks();
    void handleASREvent(const ASREvent& event);
    void handleLevelReport(double level);
    void handleCoreActivity(CaptionCore::Activity activity);
    void handleBoundaryDecision(const BoundaryObservation& observation);
    void recordSoftCaptionObservation(const SoftCaptionObservation& observation);
    // Hides these and every committed segment.
    void hide(const std::vector<Uuid>& ids);
    SessionDiagnosticsRecorder& recorder() const;

    static constexpr double liveHistoryTextMinInterval = 1.0;

    Environment environment_;
    Outputs out_;
    Wiring wiring_;
    // Counts the engine's change announcements; forwards none.
    std::vector<Subscription> coreChangeBridge_;
    // The live line that showError() put up, while it is the current partial.
    std::optional<Uuid> errorLineID_;
    std::string recognitionNotice_;
    bool soundHeard_ = false;
    bool recognitionBehind_ = false;
    bool heldAudioRecognising_ = false;
    LiveHistoryTextBuilder liveHistoryTextBuilder_;
    double liveHistoryTextLastUpdateWall_ = 0;
    // Last: the pipeline's reports posted to the main executor die with the feed.
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
