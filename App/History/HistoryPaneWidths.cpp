/*
 * Keeps two column widths within limits that depend on the window, the other column and the
 * transcript's floor, and stores each when its drag ends. A drag remembers its starting width at
 * the first change, so the end call must follow to save the width and clear that start.
 */
#include "App/History/HistoryPaneWidths.hpp"

#include <algorithm>
#include <string_view>

namespace lumenvale {

namespace {

// A missing value and one that does not read as a double both give the fallback.
double storedWidth(const DefaultsStore& defaults, std::string_view key, double fallback) {
    const auto value = defaults.value(key);
    if (!value) return fallback;
    return value->asDouble().value_or(fallback);
}

}  // namespace

HistoryPaneWidths::HistoryPaneWidths(DefaultsStore& defaults, Columns columns)
    : defaults_(defaults),
      columns_(std::move(columns)),
      sidebarWidth_(storedWidth(defaults, sidebarWidthKey, defaultSidebarWidth)),
      wordStatsWidth_(storedWidth(defaults, wordStatsWidthKey, defaultWordStatsWidth)) {}

// Both columns at their defaults need 320 + 310 + 276 = 906; with the sidebar collapsed, 596 is
// raised to 680.
double HistoryPaneWidths::nonEmptyWindowMinWidth() const {
    const double sidebar = columns_.sidebarCollapsed() ? 0 : sidebarWidth_ + handleWidth;
    const double inspector = columns_.inspectorRendered() ? wordStatsWidth_ + handleWidth : 0;
    return std::max(nonEmptyBaseMinWidth, transcriptFloorWidth + sidebar + inspector);
}

void HistoryPaneWidths::sidebarDragChanged(double delta) {
    if (!sidebarDragStartWidth_) sidebarDragStartWidth_ = sidebarWidth_;
    // `delta` counts from the drag's start, not the last call: from 300, deltas of 5 and then 12
    // give 312.
    setSidebarWidth(*sidebarDragStartWidth_ + delta);
}

void HistoryPaneWidths::sidebarDragEnded() {
    sidebarDragStartWidth_.reset();
    defaults_.set(sidebarWidthKey, sidebarWidth_);
}

void HistoryPaneWidths::wordStatsDragChanged(double delta) {
    if (!wordStatsDragStartWidth_) wordStatsDragStartWidth_ = wordStatsWidth_;
    // Subtracted, so a positive delta narrows this column.
    setWordStatsWidth(*wordStatsDragStartWidth_ - delta);
}

void HistoryPaneWidths::wordStatsDragEnded() {
    wordStatsDragStartWidth_.reset();
    defaults_.set(wordStatsWidthKey, wordStatsWidth_);
}

void HistoryPaneWidths::setSidebarWidth(double width) {
    const double inspector = columns_.inspectorRendered() ? wordStatsWidth_ + handleWidth : 0;
    const double window = windowWidthOr(sidebarWidth_ + 640);
    // A window of 906 with a 266 inspector leaves 906 - 276 - 10 - 320 = 300. The outer max keeps
    // the bound from falling below the minimum in a narrow window.
    const double upper =
        std::max(std::min(window - inspector - handleWidth - transcriptFloorWidth, sidebarMaxWidth), sidebarMinWidth);
    sidebarWidth_ = std::min(upper, std::max(width, sidebarMinWidth));
    columns_.changed();
}

void HistoryPaneWidths::setWordStatsWidth(double width) {
    const double sidebar = columns_.sidebarCollapsed() ? 0 : sidebarWidth_ + handleWidth;
    const double window = windowWidthOr(sidebar + 640 + defaultWordStatsWidth);
    const double upper = std::max(std::min(window - sidebar - transcriptFloorWidth - handleWidth, wordStatsMaxWidth),
                                  defaultWordStatsWidth);
    // The default width is also this column's minimum.
    wordStatsWidth_ = std::min(upper, std::max(width, defaultWordStatsWidth));
    columns_.changed();
}

}  // namespace lumenvale
