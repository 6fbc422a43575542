#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "App/History/HistoryListSelection.hpp"
#include "App/History/HistoryRecordingList.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// The history window's three deletions (one row, the multi-selection, everything) and the alert that asks first.
// A recording still being made is never deleted: the index itself is asked before the disk is touched, and a
// refusal is told to the user. Main executor only.
class HistoryDeletion {
public:
    enum class Alert { none, single, clearAll, batch };

    struct Environment {
        Executor& mainExecutor;
        RecordingCatalog& catalog;
        const HistoryEventLog& events;
        HistoryRecordingList& list;
        HistoryListSelection& selection;
        // Whether the live session listens; never while none is connected.
        std::function<bool()> isListening;
    };

    struct Owner {
        std::function<void()> changed;
        std::function<void(std::string)> notice;
        // Lists the rows shown again at once, the leaving ones left out.
        std::function<void(const std::string& reason)> listWithoutLeaving;
    };

    HistoryDeletion(Environment environment, Owner owner);
    ~HistoryDeletion();
    HistoryDeletion(const HistoryDeletion&) = delete;
    HistoryDeletion& operator=(const HistoryDeletion&) = delete;

    Alert alert() const { return alert_; }
    const std::optional<HistoryItem>& pendingDelete() const { return pendingDelete_; }
    bool isBusy() const { return pendingTasks_ > 0; }

    void deleteButtonPressed();
    void requestDelete(const HistoryItem& item);
    void confirmAlert();
    void cancelAlert();

private:
    void deleteRecording(const HistoryItem& item);
    void deleteRecordings(std::set<Uuid> ids);
    void clearAllRecordings();
    void refuseDeletion(const std::string& text, std::string_view reason);
    bool isListening() const { return environment_.isListening && environment_.isListening(); }

    Environment environment_;
    Owner owner_;
    std::optional<HistoryItem> pendingDelete_;
    Alert alert_ = Alert::none;
    int pendingTasks_ = 0;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
