#include "App/History/HistoryWindowModel.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/History/HistoryItemLoader.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace fs = std::filesystem;
using HistoryDiagnostics::idText;

namespace {

std::string formatCount(std::string_view format, std::size_t count) {
    std::string text = localized(format);
    const auto at = text.find("%lld");
    if (at != std::string::npos) text.replace(at, 4, std::to_string(count));
    return text;
}

// A folder of its own below `root`, links refused at every step: the file browser is handed only real folders of
// the base, never a file a damaged run could have put there.
bool isRealFolderInside(const fs::path& folder, const fs::path& root) {
    std::error_code error;
    const fs::path canonicalRoot = fs::canonical(root, error);
    if (error) return false;
    fs::path current = folder;
    while (true) {
        const auto status = fs::symlink_status(current, error);
        if (error || fs::is_symlink(status) || !fs::is_directory(status)) return false;
        const fs::path canonical = fs::canonical(current, error);
        if (error) return false;
        if (canonical == canonicalRoot) return current != folder;
        if (!current.has_parent_path() || current.parent_path() == current) return false;
        current = current.parent_path();
    }
}

}  // namespace

HistoryWindowModel::HistoryWindowModel(Environment environment)
    : environment_(std::move(environment)),
      sequence_(environment_.mainExecutor),
      audioExport_(environment_.clock),
      widths_(environment_.defaults, {.sidebarCollapsed = [this] { return sidebarCollapsed_; },
                                      .inspectorRendered = [this] { return isWordStatsInspectorRendered_; },
                                      .changed = [this] { changed.send(); }}) {
    auto& center = environment_.notifications;
    auto& main = environment_.mainExecutor;
    subscriptions_.push_back(center.addObserver(std::string(recordingCatalogDidChange), main,
                                                [this](const std::any&) { reloadRecordings("recordingCatalogDidChange"); }));
    subscriptions_.push_back(
        center.addObserver(std::string(recordingTranscriptDidUpdate), main, [this](const std::any& payload) {
            const auto* id = std::any_cast<Uuid>(&payload);
            reloadRecordings("recordingTranscriptDidUpdate:" + (id != nullptr ? id->uuidString() : std::string()));
        }));
    subscriptions_.push_back(
        center.addObserver(std::string(recordingIndexRebuildProgress), main, [this](const std::any& payload) {
            const auto* progress = std::any_cast<RecordingCatalog::RebuildProgress>(&payload);
            if (progress == nullptr) return;
            if (progress->done < progress->total) {
                rebuildProgress_ = *progress;
            } else {
                rebuildProgress_.reset();
            }
            changed.send();
        }));
    subscriptions_.push_back(center.addObserver(std::string(historyImportSelectRecording), main,
                                                [this](const std::any& payload) { importSelected(payload); }));
    // The first-show frame's size is known before the window is first shown, without a read on the GUI thread.
    ++pendingTasks_;
    spawn(main, [this, alive = liveness_.token(), &catalog = environment_.catalog]() -> Task<> {
        auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        hasRecordings_ = hasRecordings_ || !entries.empty();
        --pendingTasks_;
    });
}

HistoryWindowModel::~HistoryWindowModel() {
    liveness_.invalidate();
    subscriptions_.clear();
    refreshTimer_.cancel();
    detailLoadWork_.cancel();
    inspectorHide_.cancel();
}

void HistoryWindowModel::event(std::string_view name, nlohmann::json fields, std::source_location site) const {
    environment_.events.event(name, std::move(fields), site);
}

// --- State ---

const HistoryItem* HistoryWindowModel::row(const std::optional<Uuid>& id) const {
    if (!id) return nullptr;
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == *id; });
    return found == items_.end() ? nullptr : &*found;
}

const HistoryItem* HistoryWindowModel::detailRow() const { return row(detailSel_); }

std::optional<std::size_t> HistoryWindowModel::indexOf(const Uuid& id) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == id; });
    if (found == items_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - items_.begin());
}

int HistoryWindowModel::effectiveDeleteCount() const {
    if (!selection_.selectedIDs.empty()) return static_cast<int>(selection_.selectedIDs.size());
    return sel_ ? 1 : 0;
}

// --- The list ---

