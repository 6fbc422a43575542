#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "App/Audio/AudioPlayer.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/HistoryAudioExportProgress.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/Shared/HistoryTranscriptPayload.hpp"
#include "App/History/WordStats/HistoryWordStatsInspectorModel.hpp"
#include "App/History/WordStats/HistoryWordStatsMemoryCache.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class FilePanel;
class FileTranscriptionProgress;
class HistoryImportCoordinator;

// The state and rules of the history window's detail pane for one recording: its sidecar texts and word timeline,
// its own audio player, the Space key and the events of the pane's life. The window makes a fresh pane for every
// newly selected recording; a row that stays selected but changes arrives through setRow. Lives on the main
// executor; the sidecars are read on the worker.
class HistoryDetail {
public:
    // One key press as the Space-key gate sees it.
    struct KeyPress {
        bool isSpace = false;
        // The active window is the one titled "历史记录".
        bool inHistoryWindow = false;
        bool control = false;
        bool alt = false;
        bool meta = false;
        // A control that Tab brought the focus to holds it: Space is that control's.
        bool onKeyboardFocusedControl = false;
    };
    // Returns true to swallow the press.
    using KeyHandler = std::function<bool(const KeyPress&)>;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        Clock& clock;
        AudioOutputFactory outputs;
        Executor& worker;
        const RecordingCatalog& catalog;
        NotificationCenter& notifications;
        const HistoryEventLog& events;
        // The import coordinator's transcribingIDs; none shows no overlay.
        const Published<std::set<Uuid>, HistoryImportCoordinator>* transcribingIDs = nullptr;
        // The import coordinator's failedTranscriptionIDs; none never shows a failed transcription.
        const Published<std::set<Uuid>, HistoryImportCoordinator>* failedTranscriptionIDs = nullptr;
        // Installs the application's key filter; none when it could not be installed (the next appearance tries
        // again). The subscription removes it.
        std::function<std::optional<Subscription>(KeyHandler)> installKeyMonitor;
        // The save panel of the audio export; without one the export does nothing.
        FilePanel* filePanel = nullptr;
        // The window's audio export (HistoryWindowModel's): begun once a destination is chosen, then advanced and
        // ended as the transcode goes; the window shows it and offers its cancel.
        std::function<HistoryAudioExportProgress::Started()> beginExport;
        std::function<void(std::uint64_t generation, double fraction)> advanceExport;
        std::function<void(std::uint64_t generation)> endExport;
        // The word statistics' computation (the standard one when empty) and their cache, which the application
        // shares between its panes (none: this pane keeps its own).
        HistoryWordStatsInspectorModel::Builder buildWordStats;
        HistoryWordStatsMemoryCache* wordStatsCache = nullptr;
        // How far transcriptions in flight have got; none shows no figures.
        const FileTranscriptionProgress* transcriptionProgress = nullptr;
        // Stops an imported recording's transcription in flight (HistoryImportCoordinator::cancelTranscription);
        // none offers no cancel.
        std::function<void(const Uuid&)> cancelTranscription = {};
        // Transcribes the recording again (HistoryImportCoordinator::transcribeAgain); none offers no such action.
        std::function<bool(const Uuid& recordingID, const std::string& audioPath)> transcribeAgain = {};
    };

    HistoryDetail(Environment environment, HistoryItem row);
    ~HistoryDetail();
    HistoryDetail(const HistoryDetail&) = delete;
    HistoryDetail& operator=(const HistoryDetail&) = delete;

    // Sent after every change of what the pane shows (texts, overlay, editing).
    Signal<> changed;

    const HistoryItem& row() const { return row_; }
    AudioPlayer& audio() { return audio_; }
    const AudioPlayer& audio() const { return audio_; }
    // The inspector's statistics and the occurrence focus handed to the transcript.
    HistoryWordStatsInspectorModel& wordStats() { return wordStats_; }
    const HistoryWordStatsInspectorModel& wordStats() const { return wordStats_; }

    // --- Life ---
    void appear();
    void disappear();
    // The window's row for this pane changed some field.
    void setRow(HistoryItem row);
    void setWordStatsInspectorPresented(bool presented);
    // Reads the three sidecars again on the worker and shows them when read; each on its own, a missing or
    // unreadable one gives nothing. A later load replaces one still being read.
    void loadTranscript(std::string_view reason);

    // --- What was read and what follows from it ---
    const std::string& transcript() const { return transcript_; }
    const std::string& bilingualTranscript() const { return bilingualTranscript_; }
    const std::optional<HistoryWordTimeline>& wordTimeline() const { return wordTimeline_; }
    // Until the latest read of the sidecars has arrived: what is shown may not be the recording's.
    bool isLoadingTranscript() const { return transcriptGeneration_ != appliedGeneration_; }
    // Both texts trimmed of white space and newlines at both ends.
    HistoryTranscriptPayload transcriptPayload() const;
    bool showTranslation() const { return showTranslation_; }
    void setShowTranslation(bool show);
    bool hasBilingualTranscript() const;
    bool showsBilingual() const { return showTranslation_ && hasBilingualTranscript(); }
    // The transcript view's mode: 1 bilingual, 0 source.
    int viewMode() const { return showsBilingual() ? 1 : 0; }
    std::string copyText() const;
    // Sentences of the word timeline; none without a timeline.
    std::optional<int> sentenceCount() const;
    // How long the recording being made has run (from its start to now); none for a saved recording.
    std::optional<double> liveLength() const;
    // The row's duration as the pane shows it: for the recording being made its running length, as "00:00".
    std::string durationText() const;
    // While the live row is on screen: its length is shown again each second, and the paused player takes in the
    // audio written since it loaded once that is this much longer (a load reads the whole file).
    static constexpr double liveReloadLagSeconds = 10;
    // What the recording misses because the machine was too busy to take the audio; nothing when it misses none.
    std::optional<std::string> captureLossLine() const;
    // "已转录 37% · 剩余约 3 分钟" while the recording's transcription is in flight; nothing otherwise (a cancelled one
    // included).
    std::optional<std::string> transcriptionProgressLine() const;
    // Above the text of a recording transcribed again: its progress, or once cancelled "已取消转录，保留已有文字" (a
    // cancel is remembered here, never in place of the row's title); nothing while the overlay shows.
    std::optional<std::string> transcriptionStatusLine() const;
    // Whether the pane offers to cancel the transcription in flight (over the overlay, or beside the status line of
    // a recording with text), and the cancel itself.
    bool offersTranscriptionCancel() const;
    void cancelTranscription();
    // "正在转录音频…" over the transcript area: an imported recording still being transcribed with nothing to show.
    // The recording's transcription failed in this run and no transcript is shown: the transcript area says so.
    bool showsTranscriptionFailure() const;
    bool showsTranscribingOverlay() const;
    // Its transcription runs (or waits), whatever text it has.
    bool isBeingTranscribed() const;
    // A saved recording whose sidecars are read and hold no transcript, and which is not being transcribed: the
    // pane offers to transcribe it again.
    bool offersTranscribeAgain() const;
    void transcribeAgain();

    // --- Note editing and the Space key ---
    bool isEditingNote() const { return isEditingNote_; }
    void setEditingNote(bool editing);
    bool hasKeyMonitor() const { return keyMonitor_.has_value(); }
    // Toggles playback and answers true when the press is a Space the pane takes.
    bool handleKey(const KeyPress& press);
    bool takesSpace(const KeyPress& press) const;

    // --- Audio export ---
    // The line for the user once an export has ended, and whether a file was written.
    using ExportMessage = std::function<void(const std::string& message, bool saved)>;
    // Asks where to save the recording as M4A (the proposed name from `note`) and transcodes it there off the main
    // executor. `onComplete` runs on the main executor at most once, also after this pane is gone; a row without
    // an audio file and a cancelled panel end without it.
    void performAudioExport(const std::string& note, ExportMessage onComplete);

