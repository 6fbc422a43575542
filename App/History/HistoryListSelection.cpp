/*
 * Turns clicks, key steps, drags and list changes into one selected row, a set of multi-selected
 * rows and a detail row that trails the first. Changes of the single selection pass through
 * `selChanged`, which tells the owner, logs, and schedules the detail row, at once or after the
 * debounce. `followList` has to run after the list's rows are replaced, since it drops ids that
 * are no longer listed and may pick the first row. Callbacks to the owner run synchronously in the
 * middle of these methods, so members are set before the owner is told.
 */
#include "App/History/HistoryListSelection.hpp"

#include <algorithm>

#include "App/History/Shared/HistoryDiagnostics.hpp"

namespace lumenvale {

using HistoryDiagnostics::idText;

HistoryListSelection::HistoryListSelection(Environment environment, Owner owner)
    : environment_(environment), owner_(std::move(owner)) {}

// The timer's callback holds a bare `this` with no liveness check, so the pending work has to be
// cancelled here.
HistoryListSelection::~HistoryListSelection() { detailLoadWork_.cancel(); }

// `site` gets its default where `event` is called; passing it on logs that place rather than this
// wrapper.
void HistoryListSelection::event(std::string_view name, nlohmann::json fields, std::source_location site) const {
    environment_.events.event(name, std::move(fields), site);
}

int HistoryListSelection::effectiveDeleteCount() const {
    if (!state_.selectedIDs.empty()) return static_cast<int>(state_.selectedIDs.size());
    return sel_ ? 1 : 0;
}

void HistoryListSelection::rowClicked(const Uuid& id) {
    const HistoryItem* item = environment_.list.row(id);
    if (item == nullptr) return;
    // A copy, because `setSel` calls the owner before the row's fields are logged below, and a
    // pointer into the list would not survive its rows being replaced.
    const HistoryItem clicked = *item;
    const auto previous = sel_;
    const auto before = state_.selectedIDs;
    const bool shift = state_.isShiftPressed;
    const auto index = environment_.list.indexOf(id);
    // A plain click on the selected row, with no multi-selection, deselects it. With a
    // multi-selection present the same click goes to `tap` instead.
    if (!shift && sel_ == id && before.empty()) {
        setSel(std::nullopt);
    } else {
        // `tap` needs the selection as it was before this click, so it runs ahead of `setSel`.
        state_.tap(id, previous);
        setSel(id);
    }
    auto fields = HistoryDiagnostics::itemFields(&clicked, "row");
    fields.update({{"rowIndex", index ? static_cast<long long>(*index) : -1LL},
                   {"rowCount", environment_.list.items().size()},
                   {"previousSelectedID", idText(previous)},
                   {"shiftPressed", shift},
                   {"multiSelectedCountBefore", before.size()},
                   {"multiSelectedCountAfter", state_.selectedIDs.size()},
                   {"multiSelectedIDsBefore", HistoryDiagnostics::uuidStrings(before)},
                   {"multiSelectedIDsAfter", HistoryDiagnostics::uuidStrings(state_.selectedIDs)}});
    event("sidebar.rowTap", std::move(fields));
    // Needed even after `setSel`, which stays silent when the id is unchanged although `tap` may
    // have altered the multi-selection.
    owner_.changed();
}

// Uses only the sign of `step` and stops at the ends: with 3 rows and index 2 selected, a step of
// 1 gives min(3, 2) = 2. With no listed selection, a step down starts at the first row and a step
// up at the last. An empty list or a step of 0 leaves the multi-selection alone too.
std::optional<Uuid> HistoryListSelection::moveSelection(int step) {
    const auto& items = environment_.list.items();
    if (items.empty() || step == 0) return sel_;
    const auto current = sel_ ? environment_.list.indexOf(*sel_) : std::nullopt;
    std::size_t target = 0;
    if (!current) {
        target = step > 0 ? 0 : items.size() - 1;
    } else if (step < 0) {
        target = *current > 0 ? *current - 1 : 0;
    } else {
        target = std::min(*current + 1, items.size() - 1);
    }
    const Uuid id = items[target].id;
    const bool multi = !state_.selectedIDs.empty();
    state_.selectedIDs.clear();
    rowToReveal_ = id;
    if (id != sel_) {
        setSel(id);
    } else if (multi) {
        owner_.changed();
    }
    return sel_;
}

void HistoryListSelection::reveal(const Uuid& id) {
    // Set before `setSel`, whose `changed` callback may already ask for the row to reveal.
    rowToReveal_ = id;
    const bool alreadySelected = sel_ == id;
    setSel(id);
    if (alreadySelected) owner_.changed();
}

void HistoryListSelection::setSel(const std::optional<Uuid>& id) {
    if (id == sel_) return;
    const auto previous = sel_;
    sel_ = id;
    selChanged(previous);
}

// Expects `sel_` to hold the new value already; both `setSel` and `followList` assign it first.
void HistoryListSelection::selChanged(const std::optional<Uuid>& previous) {
    owner_.selectionChanged();
    auto fields = HistoryDiagnostics::selectedIDFields(sel_, detailSel_, state_.selectedIDs);
    fields["previousSelectedID"] = idText(previous);
    fields.update(HistoryDiagnostics::itemFields(environment_.list.row(sel_), "selected"));
    event("sidebar.selectionChanged", std::move(fields));
    scheduleDetailSelection(sel_);
    owner_.changed();
}

void HistoryListSelection::cancelDetailLoadWork() {
    if (detailLoadWorkHeld_) detailLoadWork_.cancel();
}

void HistoryListSelection::scheduleDetailSelection(const std::optional<Uuid>& id) {
    const auto before = detailSel_;
    const bool held = detailLoadWorkHeld_;
    cancelDetailLoadWork();
    auto fields = HistoryDiagnostics::selectedIDFields(id, before, state_.selectedIDs);
    fields["pendingWorkCancelled"] = held;
    fields.update(HistoryDiagnostics::itemFields(environment_.list.row(id), "target"));
    // Nothing is shown yet, or the selection came back to the row shown: there is nothing to wait
    // for. With A shown, choosing B and then A within 160 ms cancels B's timer and keeps A.
    if (!detailSel_ || detailSel_ == id) {
        detailSel_ = id;
        fields["mode"] = "immediate";
        fields["detailIDAfter"] = idText(detailSel_);
        event("detail.selectionApplied", std::move(fields));
        owner_.changed();
        return;
    }
    fields["mode"] = "debounced";
    fields["debounceMS"] = detailDebounceMS;
    // Logged from a copy, since the timer's callback completes the same fields later with the
    // elapsed time.
    event("detail.selectionRequested", fields);
    const double startedAt = environment_.clock.monotonicNow();
    detailLoadWorkHeld_ = true;
    // `id` is captured by value: the reference passed in may be `sel_` itself, which can change
    // before the timer fires.
    detailLoadWork_ = environment_.timers.after(detailDebounce, [this, id, fields, startedAt]() mutable {
        detailSel_ = id;
        fields["elapsedMS"] = HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - startedAt);
        fields["detailIDAfter"] = idText(id);
        event("detail.selectionApplied", std::move(fields));
        owner_.changed();
    });
}