bool HistoryWindowModel::sameSignature(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const HistoryItem& x = a[i];
        const HistoryItem& y = b[i];
        if (x.recordingID != y.recordingID || x.note != y.note || x.dur != y.dur || x.live != y.live ||
            x.hasBilingualTranscript != y.hasBilingualTranscript || x.hasTranscript != y.hasTranscript ||
            x.filePath != y.filePath || x.lostAudioSeconds != y.lostAudioSeconds ||
            x.unavailableReason != y.unavailableReason) {
            return false;
        }
    }
    return true;
}

void HistoryWindowModel::reloadRecordings(std::string reason) { queueReload(std::move(reason), nullptr); }

void HistoryWindowModel::queueReload(std::string reason, std::function<void()> then) {
    sequence_.check();
    // An idle tick adds nothing to a reload that is under way or waiting.
    if (reason == "timer.idle" && reloading_) return;
    pendingReloads_.push_back({std::move(reason), std::move(then)});
    if (!reloading_) startReloads();
}

void HistoryWindowModel::startReloads() {
    reloading_ = true;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token()]() -> Task<> {
        while (alive.isAlive() && !pendingReloads_.empty()) {
            PendingReload next = std::move(pendingReloads_.front());
            pendingReloads_.pop_front();
            const double startedAt = environment_.clock.monotonicNow();
            RecordingCatalog& catalog = environment_.catalog;
            auto entries = co_await catalog.load();
            if (!alive.isAlive()) co_return;
            hasRecordings_ = !entries.empty();
            // The first list of a long index shows its first screenful while the files of the rest are looked at.
            if (!listed_ && entries.size() > HistoryItemLoader::firstScreenfulRows) {
                std::vector<RecordingMetadata> head(entries.begin(),
                                                    entries.begin() + HistoryItemLoader::firstScreenfulRows);
                auto makeFirstRows = [&catalog, head = std::move(head)]() mutable {
                    return HistoryItemLoader::rows(std::move(head), catalog);
                };
                auto first = co_await offload(environment_.worker, std::move(makeFirstRows));
                if (!alive.isAlive()) co_return;
                applyReload(next.reason, std::move(first), startedAt);
            }
            auto makeRows = [&catalog, entries = std::move(entries)]() mutable {
                return HistoryItemLoader::rows(std::move(entries), catalog);
            };
            auto loaded = co_await offload(environment_.worker, std::move(makeRows));
            if (!alive.isAlive()) co_return;
            applyReload(next.reason, std::move(loaded), startedAt);
            if (windowVisible_ || next.reason == "window.appear") noticeIndexRepair();
            if (next.then) next.then();
        }
        if (alive.isAlive()) reloading_ = false;
    });
}

void HistoryWindowModel::setItems(std::vector<HistoryItem> items) {
    items_ = std::move(items);
    groups_ = makeDateGroups(items_);
    layout_ = HistorySidebarLayout(groups_);
}

void HistoryWindowModel::applyReload(const std::string& reason, std::vector<HistoryItem> loaded, double startedAt) {
    const auto elapsed = [&] { return HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - startedAt); };
    std::erase_if(loaded, [&](const HistoryItem& item) { return leaving_.contains(item.id); });
    if (!std::exchange(listed_, true)) changed.send();
    if (sameSignature(loaded, items_)) {
        if (reason == "timer.idle") return;
        auto fields = HistoryDiagnostics::listFields(loaded);
        fields.update({{"reason", reason},
                       {"changed", false},
                       {"elapsedMS", elapsed()},
                       {"selectedID", idText(sel_)},
                       {"detailID", idText(detailSel_)}});
        event("catalog.reload", std::move(fields));
        return;
    }
    const std::size_t previousCount = items_.size();
    const auto previousLive = std::count_if(items_.begin(), items_.end(), [](const HistoryItem& i) { return i.live; });
    const auto previousSel = sel_;
    const auto previousDetail = detailSel_;
    const std::size_t multiBefore = selection_.selectedIDs.size();

    setItems(std::move(loaded));
    std::set<Uuid> listed;
    for (const auto& item : items_) listed.insert(item.id);
    const std::optional<Uuid> oldSel = sel_;
    if (sel_ && !listed.contains(*sel_)) sel_.reset();
    if (detailSel_ && !listed.contains(*detailSel_)) {
        cancelDetailLoadWork();
        detailSel_.reset();
    }
    std::erase_if(selection_.selectedIDs, [&](const Uuid& id) { return !listed.contains(id); });
    selectFirstRecordingIfNeeded(items_);
    // The single selection's change reaches the detail pane like any other.
    if (oldSel != sel_) selChanged(oldSel);

    auto fields = HistoryDiagnostics::listFields(items_);
    fields.update({{"reason", reason},
                   {"changed", true},
                   {"elapsedMS", elapsed()},
                   {"previousItemCount", previousCount},
                   {"previousLiveItemCount", previousLive},
                   {"previousSelectedID", idText(previousSel)},
                   {"previousDetailID", idText(previousDetail)},
                   {"selectedID", idText(sel_)},
                   {"detailID", idText(detailSel_)},
                   {"selectedChanged", previousSel != sel_},
                   {"detailChanged", previousDetail != detailSel_},
                   {"multiSelectedCountBefore", multiBefore},
                   {"multiSelectedCountAfter", selection_.selectedIDs.size()}});
    event("catalog.reload", std::move(fields));
    changed.send();
}

