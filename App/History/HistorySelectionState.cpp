/*
 * Decides which history rows count as selected, as clicks and drag steps change the
 * multi-selection.
 */
#include "App/History/HistorySelectionState.hpp"

namespace lumenvale {

bool HistorySelectionState::isSelected(const Uuid& rowID, const std::optional<Uuid>& selectedRowID) const {
    if (!selectedIDs.empty()) return selectedIDs.contains(rowID);
    return selectedRowID == rowID;
}

void HistorySelectionState::tap(const Uuid& rowID, const std::optional<Uuid>& selectedRowID) {
    if (!isShiftPressed) {
        selectedIDs.clear();
        return;
    }
    // The single selection joins first: with A selected, a Shift-click on B gives {A, B}, and one
    // on A itself an empty set.
    if (selectedIDs.empty() && selectedRowID) selectedIDs.insert(*selectedRowID);
    if (!selectedIDs.erase(rowID)) selectedIDs.insert(rowID);
}

std::optional<Uuid> HistorySelectionState::dragAnchor(const Uuid& currentID, const std::optional<Uuid>& selectedRowID) {
    if (!isShiftPressed) return std::nullopt;
    // Only the first step sets anchor and snapshot; later steps must not move them.
    if (!dragAnchorID) {
        dragAnchorID = selectedRowID.value_or(currentID);
        initialSelectedIDs = selectedIDs;
        if (initialSelectedIDs.empty() && selectedRowID) initialSelectedIDs.insert(*selectedRowID);
    }
    return dragAnchorID;
}

void HistorySelectionState::endDrag() {
    dragAnchorID.reset();
    initialSelectedIDs.clear();
}

}  // namespace lumenvale
