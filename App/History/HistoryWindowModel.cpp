/*
 * Joins the parts behind the history window: list, selection, deletion, inspector, visibility,
 * audio export and column widths, which report back through callbacks that mostly end in the one
 * changed signal. Loaded rows come in through applyReload, which compares them with the shown
 * ones, stores them, lets the selection follow and then logs and signals. Reloads are asked for by
 * the window's appearance, the idle timer, an import and the empty state's start request. Catalog
 * writes and folder lookups run as coroutines that hold a liveness token, because they can outlast
 * the model.
 */
#include "App/History/HistoryWindowModel.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace fs = std::filesystem;
using HistoryDiagnostics::idText;

namespace {

// A folder of its own below `root`, links refused at every step: the file browser is handed only real folders of
// the base, never a file a damaged run could have put there.
bool isRealFolderInside(const fs::path& folder, const fs::path& root) {
    // Climbs from the folder to the root and checks every level on the way. For root /b/d and
    // folder /b/d/r, r has to be a real directory, then its parent matches the root and the answer
    // is true. The root itself gives false, as does any file system error.
    std::error_code error;
    const fs::path canonicalRoot = fs::canonical(root, error);
    if (error) return false;
    fs::path current = folder;
    while (true) {
        // symlink_status looks at the entry itself; status would follow a link and report its
        // target as a directory.
        const auto status = fs::symlink_status(current, error);
        if (error || fs::is_symlink(status) || !fs::is_directory(status)) return false;
        const fs::path canonical = fs::canonical(current, error);
        if (error) return false;
        if (canonical == canonicalRoot) return current != folder;
        // The top of the file system is its own parent, so without this stop a folder outside the
        // root would be climbed forever.
        if (!current.has_parent_path() || current.parent_path() == current) return false;
        current = current.parent_path();
    }
}

}  // namespace

// The callbacks hold `this`, so the model has to stay at one address for as long as its parts can
// call them. The list goes into the selection, and both go into the deletion, so the three work on
// the same rows.
HistoryWindowModel::HistoryWindowModel(Environment environment)
    : environment_(std::move(environment)),
      list_({environment_.mainExecutor, environment_.worker, environment_.clock, environment_.catalog,
             environment_.notifications, environment_.events},
            {.apply = [this](const std::string& reason, std::vector<HistoryItem> rows,
                             double startedAt) { applyReload(reason, std::move(rows), startedAt); },
             .windowVisible = [this] { return visibility_.visible(); },
             .notice = [this](std::string text) { notice.send(text); },
             .changed = [this] { changed.send(); }}),
      selection_({environment_.timers, environment_.clock, environment_.events, list_},
                 {.changed = [this] { changed.send(); },
                  .selectionChanged = [this] { isDetailEditingNote_ = false; },
                  .firstSelected = [this] { inspector_.show(); }}),
      deletion_({environment_.mainExecutor, environment_.catalog, environment_.events, list_, selection_,
                 [this] { return environment_.isListening && environment_.isListening(); }},
                {.changed = [this] { changed.send(); },
                 .notice = [this](std::string text) { notice.send(text); },
                 .listWithoutLeaving =
                     [this](const std::string& reason) {
                         // Feeds the current rows through the normal path again, so that
                         // dropLeaving can filter them without another catalog read. The start
                         // time is now, as no load came before.
                         applyReload(reason, list_.items(), environment_.clock.monotonicNow());
                     }}),
      inspector_(environment_.timers, [this] { changed.send(); }),
      visibility_(environment_.timers, [this] { tick(); }),
      audioExport_(environment_.clock, [this] { changed.send(); }),
      widths_(environment_.defaults, {.sidebarCollapsed = [this] { return sidebarCollapsed_; },
                                      .inspectorRendered = [this] { return inspector_.rendered(); },
                                      .changed = [this] { changed.send(); }}) {
    subscriptions_.push_back(environment_.notifications.addObserver(
        std::string(historyImportSelectRecording), environment_.mainExecutor,
        [this](const std::any& payload) { importSelected(payload); }));
}

HistoryWindowModel::~HistoryWindowModel() {
    // Coroutines still waiting see a dead token when they resume and leave the model's members
    // alone.
    liveness_.invalidate();
    subscriptions_.clear();
}

void HistoryWindowModel::event(std::string_view name, nlohmann::json fields, std::source_location site) const {
    environment_.events.event(name, std::move(fields), site);
}

// --- The list ---