void HistoryWindowModel::selectFirstRecordingIfNeeded(const std::vector<HistoryItem>& list) {
    if (sel_ || detailSel_ || !selection_.selectedIDs.empty() || list.empty()) return;
    cancelDetailLoadWork();
    sel_ = list.front().id;
    detailSel_ = list.front().id;
    isWordStatsInspectorRendered_ = true;
    isWordStatsInspectorPresented_ = true;
}

void HistoryWindowModel::tick() {
    if (!windowVisible_) return;
    if (environment_.isListening && environment_.isListening()) return;
    reloadRecordings("timer.idle");
}

void HistoryWindowModel::importSelected(const std::any& payload) {
    const auto* id = std::any_cast<Uuid>(&payload);
    if (id == nullptr) return;
    event("import.created", {{"recordingID", id->uuidString()}});
    queueReload("import", [this, selected = *id] {
        rowToReveal_ = selected;
        const bool alreadySelected = sel_ == selected;
        setSel(selected);
        if (alreadySelected) changed.send();
        if (const HistoryItem* item = row(selected)) {
            announcement.send(localized("已导入音频") + "：" + item->date + " " + item->time + " · " + item->dur);
        }
    });
}

// --- Window ---

void HistoryWindowModel::appear() {
    auto fields = HistoryDiagnostics::listFields(items_);
    fields["sidebarCollapsed"] = sidebarCollapsed_;
    fields.update(HistoryDiagnostics::selectedIDFields(sel_, detailSel_, selection_.selectedIDs));
    event("window.appear", std::move(fields));
    reloadRecordings("window.appear");
}

void HistoryWindowModel::disappear() {
    auto fields = HistoryDiagnostics::listFields(items_);
    fields["sidebarCollapsed"] = sidebarCollapsed_;
    fields.update(HistoryDiagnostics::selectedIDFields(sel_, detailSel_, selection_.selectedIDs));
    event("window.disappear", std::move(fields));
    windowVisible_ = false;
    followWindowVisibility();
    cancelDetailLoadWork();
    changed.send();
}

void HistoryWindowModel::syncWindowVisibility(bool visible, bool fullscreen) {
    if (windowVisible_ == visible && isWindowFullscreen_ == fullscreen) return;
    windowVisible_ = visible;
    isWindowFullscreen_ = fullscreen;
    followWindowVisibility();
    changed.send();
}

void HistoryWindowModel::windowWillClose() {
    if (!windowVisible_) return;
    windowVisible_ = false;
    followWindowVisibility();
    changed.send();
}

void HistoryWindowModel::followWindowVisibility() {
    // A hidden window's list is read again when it appears: the program idles all day with the window closed.
    if (!windowVisible_) {
        refreshTimer_.cancel();
    } else if (!refreshTimer_.isActive()) {
        refreshTimer_ = environment_.timers.every(refreshInterval, [this] { tick(); });
    }
}

void HistoryWindowModel::windowDidResignKey() {
    selection_.isShiftPressed = false;
    selection_.endDrag();
}

void HistoryWindowModel::toggleSidebar() {
    const bool collapsed = !sidebarCollapsed_;
    event("sidebar.toggle", {{"collapsed", collapsed},
                             {"itemCount", items_.size()},
                             {"selectedID", idText(sel_)},
                             {"detailID", idText(detailSel_)}});
    sidebarCollapsed_ = collapsed;
    changed.send();
}

