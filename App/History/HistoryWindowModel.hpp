#pragma once
#include <any>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Desktop/WorkspaceOpener.hpp"
#include "App/History/HistoryAudioExportProgress.hpp"
#include "App/History/HistoryDateGroup.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/HistoryPaneWidths.hpp"
#include "App/History/HistorySelectionState.hpp"
#include "App/History/HistorySidebarLayout.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/System/DefaultsStore.hpp"

namespace lumenvale {

// The state and rules of the history window: the recording list and its reloads, the single and multi-selection,
// the detail pane's follow, the pane widths, the inspector timing and the three deletions. The window's widgets
// draw it and report the user's steps to it. Index reads run on the catalog's queue and the file looks on
// `worker`; results are applied on the main executor, where everything else runs too.
class HistoryWindowModel {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        TimerService& timers;
        const Clock& clock;
        RecordingCatalog& catalog;
        NotificationCenter& notifications;
        DefaultsStore& defaults;
        const HistoryEventLog& events;
        WorkspaceOpener& workspace;
        // LiveTranscriptStore::isListening; empty while no session store is connected (never listening).
        std::function<bool()> isListening;
        std::function<void()> openSettings;
        std::function<void()> importAudio;
        // Transcribes a recording again (HistoryImportCoordinator::transcribeAgain); none offers no such action.
        std::function<bool(const Uuid& recordingID, const std::string& audioPath)> transcribeAgain = {};
        // Stops a recording's transcription in flight, its earlier text kept
        // (HistoryImportCoordinator::cancelTranscription); false when none was in flight.
        std::function<bool(const Uuid& recordingID)> cancelTranscription = {};
    };

    enum class Alert { none, single, clearAll, batch };

    static constexpr double refreshInterval = 2.0;
    static constexpr double detailDebounce = 0.16;
    static constexpr int detailDebounceMS = 160;
    static constexpr double wordStatsInspectorAnimationDuration = 0.25;
    static constexpr double windowMinHeight = 648;

    explicit HistoryWindowModel(Environment environment);
    ~HistoryWindowModel();
    HistoryWindowModel(const HistoryWindowModel&) = delete;
    HistoryWindowModel& operator=(const HistoryWindowModel&) = delete;

    // Sent after every change of what the window shows.
    Signal<> changed;
    // A notice for the user (a refused deletion, the recording list made again from the files); the window shows it.
    Signal<std::string> notice;
    // What a screen reader is told in passing, without a box (an import listed and chosen).
    Signal<std::string> announcement;

    // --- State ---
    const std::vector<HistoryItem>& items() const { return items_; }
    const std::vector<HistoryDateGroup>& dateGroups() const { return groups_; }
    const HistorySidebarLayout& sidebarLayout() const { return layout_; }
    const std::optional<Uuid>& sel() const { return sel_; }
    const std::optional<Uuid>& detailSel() const { return detailSel_; }
    const HistorySelectionState& selection() const { return selection_; }
    // The row the detail pane shows, when it is listed.
    const HistoryItem* detailRow() const;
    const HistoryItem* row(const std::optional<Uuid>& id) const;
    std::optional<std::size_t> indexOf(const Uuid& id) const;
    // The row an import just added, once: the list scrolls it into sight with its day's header.
    std::optional<Uuid> takeRowToReveal() { return std::exchange(rowToReveal_, std::nullopt); }
    bool isRowSelected(const HistoryItem& item) const { return selection_.isSelected(item.id, sel_); }
    bool hasContent() const { return !items_.empty(); }
    // Whether the first listing of the recordings arrived: until then the window says it is loading, not that
    // there is nothing.
    bool hasListed() const { return listed_; }
    // Whether the index held an entry at the last read; the first-show frame's size.
    bool hasRecordings() const { return hasRecordings_; }
    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    bool isWordStatsInspectorPresented() const { return isWordStatsInspectorPresented_; }
    bool isWordStatsInspectorRendered() const { return isWordStatsInspectorRendered_; }
    bool isDetailEditingNote() const { return isDetailEditingNote_; }
    // An audio export of the shown recording runs: the window shows its export notice, with its progress.
    bool isExporting() const { return audioExport_.running(); }
    const HistoryAudioExportProgress& audioExport() const { return audioExport_; }
    bool windowVisible() const { return windowVisible_; }
    bool isWindowFullscreen() const { return isWindowFullscreen_; }
    // The window's minimum width: the columns' with recordings, 758 without.
    double windowMinWidth() const { return widths_.windowMinWidth(hasContent()); }
    int effectiveDeleteCount() const;
    Alert alert() const { return alert_; }
    const std::optional<HistoryItem>& pendingDelete() const { return pendingDelete_; }
    // While the start makes the recording list again from the files on disk: what the window says of its progress.
    std::optional<std::string> rebuildProgressText() const;
    // Reloads or deletions under way (tests and the benchmark wait for them).
    bool isBusy() const { return reloading_ || pendingTasks_ > 0; }

    // --- The list ---
    void reloadRecordings(std::string reason);
    // Two lists show the same when recordingID, note, dur, live, hasBilingualTranscript and filePath agree row by
    // row; a changed byte count alone is no change.
    static bool sameSignature(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b);