void HistoryWindowModel::applyReload(const std::string& reason, std::vector<HistoryItem> loaded, double startedAt) {
    const auto elapsed = [&] { return HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - startedAt); };
    // Filtered before the comparison, so a load that differs only in the rows dropped here counts
    // as unchanged.
    list_.dropLeaving(loaded);
    // Signalled separately, because the unchanged path below returns without a signal of its own.
    if (list_.markListed()) changed.send();
    if (sameSignature(loaded, items())) {
        // The timer repeats, so its loads that find nothing new stay out of the log; other reasons
        // are logged even when nothing changed.
        if (reason == "timer.idle") return;
        auto fields = HistoryDiagnostics::listFields(loaded);
        fields.update({{"reason", reason},
                       {"changed", false},
                       {"elapsedMS", elapsed()},
                       {"selectedID", idText(sel())},
                       {"detailID", idText(detailSel())}});
        event("catalog.reload", std::move(fields));
        return;
    }
    // Taken before the new rows are stored and the selection follows them; afterwards the old
    // values for the log would be gone.
    const std::size_t previousCount = items().size();
    const auto previousLive = std::count_if(items().begin(), items().end(), [](const HistoryItem& i) { return i.live; });
    const auto previousSel = sel();
    const auto previousDetail = detailSel();
    const std::size_t multiBefore = selection().selectedIDs.size();

    list_.set(std::move(loaded));
    // Has to come after the rows are set, since the selection is matched against the new list, and
    // before the log fields below read the result.
    selection_.followList();

    auto fields = HistoryDiagnostics::listFields(items());
    fields.update({{"reason", reason},
                   {"changed", true},
                   {"elapsedMS", elapsed()},
                   {"previousItemCount", previousCount},
                   {"previousLiveItemCount", previousLive},
                   {"previousSelectedID", idText(previousSel)},
                   {"previousDetailID", idText(previousDetail)},
                   {"selectedID", idText(sel())},
                   {"detailID", idText(detailSel())},
                   {"selectedChanged", previousSel != sel()},
                   {"detailChanged", previousDetail != detailSel()},
                   {"multiSelectedCountBefore", multiBefore},
                   {"multiSelectedCountAfter", selection().selectedIDs.size()}});
    event("catalog.reload", std::move(fields));
    changed.send();
}

void HistoryWindowModel::tick() {
    if (!windowVisible()) return;
    // A missing isListening callback counts as not listening, so the idle reload goes ahead.
    if (environment_.isListening && environment_.isListening()) return;
    reloadRecordings("timer.idle");
}

void HistoryWindowModel::importSelected(const std::any& payload) {
    // The pointer form of any_cast gives null for a payload of another type instead of throwing,
    // so such a notification is ignored.
    const auto* id = std::any_cast<Uuid>(&payload);
    if (id == nullptr) return;
    event("import.created", {{"recordingID", id->uuidString()}});
    // The id is copied into the callback because the payload is only borrowed for this call. The
    // row is looked up after the reload, and without one nothing is announced.
    list_.reload("import", [this, selected = *id] {
        selection_.reveal(selected);
        if (const HistoryItem* item = row(selected)) {
            announcement.send(localized("已导入音频") + "：" + item->date + " " + item->time + " · " + item->dur);
        }
    });
}

// --- Window ---

void HistoryWindowModel::appear() {
    // Describes the list as it stood before the reload requested at the end.
    auto fields = HistoryDiagnostics::listFields(items());
    fields["sidebarCollapsed"] = sidebarCollapsed_;
    fields.update(HistoryDiagnostics::selectedIDFields(sel(), detailSel(), selection().selectedIDs));
    event("window.appear", std::move(fields));
    reloadRecordings("window.appear");
}

void HistoryWindowModel::disappear() {
    auto fields = HistoryDiagnostics::listFields(items());
    fields["sidebarCollapsed"] = sidebarCollapsed_;
    fields.update(HistoryDiagnostics::selectedIDFields(sel(), detailSel(), selection().selectedIDs));
    event("window.disappear", std::move(fields));
    visibility_.hide();
    selection_.cancelDetailLoadWork();
    changed.send();
}

void HistoryWindowModel::syncWindowVisibility(bool visible, bool fullscreen) {
    // The window may report the same state repeatedly; only a report that alters the visibility
    // redraws.
    if (visibility_.sync(visible, fullscreen)) changed.send();
}

void HistoryWindowModel::windowWillClose() {
    if (visibility_.hide()) changed.send();
}

void HistoryWindowModel::toggleSidebar() {
    const bool collapsed = !sidebarCollapsed_;
    event("sidebar.toggle", {{"collapsed", collapsed},
                             {"itemCount", items().size()},
                             {"selectedID", idText(sel())},
                             {"detailID", idText(detailSel())}});
    sidebarCollapsed_ = collapsed;
    changed.send();
}

void HistoryWindowModel::setWordStatsInspectorPresented(bool presented) {
    inspector_.setPresented(presented, hasContent());
}

void HistoryWindowModel::setDetailEditingNote(bool editing) { isDetailEditingNote_ = editing; }

