/*
 * Holds the history rows and keeps them in step with the recording catalog. Notifications and
 * callers queue reloads, and one coroutine on the main executor works through them: it loads the
 * entries, has the rows made on the worker and hands them to the owner's `apply`. `set` stores
 * rows and rebuilds the groups and layout from them. Ids in `leaving_` are filtered out by
 * `dropLeaving` until a reload queued by `finishLeaving` is done. After each suspension the
 * coroutines check the liveness token before they touch a member.
 */
#include "App/History/HistoryRecordingList.hpp"

#include <algorithm>
#include <any>
#include <utility>

#include "App/History/HistoryItemLoader.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

namespace {

// Replaces the first "%@" only; text without one comes back unchanged.
std::string withCount(std::string text, const std::string& count) {
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, count);
    return text;
}

}  // namespace

HistoryRecordingList::HistoryRecordingList(Environment environment, Owner owner)
    : environment_(environment), owner_(std::move(owner)), sequence_(environment_.mainExecutor) {
    observe();
    // The first-show frame's size is known before the window is first shown, without a read on the GUI thread.
    ++pendingTasks_;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), &catalog = environment_.catalog]() -> Task<> {
        auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        // Or-ed because a reload may have finished first and set the flag; an empty answer here
        // must not take that back.
        hasRecordings_ = hasRecordings_ || !entries.empty();
        --pendingTasks_;
    });
}

// The observers hold a bare `this`, so their subscriptions are dropped while the members they use
// still exist. The token stops the coroutines.
HistoryRecordingList::~HistoryRecordingList() {
    liveness_.invalidate();
    subscriptions_.clear();
}

void HistoryRecordingList::observe() {
    auto& center = environment_.notifications;
    auto& main = environment_.mainExecutor;
    subscriptions_.push_back(center.addObserver(std::string(recordingCatalogDidChange), main,
                                                [this](const std::any&) { reload("recordingCatalogDidChange"); }));
    subscriptions_.push_back(
        center.addObserver(std::string(recordingTranscriptDidUpdate), main, [this](const std::any& payload) {
            const auto* id = std::any_cast<Uuid>(&payload);
            // A payload that is not a `Uuid` still reloads; only the logged reason lacks the id.
            reload("recordingTranscriptDidUpdate:" + (id != nullptr ? id->uuidString() : std::string()));
        }));
    subscriptions_.push_back(
        center.addObserver(std::string(recordingIndexRebuildProgress), main, [this](const std::any& payload) {
            const auto* progress = std::any_cast<RecordingCatalog::RebuildProgress>(&payload);
            if (progress == nullptr) return;
            // Progress of 3 of 10 is shown, 10 of 10 clears it; a total of 0 clears it as well.
            if (progress->done < progress->total) {
                rebuildProgress_ = *progress;
            } else {
                rebuildProgress_.reset();
            }
            owner_.changed();
        }));
}

// The pointer is into `items_` and is good only until `set` replaces the rows; keep a copy across
// anything that may do so. A linear search, like `indexOf`.
const HistoryItem* HistoryRecordingList::row(const std::optional<Uuid>& id) const {
    if (!id) return nullptr;
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == *id; });
    return found == items_.end() ? nullptr : &*found;
}

HistoryItem* HistoryRecordingList::row(const Uuid& id) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == id; });
    return found == items_.end() ? nullptr : &*found;
}

std::optional<std::size_t> HistoryRecordingList::indexOf(const Uuid& id) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == id; });
    if (found == items_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - items_.begin());
}

// Includes both ends and takes them in either order: indices 4 and 2 give the ids at 2, 3 and 4.
// If either id is not listed the result is empty.
std::set<Uuid> HistoryRecordingList::rangeIDs(const Uuid& from, const Uuid& to) const {
    const auto a = indexOf(from);
    const auto b = indexOf(to);
    if (!a || !b) return {};
    std::set<Uuid> ids;
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) ids.insert(items_[i].id);
    return ids;
}