private:
    struct LoadedTranscript {
        std::string transcript;
        std::string bilingualTranscript;
        std::optional<HistoryWordTimeline> wordTimeline;
    };
    void applyTranscript(const std::string& reason, double started, LoadedTranscript loaded);
    void logRow(std::string_view name);
    void installSpaceKeyMonitor();
    void followFilePath();
    void reloadAudioKeepingPosition();
    void followLiveLength();
    void liveTick();
    void startWordStatsBuild();

    Environment environment_;
    HistoryItem row_;
    AudioPlayer audio_;
    TimerHandle liveTicker_;
    bool onScreen_ = false;
    HistoryWordStatsMemoryCache ownWordStatsCache_;
    HistoryWordStatsInspectorModel wordStats_;
    std::string transcript_;
    std::string bilingualTranscript_;
    std::optional<HistoryWordTimeline> wordTimeline_;
    bool showTranslation_ = true;
    bool isEditingNote_ = false;
    bool isWordStatsInspectorPresented_ = false;
    std::optional<Subscription> keyMonitor_;
    // A new audio file waits for the playback to pause; then the player reloads and seeks back.
    bool audioReloadPending_ = false;
    std::optional<double> seekAfterLoad_;
    Subscription transcriptObserver_;
    Subscription transcribingObserver_;
    Subscription cancelObserver_;
    Subscription failedTranscriptionObserver_;
    Subscription playingObserver_;
    Subscription loadedObserver_;
    std::uint64_t transcriptGeneration_ = 0;
    // The read whose texts are shown; behind transcriptGeneration_ while a later read is under way, and none
    // before the first.
    std::uint64_t appliedGeneration_ = UINT64_MAX;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
