/*
 * Computes the vertical position of each day header and row once, in the constructor, and answers
 * every later question from that result. Entries are stored by rising top without overlap, which
 * lets the lookups use binary search. A second table leads from a list position straight to its
 * row's top.
 */
#include "App/History/HistorySidebarLayout.hpp"

#include <algorithm>

namespace lumenvale {

// One day with two rows gives a header at 0 to 42, rows at 43 to 97 and 98 to 152, and a content
// height of 156; a second day's header would start at 153.
HistorySidebarLayout::HistorySidebarLayout(const std::vector<HistoryDateGroup>& groups) {
    double y = 0;
    std::size_t rows = 0;
    for (const auto& group : groups) rows += group.items.size();
    // -1 marks a list position that no group contains; rowTop turns it into nullopt.
    rowTops_.assign(rows, -1);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!entries_.empty()) y += spacing;
        entries_.push_back({Entry::Kind::header, y, headerHeight, g, 0});
        y += headerHeight;
        for (const std::size_t item : groups[g].items) {
            y += spacing;
            entries_.push_back({Entry::Kind::row, y, rowHeight, g, item});
            if (item >= rowTops_.size()) rowTops_.resize(item + 1, -1);
            rowTops_[item] = y;
            y += rowHeight;
        }
    }
    contentHeight_ = entries_.empty() ? 0 : y + bottomPadding;
}

// An entry that ends exactly at `top` or starts exactly at `bottom` is left out.
std::pair<std::size_t, std::size_t> HistorySidebarLayout::visibleRange(double top, double bottom) const {
    const auto first = std::partition_point(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.top + e.height <= top; });
    const auto last =
        std::partition_point(first, entries_.end(), [&](const Entry& e) { return e.top < bottom; });
    return {static_cast<std::size_t>(first - entries_.begin()), static_cast<std::size_t>(last - entries_.begin())};
}

const HistorySidebarLayout::Entry* HistorySidebarLayout::entryAt(double y) const {
    const auto found = std::partition_point(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.top + e.height <= y; });
    // The search finds the next entry below a gap, so y = 42.5 finds the row at 43 and is rejected
    // here.
    if (found == entries_.end() || y < found->top) return nullptr;
    return &*found;
}

std::optional<std::size_t> HistorySidebarLayout::rowAt(double x, double y, double width) const {
    if (x < 0 || x >= width) return std::nullopt;
    const Entry* entry = entryAt(y);
    if (entry == nullptr || entry->kind != Entry::Kind::row) return std::nullopt;
    return entry->item;
}

std::optional<std::size_t> HistorySidebarLayout::rowBodyAt(double x, double y, double width) const {
    if (x < rowMargin || x >= width - rowMargin) return std::nullopt;
    return rowAt(x, y, width);
}

std::optional<double> HistorySidebarLayout::rowTop(std::size_t item) const {
    if (item >= rowTops_.size() || rowTops_[item] < 0) return std::nullopt;
    return rowTops_[item];
}

std::optional<std::pair<double, double>> HistorySidebarLayout::revealSpan(std::size_t item) const {
    const auto top = rowTop(item);
    if (!top) return std::nullopt;
    const Entry* row = entryAt(*top);
    if (row == nullptr) return std::nullopt;
    // Entries are contiguous, so the one before a row is its day's header or the previous row.
    const Entry* header = row != entries_.data() ? row - 1 : nullptr;
    const bool firstOfDay = header != nullptr && header->kind == Entry::Kind::header;
    return std::pair(firstOfDay ? header->top : row->top, row->top + row->height);
}

}  // namespace lumenvale