// Compares position by position, so the same rows in another order differ. A change in a field not
// named here counts as no change; a new field that should refresh the list has to be added to the
// comparison.
bool HistoryRecordingList::sameSignature(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b) {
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

// Requests run in the order they came, and `then` runs after its own reload has been applied. A
// "timer.idle" request that is skipped loses its `then` too.
void HistoryRecordingList::reload(std::string reason, std::function<void()> then) {
    sequence_.check();
    // An idle tick adds nothing to a reload that is under way or waiting.
    if (reason == "timer.idle" && reloading_) return;
    pendingReloads_.push_back({std::move(reason), std::move(then)});
    if (!reloading_) startReloads();
}

void HistoryRecordingList::startReloads() {
    // Set before the spawn, so a `reload` that comes in before the coroutine's first step only
    // queues and no second loop starts.
    reloading_ = true;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token()]() -> Task<> {
        while (alive.isAlive() && !pendingReloads_.empty()) {
            // Moved out before the first await, since `reload` may add to the queue while this one
            // is suspended.
            PendingReload next = std::move(pendingReloads_.front());
            pendingReloads_.pop_front();
            const double startedAt = environment_.clock.monotonicNow();
            RecordingCatalog& catalog = environment_.catalog;
            auto entries = co_await catalog.load();
            if (!alive.isAlive()) co_return;
            hasRecordings_ = !entries.empty();
            // The first list of a long index shows its first screenful while the files of the rest are looked at.
            if (!listed_ && entries.size() > HistoryItemLoader::firstScreenfulRows) {
                // A copy, as the full pass below still needs all the entries. With 100 entries the
                // first 40 are made and applied, then all 100 again; with exactly 40 there is a
                // single pass.
                std::vector<RecordingMetadata> head(entries.begin(),
                                                    entries.begin() + HistoryItemLoader::firstScreenfulRows);
                auto makeFirstRows = [&catalog, head = std::move(head)]() mutable {
                    return HistoryItemLoader::rows(std::move(head), catalog);
                };
                auto first = co_await offload(environment_.worker, std::move(makeFirstRows));
                if (!alive.isAlive()) co_return;
                owner_.apply(next.reason, std::move(first), startedAt);
            }
            // Captures the catalog and the entries but not `this`: the list may be destroyed while
            // the worker runs.
            auto makeRows = [&catalog, entries = std::move(entries)]() mutable {
                return HistoryItemLoader::rows(std::move(entries), catalog);
            };
            auto loaded = co_await offload(environment_.worker, std::move(makeRows));
            if (!alive.isAlive()) co_return;
            owner_.apply(next.reason, std::move(loaded), startedAt);
            // Held back while the window is hidden, because the notice is given once and would be
            // spent unseen.
            if (owner_.windowVisible() || next.reason == "window.appear") noticeIndexRepair();
            if (next.then) next.then();
        }
        // Nothing suspends between finding the queue empty and this line, so a later `reload` sees
        // the flag down and starts a new loop.
        if (alive.isAlive()) reloading_ = false;
    });
}

void HistoryRecordingList::set(std::vector<HistoryItem> items) {
    items_ = std::move(items);
    // Groups come from the new items and the layout from the new groups, so the three are replaced
    // together in this order.
    groups_ = makeDateGroups(items_);
    layout_ = HistorySidebarLayout(groups_);
}

void HistoryRecordingList::dropLeaving(std::vector<HistoryItem>& rows) const {
    std::erase_if(rows, [&](const HistoryItem& item) { return leaving_.contains(item.id); });
}

// The ids stay hidden until the reload queued here has been applied, so rows from an earlier load
// still under way cannot bring them back. `reason` must not be "timer.idle": `reload` may skip
// that one, and the ids would then stay in `leaving_`.
void HistoryRecordingList::finishLeaving(std::set<Uuid> ids, const std::string& reason) {
    reload(reason, [this, ids = std::move(ids)] {
        for (const Uuid& id : ids) leaving_.erase(id);
    });
}

std::optional<std::string> HistoryRecordingList::rebuildProgressText() const {
    if (!rebuildProgress_) return std::nullopt;
    // Puts both numbers in the one placeholder, as in "3 / 10".
    return withCount(localized("录音列表文件需要重建，正在查看磁盘上的录音文件（%@）…"),
                     std::to_string(rebuildProgress_->done) + " / " + std::to_string(rebuildProgress_->total));
}

void HistoryRecordingList::noticeIndexRepair() {
    if (indexRepairNoticed_) return;
    const auto repair = environment_.catalog.indexRepair();
    if (!repair) return;
    // Set only once a repair was found; until then each eligible reload asks the catalog again.
    indexRepairNoticed_ = true;
    std::string text;
    // Checked first, so an unreadable index gets this text whatever `saved` and `missing` say. The
    // last branch is a repair that was not saved, and adds the catalog's own reason if it has one.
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
    environment_.events.event("catalog.repairNotice", {{"recovered", repair->recovered}, {"saved", repair->saved}});
    // The count goes in after the text is chosen, so each branch keeps its own "%@"; 12 recovered
    // recordings put "12" in its place.
    owner_.notice(withCount(std::move(text), std::to_string(repair->recovered)));
}

}  // namespace lumenvale