void HistoryWindowModel::setWordStatsInspectorPresented(bool presented) {
    if (presented == isWordStatsInspectorPresented_) return;
    if (!hasContent()) {
        isWordStatsInspectorPresented_ = presented;
        isWordStatsInspectorRendered_ = presented;
        changed.send();
        return;
    }
    if (presented) {
        isWordStatsInspectorRendered_ = true;
        isWordStatsInspectorPresented_ = true;
    } else {
        isWordStatsInspectorPresented_ = false;
        // The column stays while it animates away; a show within that time keeps it.
        inspectorHide_.cancel();
        inspectorHide_ = environment_.timers.after(wordStatsInspectorAnimationDuration, [this] {
            if (isWordStatsInspectorPresented_) return;
            isWordStatsInspectorRendered_ = false;
            changed.send();
        });
    }
    changed.send();
}

void HistoryWindowModel::setDetailEditingNote(bool editing) { isDetailEditingNote_ = editing; }

HistoryAudioExportProgress::Started HistoryWindowModel::beginExport() {
    HistoryAudioExportProgress::Started started = audioExport_.begin();
    changed.send();
    return started;
}

void HistoryWindowModel::advanceExport(std::uint64_t generation, double fraction) {
    const int before = audioExport_.percent();
    audioExport_.advance(generation, fraction);
    if (audioExport_.percent() != before) changed.send();
}

void HistoryWindowModel::endExport(std::uint64_t generation) {
    const bool before = audioExport_.running();
    audioExport_.end(generation);
    if (audioExport_.running() != before) changed.send();
}

void HistoryWindowModel::cancelExport() {
    audioExport_.cancel();
    changed.send();
}

// --- Selection ---

void HistoryWindowModel::rowClicked(const Uuid& id) {
    const HistoryItem* item = row(id);
    if (item == nullptr) return;
    const HistoryItem clicked = *item;
    const auto previous = sel_;
    const auto before = selection_.selectedIDs;
    const bool shift = selection_.isShiftPressed;
    const auto index = indexOf(id);
    if (!shift && sel_ == id && before.empty()) {
        setSel(std::nullopt);
    } else {
        selection_.tap(id, previous);
        setSel(id);
    }
    auto fields = HistoryDiagnostics::itemFields(&clicked, "row");
    fields.update({{"rowIndex", index ? static_cast<long long>(*index) : -1LL},
                   {"rowCount", items_.size()},
                   {"previousSelectedID", idText(previous)},
                   {"shiftPressed", shift},
                   {"multiSelectedCountBefore", before.size()},
                   {"multiSelectedCountAfter", selection_.selectedIDs.size()},
                   {"multiSelectedIDsBefore", HistoryDiagnostics::uuidStrings(before)},
                   {"multiSelectedIDsAfter", HistoryDiagnostics::uuidStrings(selection_.selectedIDs)}});
    event("sidebar.rowTap", std::move(fields));
    changed.send();
}

std::optional<Uuid> HistoryWindowModel::moveSelection(int step) {
    if (items_.empty() || step == 0) return sel_;
    const auto current = sel_ ? indexOf(*sel_) : std::nullopt;
    std::size_t target = 0;
    if (!current) {
        target = step > 0 ? 0 : items_.size() - 1;
    } else if (step < 0) {
        target = *current > 0 ? *current - 1 : 0;
    } else {
        target = std::min(*current + 1, items_.size() - 1);
    }
    const Uuid id = items_[target].id;
    const bool multi = !selection_.selectedIDs.empty();
    selection_.selectedIDs.clear();
    rowToReveal_ = id;
    if (id != sel_) {
        setSel(id);
    } else if (multi) {
        changed.send();
    }
    return sel_;
}

void HistoryWindowModel::setSel(const std::optional<Uuid>& id) {
    if (id == sel_) return;
    const auto previous = sel_;
    sel_ = id;
    selChanged(previous);
}

void HistoryWindowModel::selChanged(const std::optional<Uuid>& previous) {
    isDetailEditingNote_ = false;
    auto fields = HistoryDiagnostics::selectedIDFields(sel_, detailSel_, selection_.selectedIDs);
    fields["previousSelectedID"] = idText(previous);
    fields.update(HistoryDiagnostics::itemFields(row(sel_), "selected"));
    event("sidebar.selectionChanged", std::move(fields));
    scheduleDetailSelection(sel_);
    changed.send();
}