    // --- Window ---
    void appear();
    void disappear();
    // From the window's activation, state and expose events.
    void syncWindowVisibility(bool visible, bool fullscreen);
    void windowWillClose();
    void windowDidResignKey();
    void toggleSidebar();
    void setWordStatsInspectorPresented(bool presented);
    void setDetailEditingNote(bool editing);
    // The detail pane's audio export, as HistoryAudioExportProgress: each change is announced.
    HistoryAudioExportProgress::Started beginExport();
    void advanceExport(std::uint64_t generation, double fraction);
    void endExport(std::uint64_t generation);
    void cancelExport();

    // --- Widths ---
    HistoryPaneWidths& widths() { return widths_; }
    const HistoryPaneWidths& widths() const { return widths_; }

    // --- Selection ---
    void rowClicked(const Uuid& id);
    // Up or Down in the list (`step` -1 or +1): the neighbouring row becomes the only selection, the first or last
    // row when none is selected; the list brings it into sight. Answers the row now selected.
    std::optional<Uuid> moveSelection(int step);
    void scheduleDetailSelection(const std::optional<Uuid>& id);
    // Ids of the listed rows from one to the other, both included; empty when either is not listed.
    std::set<Uuid> getRangeIDs(const Uuid& from, const Uuid& to) const;
    void shiftChanged(bool pressed);
    // A drag step over the row body under the pointer (none: between rows, outside the list, another window).
    void dragOver(const std::optional<Uuid>& rowUnderPointer);
    void mouseUp();
    // True when the key was used.
    bool escapePressed();

    // --- The note the detail pane edits ---
    std::string bindingNote(const Uuid& id) const;
    void setBindingNote(const Uuid& id, const std::string& note);

    // --- Buttons and menus ---
    void settingsPressed();
    void importPressed();
    void emptyStartRequested();
    void openDiagnosticsLog(const HistoryItem& item);
    // A saved recording with its audio can be transcribed again ("重新转录" on its row's menu).
    bool offersTranscribeAgain(const HistoryItem& item) const;
    void transcribeAgain(const HistoryItem& item);
    // "取消转录" on its row's menu while its transcription runs, whatever text it has already.
    bool offersTranscriptionCancel(const HistoryItem& item) const;
    void cancelTranscription(const HistoryItem& item);

    // --- Deletion ---
    void deleteButtonPressed();
    // The row menu's "删除此录音".
    void requestDelete(const HistoryItem& item);
    // The open alert's destructive button, or its "取消".
    void confirmAlert();
    void cancelAlert();

private:
    struct PendingReload {
        std::string reason;
        std::function<void()> then;
    };

    void queueReload(std::string reason, std::function<void()> then);
    void startReloads();
    void applyReload(const std::string& reason, std::vector<HistoryItem> loaded, double startedAt);
    // Rows whose deletion is asked for leave the list at once, before the disk has done it; a refused one comes
    // back with the reload that follows. `ids` stay out of every listing until `stayed` (or the deletion's
    // reload) lets them go.
    void listWithoutLeaving(const std::string& reason);
    void finishLeaving(std::set<Uuid> ids, const std::string& reason);
    void setItems(std::vector<HistoryItem> items);
    void selectFirstRecordingIfNeeded(const std::vector<HistoryItem>& list);
    void setSel(const std::optional<Uuid>& id);
    // What every change of the single selection does: the note editor closes and the detail pane follows.
    void selChanged(const std::optional<Uuid>& previous);
    void cancelDetailLoadWork();
    void deleteRecording(const HistoryItem& item);
    void deleteRecordings(std::set<Uuid> ids);
    void clearAllRecordings();
    void refuseDeletion(const std::string& text, std::string_view reason);
    // Once a run, when the window is shown: what the start found of a damaged recording list.
    void noticeIndexRepair();
    void importSelected(const std::any& payload);
    void tick();
    // The idle refresh runs only while the window is shown.
    void followWindowVisibility();
    void event(std::string_view name, nlohmann::json fields,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    SequenceChecker sequence_;
    std::vector<HistoryItem> items_;
    std::vector<HistoryDateGroup> groups_;
    HistorySidebarLayout layout_;
    std::optional<Uuid> sel_;
    std::optional<Uuid> detailSel_;
    TimerHandle detailLoadWork_;
    bool detailLoadWorkHeld_ = false;
    bool sidebarCollapsed_ = false;
    std::optional<HistoryItem> pendingDelete_;
    Alert alert_ = Alert::none;
    HistorySelectionState selection_;
    bool isWordStatsInspectorPresented_ = true;
    bool isWordStatsInspectorRendered_ = true;
    TimerHandle inspectorHide_;
    bool isDetailEditingNote_ = false;
    HistoryAudioExportProgress audioExport_;
    bool windowVisible_ = false;
    bool isWindowFullscreen_ = false;
    std::optional<Uuid> rowToReveal_;
    HistoryPaneWidths widths_;
    bool hasRecordings_ = false;
    bool listed_ = false;
    std::set<Uuid> leaving_;
    bool indexRepairNoticed_ = false;
    std::optional<RecordingCatalog::RebuildProgress> rebuildProgress_;
    std::deque<PendingReload> pendingReloads_;
    bool reloading_ = false;
    int pendingTasks_ = 0;
    TimerHandle refreshTimer_;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
