#pragma once
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "App/History/HistoryDateGroup.hpp"

namespace lumenvale {

// Where the sidebar list puts its day headers and rows, top to bottom, so the view builds and paints only the
// entries in sight and turns a pointer position into a row. Heights in points; Qt-free.
class HistorySidebarLayout {
public:
    struct Entry {
        enum class Kind { header, row };
        Kind kind;
        double top;
        double height;
        std::size_t group;  // position in the groups
        std::size_t item;   // position in the list (rows only)
    };

    static constexpr double headerHeight = 42;
    static constexpr double rowHeight = 54;
    static constexpr double spacing = 1;
    static constexpr double bottomPadding = 4;
    // The row's highlight sits inside these margins; clicks land on the whole width.
    static constexpr double rowMargin = 8;

    HistorySidebarLayout() = default;
    explicit HistorySidebarLayout(const std::vector<HistoryDateGroup>& groups);

    const std::vector<Entry>& entries() const { return entries_; }
    double contentHeight() const { return contentHeight_; }
    // The entries that meet [top, bottom), as positions in entries().
    std::pair<std::size_t, std::size_t> visibleRange(double top, double bottom) const;
    // The list position of the row under (x, y) in content coordinates for a click: the whole width of the row.
    std::optional<std::size_t> rowAt(double x, double y, double width) const;
    // The same for a drag: only the 54-point body inside the 8-point margins belongs to a row.
    std::optional<std::size_t> rowBodyAt(double x, double y, double width) const;
    // The top of the row of that list position, if it is laid out.
    std::optional<double> rowTop(std::size_t item) const;
    // What must be in sight for a row that just came in, as (top, bottom): from its day's header when it is the
    // day's first row (a new day), else from its own top, to its bottom.
    std::optional<std::pair<double, double>> revealSpan(std::size_t item) const;

private:
    const Entry* entryAt(double y) const;

    std::vector<Entry> entries_;
    std::vector<double> rowTops_;  // by list position
    double contentHeight_ = 0;
};

}  // namespace lumenvale