void HistoryWindowModel::cancelDetailLoadWork() {
    if (detailLoadWorkHeld_) detailLoadWork_.cancel();
}

void HistoryWindowModel::scheduleDetailSelection(const std::optional<Uuid>& id) {
    const auto before = detailSel_;
    const bool held = detailLoadWorkHeld_;
    cancelDetailLoadWork();
    auto fields = HistoryDiagnostics::selectedIDFields(id, before, selection_.selectedIDs);
    fields["pendingWorkCancelled"] = held;
    fields.update(HistoryDiagnostics::itemFields(row(id), "target"));
    if (!detailSel_ || detailSel_ == id) {
        detailSel_ = id;
        fields["mode"] = "immediate";
        fields["detailIDAfter"] = idText(detailSel_);
        event("detail.selectionApplied", std::move(fields));
        changed.send();
        return;
    }
    fields["mode"] = "debounced";
    fields["debounceMS"] = detailDebounceMS;
    event("detail.selectionRequested", fields);
    const double startedAt = environment_.clock.monotonicNow();
    detailLoadWorkHeld_ = true;
    detailLoadWork_ = environment_.timers.after(detailDebounce, [this, id, fields, startedAt]() mutable {
        detailSel_ = id;
        fields["elapsedMS"] = HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - startedAt);
        fields["detailIDAfter"] = idText(id);
        event("detail.selectionApplied", std::move(fields));
        changed.send();
    });
}

std::set<Uuid> HistoryWindowModel::getRangeIDs(const Uuid& from, const Uuid& to) const {
    const auto a = indexOf(from);
    const auto b = indexOf(to);
    if (!a || !b) return {};
    std::set<Uuid> ids;
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) ids.insert(items_[i].id);
    return ids;
}

void HistoryWindowModel::shiftChanged(bool pressed) {
    selection_.isShiftPressed = pressed;
    if (!pressed) selection_.endDrag();
    event("selection.shiftChanged", {{"pressed", pressed},
                                     {"selectedID", idText(sel_)},
                                     {"multiSelectedCount", selection_.selectedIDs.size()}});
}

void HistoryWindowModel::dragOver(const std::optional<Uuid>& rowUnderPointer) {
    if (!rowUnderPointer) return;
    const auto anchor = selection_.dragAnchor(*rowUnderPointer, sel_);
    if (!anchor) return;
    auto selected = selection_.initialSelectedIDs;
    selected.merge(getRangeIDs(*anchor, *rowUnderPointer));
    if (selected == selection_.selectedIDs) return;
    selection_.selectedIDs = std::move(selected);
    changed.send();
}

void HistoryWindowModel::mouseUp() { selection_.endDrag(); }

bool HistoryWindowModel::escapePressed() {
    if (isDetailEditingNote_) {
        isDetailEditingNote_ = false;
        changed.send();
        return true;
    }
    if (selection_.selectedIDs.empty()) return false;
    selection_.selectedIDs.clear();
    event("selection.escapeCleared", {{"selectedID", idText(sel_)}});
    changed.send();
    return true;
}

// --- Note ---

std::string HistoryWindowModel::bindingNote(const Uuid& id) const {
    const HistoryItem* item = row(id);
    return item != nullptr ? item->note : std::string();
}

void HistoryWindowModel::setBindingNote(const Uuid& id, const std::string& note) {
    const auto index = indexOf(id);
    if (!index) return;
    HistoryItem& item = items_[*index];
    if (item.note == note) return;
    const std::size_t previousCharacters = UnicodeText::characterCount(item.note);
    item.note = note;
    if (item.recordingID) {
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
    event("sidebar.settingsOpen", {{"selectedID", idText(sel_)}, {"detailID", idText(detailSel_)}});
    if (environment_.openSettings) environment_.openSettings();
}

void HistoryWindowModel::importPressed() {
    if (environment_.importAudio) environment_.importAudio();
}

void HistoryWindowModel::emptyStartRequested() {
    event("empty.startRequested", HistoryDiagnostics::listFields(items_));
    reloadRecordings("empty.startRequested");
}

bool HistoryWindowModel::offersTranscribeAgain(const HistoryItem& item) const {
    return static_cast<bool>(environment_.transcribeAgain) && item.recordingID && item.filePath && !item.live;
}

void HistoryWindowModel::transcribeAgain(const HistoryItem& item) {
    if (!offersTranscribeAgain(item)) return;
    event("row.transcribeAgain", {{"recordingID", idText(item.recordingID)}});
    (void)environment_.transcribeAgain(*item.recordingID, *item.filePath);
}

bool HistoryWindowModel::offersTranscriptionCancel(const HistoryItem& item) const {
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
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), item]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        const fs::path diagnostics = catalog.paths().diagnosticsDirectory();
        co_await offload(environment_.worker, [&catalog] { (void)catalog.prepareDirectoriesBlocking(); });
        const auto run = co_await catalog.diagnosticsRunURL(*item.recordingID);
        auto chooseTarget = [run, diagnostics] {
            return run && isRealFolderInside(*run, diagnostics) ? *run : diagnostics;
        };
        const fs::path target = co_await offload(environment_.worker, std::move(chooseTarget));
        if (!alive.isAlive()) co_return;
        --pendingTasks_;
        auto fields = HistoryDiagnostics::itemFields(&item, "row");
        fields["target"] = target.string();
        event("diagnostics.open", std::move(fields));
        environment_.workspace.openFolder(target);
    });
}

