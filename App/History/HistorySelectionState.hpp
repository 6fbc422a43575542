#pragma once
#include <optional>
#include <set>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The history list's multi-selection and the bookkeeping of a Shift-drag. The single selection is the view's own
// and comes in as `selectedRowID`. A plain value; main thread.
struct HistorySelectionState {
    std::set<Uuid> selectedIDs;  // empty: no multi-selection
    bool isShiftPressed = false;
    std::optional<Uuid> dragAnchorID;  // set while a Shift-drag runs
    std::set<Uuid> initialSelectedIDs;  // the multi-selection when the drag began; every step starts from it

    // Drawn selected: membership in a non-empty multi-selection, otherwise equality with the single selection.
    bool isSelected(const Uuid& rowID, const std::optional<Uuid>& selectedRowID) const;
    // A click: without Shift it leaves multi-selection; with Shift it seeds an empty set with the single selection
    // and toggles the row.
    void tap(const Uuid& rowID, const std::optional<Uuid>& selectedRowID);
    // One drag step over `currentID`: starts a drag when none runs and answers its anchor; nothing without Shift.
    std::optional<Uuid> dragAnchor(const Uuid& currentID, const std::optional<Uuid>& selectedRowID);
    // Shift released, mouse up or the window left: the drag ends, the set stays.
    void endDrag();

    friend bool operator==(const HistorySelectionState&, const HistorySelectionState&) = default;
};

}  // namespace lumenvale