void HistoryListSelection::followList() {
    std::set<Uuid> listed;
    for (const auto& item : environment_.list.items()) listed.insert(item.id);
    // Kept because the steps below change `sel_` without telling anyone; comparing at the end
    // reports one change even when the selection is dropped and replaced by the first row.
    const std::optional<Uuid> oldSel = sel_;
    if (sel_ && !listed.contains(*sel_)) sel_.reset();
    if (detailSel_ && !listed.contains(*detailSel_)) {
        cancelDetailLoadWork();
        detailSel_.reset();
    }
    std::erase_if(state_.selectedIDs, [&](const Uuid& id) { return !listed.contains(id); });
    selectFirstRecordingIfNeeded();
    // The single selection's change reaches the detail pane like any other.
    if (oldSel != sel_) selChanged(oldSel);
}

void HistoryListSelection::selectFirstRecordingIfNeeded() {
    const auto& items = environment_.list.items();
    if (sel_ || detailSel_ || !state_.selectedIDs.empty() || items.empty()) return;
    cancelDetailLoadWork();
    sel_ = items.front().id;
    // Setting both ids together makes the `selChanged` that follows in `followList` take the
    // immediate path.
    detailSel_ = items.front().id;
    owner_.firstSelected();
}

void HistoryListSelection::shiftChanged(bool pressed) {
    state_.isShiftPressed = pressed;
    if (!pressed) state_.endDrag();
    event("selection.shiftChanged", {{"pressed", pressed},
                                     {"selectedID", idText(sel_)},
                                     {"multiSelectedCount", state_.selectedIDs.size()}});
}

void HistoryListSelection::dragOver(const std::optional<Uuid>& rowUnderPointer) {
    if (!rowUnderPointer) return;
    const auto anchor = state_.dragAnchor(*rowUnderPointer, sel_);
    if (!anchor) return;
    // Rebuilt from the drag's initial set on each move, so dragging back shrinks the range:
    // initial row 5 and anchor 1 give {1, 2, 3, 5} over row 3, then {1, 2, 5} over row 2.
    auto selected = state_.initialSelectedIDs;
    selected.merge(environment_.list.rangeIDs(*anchor, *rowUnderPointer));
    if (selected == state_.selectedIDs) return;
    state_.selectedIDs = std::move(selected);
    owner_.changed();
}

// Shift may be released while another window has the keyboard; left set, the flag would make the
// next `rowClicked` count as a Shift click.
void HistoryListSelection::windowDidResignKey() {
    state_.isShiftPressed = false;
    state_.endDrag();
}

bool HistoryListSelection::clearOnEscape() {
    if (state_.selectedIDs.empty()) return false;
    state_.selectedIDs.clear();
    event("selection.escapeCleared", {{"selectedID", idText(sel_)}});
    owner_.changed();
    return true;
}

}  // namespace lumenvale
