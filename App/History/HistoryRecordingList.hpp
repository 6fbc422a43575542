#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/History/HistoryDateGroup.hpp"
#include "App/History/HistorySidebarLayout.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"

namespace lumenvale {

// The recordings the history window lists: their rows with date groups and sidebar layout, the reloads that read
// them again one after another, the rows leaving ahead of their deletion, and what the start found of a damaged
// index. Index reads run on the catalog's queue and the file looks on `worker`; the owner applies each listing on
// the main executor, where everything else runs too.
class HistoryRecordingList {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        const Clock& clock;
        RecordingCatalog& catalog;
        NotificationCenter& notifications;
        const HistoryEventLog& events;
    };

    struct Owner {
        // A listing read for `reason`: the owner drops the leaving rows and sets what is left.
        std::function<void(const std::string& reason, std::vector<HistoryItem> rows, double startedAt)> apply;
        // Whether the window is shown: the repair notice waits for it.
        std::function<bool()> windowVisible;
        std::function<void(std::string)> notice;
        std::function<void()> changed;
    };

    HistoryRecordingList(Environment environment, Owner owner);
    ~HistoryRecordingList();
    HistoryRecordingList(const HistoryRecordingList&) = delete;
    HistoryRecordingList& operator=(const HistoryRecordingList&) = delete;

    const std::vector<HistoryItem>& items() const { return items_; }
    const std::vector<HistoryDateGroup>& dateGroups() const { return groups_; }
    const HistorySidebarLayout& sidebarLayout() const { return layout_; }
    const HistoryItem* row(const std::optional<Uuid>& id) const;
    HistoryItem* row(const Uuid& id);
    std::optional<std::size_t> indexOf(const Uuid& id) const;
    // Ids of the listed rows from one to the other, both included; empty when either is not listed.
    std::set<Uuid> rangeIDs(const Uuid& from, const Uuid& to) const;
    bool hasListed() const { return listed_; }
    bool hasRecordings() const { return hasRecordings_; }
    bool isBusy() const { return reloading_ || pendingTasks_ > 0; }
    std::optional<std::string> rebuildProgressText() const;

    // Two lists show the same when recordingID, note, dur, live, hasBilingualTranscript and filePath agree row by
    // row; a changed byte count alone is no change.
    static bool sameSignature(const std::vector<HistoryItem>& a, const std::vector<HistoryItem>& b);

    // Reads the list again after the reloads queued before; `then` runs once its listing is applied.
    void reload(std::string reason, std::function<void()> then = nullptr);
    // Answers whether this was the first listing.
    bool markListed() { return !std::exchange(listed_, true); }
    void set(std::vector<HistoryItem> items);

    // Rows whose deletion is asked for leave the list at once, before the disk has done it; a refused one comes
    // back with the reload that follows. Leaving ids stay out of every listing until `stay` (or the deletion's
    // reload) lets them go.
    void dropLeaving(std::vector<HistoryItem>& rows) const;
    void leave(const Uuid& id) { leaving_.insert(id); }
    void stay(const Uuid& id) { leaving_.erase(id); }
    void finishLeaving(std::set<Uuid> ids, const std::string& reason);

private:
    struct PendingReload {
        std::string reason;
        std::function<void()> then;
    };

    void startReloads();
    void observe();
    // Once a run, when the window is shown: what the start found of a damaged recording list.
    void noticeIndexRepair();

    Environment environment_;
    Owner owner_;
    SequenceChecker sequence_;
    std::vector<HistoryItem> items_;
    std::vector<HistoryDateGroup> groups_;
    HistorySidebarLayout layout_;
    bool hasRecordings_ = false;
    bool listed_ = false;
    std::set<Uuid> leaving_;
    bool indexRepairNoticed_ = false;
    std::optional<RecordingCatalog::RebuildProgress> rebuildProgress_;
    std::deque<PendingReload> pendingReloads_;
    bool reloading_ = false;
    int pendingTasks_ = 0;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
