#pragma once
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "App/History/HistoryRecordingList.hpp"
#include "App/History/HistorySelectionState.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// The history list's single selection, its multi-selection with Shift's clicks and drags, and the detail pane that
// follows the single selection: at once while it shows nothing, otherwise only the last of a burst of changes.
// Main executor only.
class HistoryListSelection {
public:
    struct Environment {
        TimerService& timers;
        const Clock& clock;
        const HistoryEventLog& events;
        const HistoryRecordingList& list;
    };

    struct Owner {
        std::function<void()> changed;
        // Every change of the single selection, before it is told: the note editor closes.
        std::function<void()> selectionChanged;
        // The first row chosen for a window that showed none: the inspector shows with it.
        std::function<void()> firstSelected;
    };

    static constexpr double detailDebounce = 0.16;
    static constexpr int detailDebounceMS = 160;

    HistoryListSelection(Environment environment, Owner owner);
    ~HistoryListSelection();
    HistoryListSelection(const HistoryListSelection&) = delete;
    HistoryListSelection& operator=(const HistoryListSelection&) = delete;

    const std::optional<Uuid>& sel() const { return sel_; }
    const std::optional<Uuid>& detailSel() const { return detailSel_; }
    const HistorySelectionState& state() const { return state_; }
    bool isRowSelected(const HistoryItem& item) const { return state_.isSelected(item.id, sel_); }
    // The multi-selection's size, else 1 with a single selection.
    int effectiveDeleteCount() const;
    std::optional<Uuid> takeRowToReveal() { return std::exchange(rowToReveal_, std::nullopt); }

    void rowClicked(const Uuid& id);
    std::optional<Uuid> moveSelection(int step);
    // Selects `id` and has the list bring it into sight; a change is told even when it was selected already.
    void reveal(const Uuid& id);
    void scheduleDetailSelection(const std::optional<Uuid>& id);
    void cancelDetailLoadWork();
    // After the list changed: what left it leaves the selections; an empty window selects its first row.
    void followList();
    void shiftChanged(bool pressed);
    void dragOver(const std::optional<Uuid>& rowUnderPointer);
    void mouseUp() { state_.endDrag(); }
    void windowDidResignKey();
    // True when a multi-selection was there to clear.
    bool clearOnEscape();
    void clearMultiSelection() { state_.selectedIDs.clear(); }

private:
    void setSel(const std::optional<Uuid>& id);
    void selChanged(const std::optional<Uuid>& previous);
    void selectFirstRecordingIfNeeded();
    void event(std::string_view name, nlohmann::json fields,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    Owner owner_;
    std::optional<Uuid> sel_;
    std::optional<Uuid> detailSel_;
    HistorySelectionState state_;
    std::optional<Uuid> rowToReveal_;
    TimerHandle detailLoadWork_;
    bool detailLoadWorkHeld_ = false;
};

}  // namespace lumenvale