// --- Deletion ---

void HistoryWindowModel::deleteButtonPressed() {
    event("sidebar.deleteButtonPressed", {{"multiSelectedCount", selection_.selectedIDs.size()},
                                          {"singleSelectedID", idText(sel_)},
                                          {"effectiveDeleteCount", effectiveDeleteCount()},
                                          {"itemCount", items_.size()}});
    if (!selection_.selectedIDs.empty()) {
        alert_ = Alert::batch;
    } else if (const HistoryItem* selected = row(sel_)) {
        pendingDelete_ = *selected;
        alert_ = Alert::single;
    } else {
        alert_ = Alert::clearAll;
    }
    changed.send();
}

void HistoryWindowModel::requestDelete(const HistoryItem& item) {
    if (item.live) return;
    pendingDelete_ = item;
    alert_ = Alert::single;
    changed.send();
}

void HistoryWindowModel::cancelAlert() {
    alert_ = Alert::none;
    pendingDelete_.reset();
    changed.send();
}

void HistoryWindowModel::confirmAlert() {
    const Alert alert = std::exchange(alert_, Alert::none);
    switch (alert) {
        case Alert::single:
            if (pendingDelete_) deleteRecording(*pendingDelete_);
            pendingDelete_.reset();
            break;
        case Alert::clearAll: clearAllRecordings(); break;
        case Alert::batch: deleteRecordings(selection_.selectedIDs); break;
        case Alert::none: break;
    }
    changed.send();
}

std::optional<std::string> HistoryWindowModel::rebuildProgressText() const {
    if (!rebuildProgress_) return std::nullopt;
    std::string text = localized("录音列表文件需要重建，正在查看磁盘上的录音文件（%@）…");
    const std::string count = std::to_string(rebuildProgress_->done) + " / " + std::to_string(rebuildProgress_->total);
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, count);
    return text;
}

void HistoryWindowModel::noticeIndexRepair() {
    if (indexRepairNoticed_) return;
    const auto repair = environment_.catalog.indexRepair();
    if (!repair) return;
    indexRepairNoticed_ = true;
    const std::string count = std::to_string(repair->recovered);
    std::string text;
    if (repair->unreadable) {
        text = environment_.catalog.indexRefusal().value_or(localized("录音列表无法读取。")) +
               localized("启动时按磁盘上的录音文件找到了 %@ 条录音，本次运行照此列出。");
    } else if (repair->saved && repair->missing) {
        text = localized("录音列表文件丢失了，已根据磁盘上的录音文件重建，找回了 %@ 条录音。");
    } else if (repair->saved) {
        text = localized("录音列表文件已损坏，已根据磁盘上的录音文件重建，找回了 %@ 条录音。损坏的文件另存在数据文件夹中，名称以“recordings.json.unreadable-”开头。");
    } else {
        text = localized("录音列表已损坏，已根据磁盘上的录音文件列出 %@ 条录音，但新的列表没能保存。") +
               environment_.catalog.indexRefusal().value_or(std::string());
    }
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, count);
    event("catalog.repairNotice", {{"recovered", repair->recovered}, {"saved", repair->saved}});
    notice.send(text);
}

void HistoryWindowModel::refuseDeletion(const std::string& text, std::string_view reason) {
    event("delete.refusedLive", {{"reason", reason}});
    notice.send(text);
}