// --- Selection ---

bool HistoryWindowModel::escapePressed() {
    // Escape is used up by leaving the note, so the selection survives the first press and a
    // second one can clear it.
    if (isDetailEditingNote_) {
        isDetailEditingNote_ = false;
        changed.send();
        return true;
    }
    return selection_.clearOnEscape();
}

// --- Note ---

std::string HistoryWindowModel::bindingNote(const Uuid& id) const {
    const HistoryItem* item = row(id);
    return item != nullptr ? item->note : std::string();
}

void HistoryWindowModel::setBindingNote(const Uuid& id, const std::string& note) {
    HistoryItem* found = list_.row(id);
    if (found == nullptr) return;
    HistoryItem& item = *found;
    // An unchanged note causes no catalog write, event or redraw.
    if (item.note == note) return;
    // Counted before the assignment overwrites the old text. The event carries lengths only, not
    // the note itself.
    const std::size_t previousCharacters = UnicodeText::characterCount(item.note);
    item.note = note;
    if (item.recordingID) {
        // Raised before the coroutine starts and lowered when it finishes, so the count covers the
        // whole write. The row already shows the new note meanwhile. A row without a recording ID
        // keeps the note in memory only.
        ++pendingTasks_;
        spawn(environment_.mainExecutor,
              [this, alive = liveness_.token(), note, recordingID = *item.recordingID]() -> Task<> {
                  RecordingCatalog& catalog = environment_.catalog;
                  co_await catalog.setNote(note, recordingID);
                  if (alive.isAlive()) --pendingTasks_;
              });
    }
    event("detail.noteSaved", {{"recordingID", idText(item.recordingID)},
                               {"previousNoteCharacters", previousCharacters},
                               {"noteCharacters", UnicodeText::characterCount(note)}});
    changed.send();
}

// --- Buttons and menus ---

void HistoryWindowModel::settingsPressed() {
    event("sidebar.settingsOpen", {{"selectedID", idText(sel())}, {"detailID", idText(detailSel())}});
    if (environment_.openSettings) environment_.openSettings();
}

void HistoryWindowModel::importPressed() {
    if (environment_.importAudio) environment_.importAudio();
}

void HistoryWindowModel::emptyStartRequested() {
    event("empty.startRequested", HistoryDiagnostics::listFields(items()));
    reloadRecordings("empty.startRequested");
}

bool HistoryWindowModel::offersTranscribeAgain(const HistoryItem& item) const {
    // transcribeAgain repeats this check before it dereferences the recording ID and the file
    // path, so both conditions have to stay here.
    return static_cast<bool>(environment_.transcribeAgain) && item.recordingID && item.filePath && !item.live;
}

void HistoryWindowModel::transcribeAgain(const HistoryItem& item) {
    if (!offersTranscribeAgain(item)) return;
    event("row.transcribeAgain", {{"recordingID", idText(item.recordingID)}});
    (void)environment_.transcribeAgain(*item.recordingID, *item.filePath);
}

bool HistoryWindowModel::offersTranscriptionCancel(const HistoryItem& item) const {
    // Unlike transcribing again, cancelling needs no audio path.
    return static_cast<bool>(environment_.cancelTranscription) && item.recordingID && !item.live;
}

void HistoryWindowModel::cancelTranscription(const HistoryItem& item) {
    if (!offersTranscriptionCancel(item)) return;
    event("row.cancelTranscription", {{"recordingID", idText(item.recordingID)}});
    (void)environment_.cancelTranscription(*item.recordingID);
}

void HistoryWindowModel::openDiagnosticsLog(const HistoryItem& item) {
    if (!item.recordingID) return;
    ++pendingTasks_;
    // The row is captured by value, since a reload can replace the list while the coroutine waits.
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), item]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        const fs::path diagnostics = catalog.paths().diagnosticsDirectory();
        co_await offload(environment_.worker, [&catalog] { (void)catalog.prepareDirectoriesBlocking(); });
        const auto run = co_await catalog.diagnosticsRunURL(*item.recordingID);
        // Holds its own copies of both paths, as it runs on the worker. A recording without a run,
        // or one whose folder fails the check, opens the general diagnostics folder.
        auto chooseTarget = [run, diagnostics] {
            return run && isRealFolderInside(*run, diagnostics) ? *run : diagnostics;
        };
        const fs::path target = co_await offload(environment_.worker, std::move(chooseTarget));
        // With the model gone, its counter and log can no longer be used, and no folder is opened.
        if (!alive.isAlive()) co_return;
        --pendingTasks_;
        auto fields = HistoryDiagnostics::itemFields(&item, "row");
        fields["target"] = target.string();
        event("diagnostics.open", std::move(fields));
        environment_.workspace.openFolder(target);
    });
}

}  // namespace lumenvale
