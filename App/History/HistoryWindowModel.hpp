#pragma once
#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/History/HistoryAudioExportProgress.hpp"
#include "App/History/HistoryDateGroup.hpp"
#include "App/History/HistoryDeletion.hpp"
#include "App/History/HistoryInspectorPresence.hpp"
#include "App/History/HistoryListSelection.hpp"
#include "App/History/HistoryPaneWidths.hpp"
#include "App/History/HistoryRecordingList.hpp"
#include "App/History/HistorySelectionState.hpp"
#include "App/History/HistorySidebarLayout.hpp"
#include "App/History/HistoryWindowVisibility.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Platform/System/DefaultsStore.hpp"

namespace lumenvale {

// The state and rules of the history window, composed of its concerns: the recording list and its reloads
// (HistoryRecordingList), the selections and the detail pane's follow (HistoryListSelection), the deletions and
// their alerts (HistoryDeletion), the inspector's timing, the window's visibility, the export progress and the pane
// widths. It applies each listing to the selections and keeps the sidebar, the note being edited and the row
// menus' actions. The window's widgets draw it and report the user's steps to it; everything runs on the main
// executor.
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
        DesktopOpener& workspace;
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

    using Alert = HistoryDeletion::Alert;

    static constexpr double refreshInterval = HistoryWindowVisibility::refreshInterval;
    static constexpr double detailDebounce = HistoryListSelection::detailDebounce;
    static constexpr int detailDebounceMS = HistoryListSelection::detailDebounceMS;
    static constexpr double wordStatsInspectorAnimationDuration = HistoryInspectorPresence::animationDuration;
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
    const std::vector<HistoryItem>& items() const { return list_.items(); }
    const std::vector<HistoryDateGroup>& dateGroups() const { return list_.dateGroups(); }
    const HistorySidebarLayout& sidebarLayout() const { return list_.sidebarLayout(); }
    const std::optional<Uuid>& sel() const { return selection_.sel(); }
    const std::optional<Uuid>& detailSel() const { return selection_.detailSel(); }
    const HistorySelectionState& selection() const { return selection_.state(); }
    // The row the detail pane shows, when it is listed.
    const HistoryItem* detailRow() const { return row(detailSel()); }
    const HistoryItem* row(const std::optional<Uuid>& id) const { return list_.row(id); }
    std::optional<std::size_t> indexOf(const Uuid& id) const { return list_.indexOf(id); }
    // The row an import just added, once: the list scrolls it into sight with its day's header.
    std::optional<Uuid> takeRowToReveal() { return selection_.takeRowToReveal(); }
    bool isRowSelected(const HistoryItem& item) const { return selection_.isRowSelected(item); }
    bool hasContent() const { return !items().empty(); }
    // Whether the first listing of the recordings arrived: until then the window says it is loading, not that
    // there is nothing.
    bool hasListed() const { return list_.hasListed(); }
    // Whether the index held an entry at the last read; the first-show frame's size.
    bool hasRecordings() const { return list_.hasRecordings(); }
    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    bool isWordStatsInspectorPresented() const { return inspector_.presented(); }
    bool isWordStatsInspectorRendered() const { return inspector_.rendered(); }
    bool isDetailEditingNote() const { return isDetailEditingNote_; }
    // An audio export of the shown recording runs: the window shows its export notice, with its progress.
    bool isExporting() const { return audioExport_.running(); }
    const HistoryAudioExportProgress& audioExport() const { return audioExport_; }
    bool windowVisible() const { return visibility_.visible(); }
    bool isWindowFullscreen() const { return visibility_.fullscreen(); }
    // The window's minimum width: the columns' with recordings, 758 without.
    double windowMinWidth() const { return widths_.windowMinWidth(hasContent()); }
    int effectiveDeleteCount() const { return selection_.effectiveDeleteCount(); }
    Alert alert() const { return deletion_.alert(); }
    const std::optional<HistoryItem>& pendingDelete() const { return deletion_.pendingDelete(); }
    // While the start makes the recording list again from the files on disk: what the window says of its progress.
    std::optional<std::string> rebuildProgressText() const { return list_.rebuildProgressText(); }
    // Reloads or deletions under way (tests and the benchmark wait for them).
    bool isBusy() const { return list_.isBusy() || deletion_.isBusy() || pendingTasks_ > 0; }

    // --- The list ---
    void reloadRecordings(std::string reason) { list_.reload(std::move(reason)); }
    static bool sameSignature(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b) {
        return HistoryRecordingList::sameSignature(a, b);
    }

    // --- Window ---
    void appear();
    void disappear();
    // From the window's activation, state and expose events.
    void syncWindowVisibility(bool visible, bool fullscreen);
    void windowWillClose();
    void windowDidResignKey() { selection_.windowDidResignKey(); }
    void toggleSidebar();
    void setWordStatsInspectorPresented(bool presented);
    void setDetailEditingNote(bool editing);
    // The detail pane's audio export, as HistoryAudioExportProgress: each change is announced.
    HistoryAudioExportProgress::Started beginExport() { return audioExport_.begin(); }
    void advanceExport(std::uint64_t generation, double fraction) { audioExport_.advance(generation, fraction); }
    void endExport(std::uint64_t generation) { audioExport_.end(generation); }
    void cancelExport() { audioExport_.cancel(); }

    // --- Widths ---
    HistoryPaneWidths& widths() { return widths_; }
    const HistoryPaneWidths& widths() const { return widths_; }

    // --- Selection ---
    void rowClicked(const Uuid& id) { selection_.rowClicked(id); }
    // Up or Down in the list (`step` -1 or +1): the neighbouring row becomes the only selection, the first or last
    // row when none is selected; the list brings it into sight. Answers the row now selected.
    std::optional<Uuid> moveSelection(int step) { return selection_.moveSelection(step); }
    void scheduleDetailSelection(const std::optional<Uuid>& id) { selection_.scheduleDetailSelection(id); }
    // Ids of the listed rows from one to the other, both included; empty when either is not listed.
    std::set<Uuid> getRangeIDs(const Uuid& from, const Uuid& to) const { return list_.rangeIDs(from, to); }
    void shiftChanged(bool pressed) { selection_.shiftChanged(pressed); }
    // A drag step over the row body under the pointer (none: between rows, outside the list, another window).
    void dragOver(const std::optional<Uuid>& rowUnderPointer) { selection_.dragOver(rowUnderPointer); }
    void mouseUp() { selection_.mouseUp(); }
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
    void deleteButtonPressed() { deletion_.deleteButtonPressed(); }
    // The row menu's "删除此录音".
    void requestDelete(const HistoryItem& item) { deletion_.requestDelete(item); }
    // The open alert's destructive button, or its "取消".
    void confirmAlert() { deletion_.confirmAlert(); }
    void cancelAlert() { deletion_.cancelAlert(); }

private:
    void applyReload(const std::string& reason, std::vector<HistoryItem> loaded, double startedAt);
    void importSelected(const std::any& payload);
    void tick();
    void event(std::string_view name, nlohmann::json fields,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    bool sidebarCollapsed_ = false;
    bool isDetailEditingNote_ = false;
    int pendingTasks_ = 0;
    HistoryRecordingList list_;
    HistoryListSelection selection_;
    HistoryDeletion deletion_;
    HistoryInspectorPresence inspector_;
    HistoryWindowVisibility visibility_;
    HistoryAudioExportProgress audioExport_;
    HistoryPaneWidths widths_;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