void HistoryWindowModel::listWithoutLeaving(const std::string& reason) {
    applyReload(reason, items_, environment_.clock.monotonicNow());
}

void HistoryWindowModel::finishLeaving(std::set<Uuid> ids, const std::string& reason) {
    queueReload(reason, [this, ids = std::move(ids)] {
        for (const Uuid& id : ids) leaving_.erase(id);
    });
}

void HistoryWindowModel::deleteRecording(const HistoryItem& item) {
    event("delete.singleRequested", HistoryDiagnostics::itemFields(&item, "row"));
    if (!item.live) {
        leaving_.insert(item.id);
        listWithoutLeaving("delete.single.leaving");
    }
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), item]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        if (item.recordingID) {
            // Asked of the index itself: the row may be older than the recording's state.
            const auto entries = co_await catalog.load();
            if (!alive.isAlive()) co_return;
            const bool live = std::any_of(entries.begin(), entries.end(), [&](const RecordingMetadata& entry) {
                return entry.id == *item.recordingID && !entry.endedAt;
            });
            if (live || item.live) {
                --pendingTasks_;
                leaving_.erase(item.id);
                refuseDeletion(localized("这条录音正在录制，停止录音后才能删除。"), "delete.single");
                reloadRecordings("delete.single.refused");
                co_return;
            }
            co_await catalog.deleteRecording(*item.recordingID);
            if (!alive.isAlive()) co_return;
        }
        --pendingTasks_;
        finishLeaving({item.id}, "delete.single");
    });
}

void HistoryWindowModel::deleteRecordings(std::set<Uuid> ids) {
    std::vector<HistoryItem> matched;
    std::vector<std::string> recordingIDs;
    for (const auto& item : items_) {
        if (!ids.contains(item.id)) continue;
        matched.push_back(item);
        if (item.recordingID) recordingIDs.push_back(item.recordingID->uuidString());
    }
    event("delete.batchRequested",
          {{"requestedCount", ids.size()}, {"matchedCount", matched.size()}, {"recordingIDs", recordingIDs}});
    std::set<Uuid> leaving;
    for (const auto& item : matched) {
        if (!item.live) leaving.insert(item.id);
    }
    leaving_.insert(leaving.begin(), leaving.end());
    if (!leaving.empty()) listWithoutLeaving("delete.batch.leaving");
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), matched = std::move(matched)]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        const auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        std::set<Uuid> live;
        for (const auto& entry : entries) {
            if (!entry.endedAt) live.insert(entry.id);
        }
        std::size_t skipped = 0;
        std::set<Uuid> gone;
        for (const auto& item : matched) {
            if (!item.recordingID) {
                gone.insert(item.id);
                continue;
            }
            if (item.live || live.contains(*item.recordingID)) {
                ++skipped;
                leaving_.erase(item.id);
                continue;
            }
            co_await catalog.deleteRecording(*item.recordingID);
            if (!alive.isAlive()) co_return;
            gone.insert(item.id);
        }
        --pendingTasks_;
        selection_.selectedIDs.clear();
        if (skipped > 0) {
            refuseDeletion(formatCount("%lld 条正在录制的录音没有删除，停止录音后才能删除。", skipped), "delete.batch");
        }
        finishLeaving(std::move(gone), "delete.batch");
        changed.send();
    });
}

void HistoryWindowModel::clearAllRecordings() {
    event("delete.clearAllRequested", HistoryDiagnostics::listFields(items_));
    const bool listening = environment_.isListening && environment_.isListening();
    const bool liveRow = std::any_of(items_.begin(), items_.end(), [](const HistoryItem& item) { return item.live; });
    if (listening || liveRow) {
        refuseDeletion(localized("正在录音，停止录音后才能清空全部录音。"), "delete.clearAll");
        return;
    }
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token()]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        const auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        const bool live = std::any_of(entries.begin(), entries.end(),
                                      [](const RecordingMetadata& entry) { return !entry.endedAt; });
        if (live) {
            --pendingTasks_;
            refuseDeletion(localized("正在录音，停止录音后才能清空全部录音。"), "delete.clearAll");
            co_return;
        }
        // The catalog announces the change itself, once.
        co_await catalog.deleteAll();
        if (!alive.isAlive()) co_return;
        --pendingTasks_;
        reloadRecordings("delete.clearAll");
    });
}

}  // namespace lumenvale
