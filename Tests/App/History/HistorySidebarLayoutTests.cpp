#include "App/History/HistorySidebarLayout.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(HistorySidebarLayoutTests, StacksHeadersAndRowsAndHitsRowsByTheirBody) {
    // Two days: rows 0 and 1, then row 2.
    const HistorySidebarLayout layout({{0, "3月8日", {0, 1}}, {-86400, "3月7日", {2}}});
    ASSERT_EQ(layout.entries().size(), 5u);
    EXPECT_EQ(layout.rowTop(0), 43);   // header 42, spacing 1
    EXPECT_EQ(layout.rowTop(1), 98);   // + 54 + 1
    EXPECT_EQ(layout.rowTop(2), 196);  // + 54 + 1, header 42, + 1
    EXPECT_EQ(layout.contentHeight(), 196 + 54 + 4);

    constexpr double width = 300;
    struct Case {
        double x, y;
        std::optional<std::size_t> click, body;
    };
    const Case cases[] = {
        {150, 20, std::nullopt, std::nullopt},  // a header
        {150, 43, 0, 0},                        // the row's first line
        {150, 96.9, 0, 0},
        {150, 97.5, std::nullopt, std::nullopt},  // the spacing between rows
        {4, 60, 0, std::nullopt},                 // the outer margin: a click, not a drag
        {295, 60, 0, std::nullopt},
        {8, 60, 0, 0},
        {150, 200, 2, 2},
        {150, 260, std::nullopt, std::nullopt},  // below the list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout.rowAt(c.x, c.y, width), c.click) << c.x << "," << c.y;
        EXPECT_EQ(layout.rowBodyAt(c.x, c.y, width), c.body) << c.x << "," << c.y;
    }
    const auto [first, last] = layout.visibleRange(90, 150);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 3u);
    // A row that came in shows with its day's header when it is the day's first, else alone.
    EXPECT_EQ(layout.revealSpan(0), std::pair(0.0, 97.0));
    EXPECT_EQ(layout.revealSpan(1), std::pair(98.0, 152.0));
    EXPECT_EQ(layout.revealSpan(2), std::pair(153.0, 250.0));
    EXPECT_EQ(layout.revealSpan(3), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
