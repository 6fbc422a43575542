/*
 * Carries a deletion from the question to the disk: a request picks the alert, and confirming it
 * starts a task on the main executor. Rows to be deleted singly or in a batch leave the shown list
 * first; the task then loads the catalog and either deletes them or puts the refused ones back.
 * pendingTasks_ counts the tasks behind isBusy(). After each co_await a task checks its liveness
 * token before it touches a member, as this object may be gone by then.
 */
#include "App/History/HistoryDeletion.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

using HistoryDiagnostics::idText;

namespace {

// Looks for the placeholder after localizing, since a translation may put it elsewhere in the
// sentence. A format without it comes back unchanged.
std::string formatCount(std::string_view format, std::size_t count) {
    std::string text = localized(format);
    const auto at = text.find("%lld");
    if (at != std::string::npos) text.replace(at, 4, std::to_string(count));
    return text;
}

}  // namespace

HistoryDeletion::HistoryDeletion(Environment environment, Owner owner)
    : environment_(std::move(environment)), owner_(std::move(owner)) {}

// Tasks still suspended hold a token from liveness_, so they end at their next check instead of
// using the destroyed object.
HistoryDeletion::~HistoryDeletion() { liveness_.invalidate(); }

void HistoryDeletion::deleteButtonPressed() {
    const auto& selection = environment_.selection;
    environment_.events.event("sidebar.deleteButtonPressed",
                              {{"multiSelectedCount", selection.state().selectedIDs.size()},
                               {"singleSelectedID", idText(selection.sel())},
                               {"effectiveDeleteCount", selection.effectiveDeleteCount()},
                               {"itemCount", environment_.list.items().size()}});
    // The multi-selection goes before the single one; clearing everything is offered when neither
    // gives a row to delete.
    if (!selection.state().selectedIDs.empty()) {
        alert_ = Alert::batch;
    } else if (const HistoryItem* selected = environment_.list.row(selection.sel())) {
        // A copy, so the alert keeps its row even if the list is reloaded while the question is
        // open.
        pendingDelete_ = *selected;
        alert_ = Alert::single;
    } else {
        alert_ = Alert::clearAll;
    }
    owner_.changed();
}

void HistoryDeletion::requestDelete(const HistoryItem& item) {
    if (item.live) return;
    pendingDelete_ = item;
    alert_ = Alert::single;
    owner_.changed();
}

void HistoryDeletion::cancelAlert() {
    alert_ = Alert::none;
    pendingDelete_.reset();
    owner_.changed();
}

void HistoryDeletion::confirmAlert() {
    // Taken out before anything is deleted, so a second confirmation finds Alert::none and starts
    // no second deletion.
    const Alert alert = std::exchange(alert_, Alert::none);
    switch (alert) {
        case Alert::single:
            // The argument refers into pendingDelete_, so the reset has to wait until the call
            // returns; by then the task holds its own copy of the row.
            if (pendingDelete_) deleteRecording(*pendingDelete_);
            pendingDelete_.reset();
            break;
        case Alert::clearAll: clearAllRecordings(); break;
        case Alert::batch: deleteRecordings(environment_.selection.state().selectedIDs); break;
        case Alert::none: break;
    }
    owner_.changed();
}

void HistoryDeletion::refuseDeletion(const std::string& text, std::string_view reason) {
    environment_.events.event("delete.refusedLive", {{"reason", reason}});
    owner_.notice(text);
}

void HistoryDeletion::deleteRecording(const HistoryItem& item) {
    environment_.events.event("delete.singleRequested", HistoryDiagnostics::itemFields(&item, "row"));
    // The row disappears at once, before the catalog has answered. A live row stays where it is
    // because the task is going to refuse it.
    if (!item.live) {
        environment_.list.leave(item.id);
        owner_.listWithoutLeaving("delete.single.leaving");
    }
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), item]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        // A row without a recordingID has nothing in the catalog to check or delete, so it goes
        // straight to finishLeaving().
        if (item.recordingID) {
            // Asked of the index itself: the row may be older than the recording's state.
            const auto entries = co_await catalog.load();
            if (!alive.isAlive()) co_return;
            // An entry without endedAt counts as still being recorded.
            const bool live = std::any_of(entries.begin(), entries.end(), [&](const RecordingMetadata& entry) {
                return entry.id == *item.recordingID && !entry.endedAt;
            });
            if (live || item.live) {
                --pendingTasks_;
                // Takes back the leave() made before the task, or the refused row would stay
                // hidden.
                environment_.list.stay(item.id);
                refuseDeletion(localized("这条录音正在录制，停止录音后才能删除。"), "delete.single");
                environment_.list.reload("delete.single.refused");
                co_return;
            }
            co_await catalog.deleteRecording(*item.recordingID);
            if (!alive.isAlive()) co_return;
        }
        --pendingTasks_;
        environment_.list.finishLeaving({item.id}, "delete.single");
    });
}

// Works on copies of the rows found in the list, so later list or selection changes do not alter
// the batch. IDs without a row drop out: three requested with two found logs 3 and 2, and deletes
// at most two.
void HistoryDeletion::deleteRecordings(std::set<Uuid> ids) {
    std::vector<HistoryItem> matched;
    std::vector<std::string> recordingIDs;
    for (const auto& item : environment_.list.items()) {
        if (!ids.contains(item.id)) continue;
        matched.push_back(item);
        if (item.recordingID) recordingIDs.push_back(item.recordingID->uuidString());
    }
    environment_.events.event("delete.batchRequested", {{"requestedCount", ids.size()},
                                                        {"matchedCount", matched.size()},
                                                        {"recordingIDs", recordingIDs}});
    bool anyLeaving = false;
    for (const auto& item : matched) {
        if (item.live) continue;
        environment_.list.leave(item.id);
        anyLeaving = true;
    }
    if (anyLeaving) owner_.listWithoutLeaving("delete.batch.leaving");
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), matched = std::move(matched)]() -> Task<> {
        RecordingCatalog& catalog = environment_.catalog;
        const auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        // The recordings still being made, gathered from one load that serves the whole batch.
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
            // One live recording does not stop the batch: it is counted and put back in the list
            // while the loop goes on with the others.
            if (item.live || live.contains(*item.recordingID)) {
                ++skipped;
                environment_.list.stay(item.id);
                continue;
            }
            co_await catalog.deleteRecording(*item.recordingID);
            if (!alive.isAlive()) co_return;
            gone.insert(item.id);
        }
        --pendingTasks_;
        // The selection is cleared even if some rows were skipped, so those have to be selected
        // again after the recording stops.
        environment_.selection.clearMultiSelection();
        if (skipped > 0) {
            refuseDeletion(formatCount("%lld 条正在录制的录音没有删除，停止录音后才能删除。", skipped), "delete.batch");
        }
        environment_.list.finishLeaving(std::move(gone), "delete.batch");
        owner_.changed();
    });
}

void HistoryDeletion::clearAllRecordings() {
    const auto& items = environment_.list.items();
    environment_.events.event("delete.clearAllRequested", HistoryDiagnostics::listFields(items));
    // First check, from what is already known here; the task asks the index again for recordings
    // that no row shows as live. Unlike the batch, one live recording refuses the whole request.
    const bool liveRow = std::any_of(items.begin(), items.end(), [](const HistoryItem& item) { return item.live; });
    if (isListening() || liveRow) {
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
        environment_.list.reload("delete.clearAll");
    });
}

}  // namespace lumenvale
