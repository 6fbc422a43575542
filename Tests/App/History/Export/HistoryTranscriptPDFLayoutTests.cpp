#include <gtest/gtest.h>

#include <cmath>

#include "App/History/Export/HistoryTranscriptPDFLayout.hpp"

namespace lumenvale {
namespace {

using View = HistoryTranscriptPDFLayout;
using Rect = View::Rect;
using Style = HistoryTranscriptPDFTextMeasurer::Style;

// Every character 10 pt wide, so a line holds floor(width / 10) characters; fixed raw heights per style, which
// the layout rounds: source lines 19, translation lines 16, title 27, note line 14, time label 12.
class FixedMetricsMeasurer final : public HistoryTranscriptPDFTextMeasurer {
public:
    double boundingHeight(std::string_view, Style style, double) const override {
        switch (style) {
            case Style::title:
                return 26.4;
            case Style::note:
                return 13.6;
            default:
                return 11.2;
        }
    }
    std::vector<Line> lines(std::string_view text, Style style, double width) const override {
        const auto perLine = static_cast<std::size_t>(width / 10);
        std::vector<Line> result;
        for (std::size_t at = 0; at < text.size(); at += perLine) {
            result.push_back({std::string(text.substr(at, perLine)), style == Style::source ? 17.3 : 14.2});
        }
        return result;
    }
};

const Rect exportContent{54, 54, 504, 684};
constexpr double stride = 792;

View::Layout layoutOf(const HistoryTranscriptPDFDocument& document, const Rect& content = exportContent) {
    return View::Layout(document, content, stride, FixedMetricsMeasurer());
}

// Text that breaks into `count` lines at the timed text width (436 pt: 43 characters).
std::string lines(int count, std::size_t perLine = 43) { return std::string(perLine * count, 'x'); }

TEST(HistoryTranscriptPDFLayout, MetricsWithAndWithoutTheTimeColumn) {
    const auto timed = layoutOf({"T", "", {{"00:01", "a", ""}, {std::nullopt, "b", ""}}});
    EXPECT_EQ(timed.metrics.barX, 106);
    EXPECT_EQ(timed.metrics.textX, 122);
    EXPECT_EQ(timed.metrics.textWidth, 436);
    // A row without a time still starts its text at the column's x, without a label.
    EXPECT_FALSE(timed.rows[1].time);
    EXPECT_EQ(timed.rows[1].lines[0].frame.x, 122);

    // An empty time string is a time: it turns the column on.
    const auto emptyTime = layoutOf({"T", "", {{"", "a", ""}}});
    EXPECT_EQ(emptyTime.metrics.textX, 122);
    ASSERT_TRUE(emptyTime.rows[0].time);

    const auto untimed = layoutOf({"T", "", {{std::nullopt, "a", ""}}});
    EXPECT_EQ(untimed.metrics.barX, 54);
    EXPECT_EQ(untimed.metrics.textX, 70);
    EXPECT_EQ(untimed.metrics.textWidth, 488);

    // Columns wider than the content still leave 120 pt for the text.
    EXPECT_EQ(layoutOf({"T", "", {{std::nullopt, "a", ""}}}, {54, 54, 30, 684}).metrics.textWidth, 120);
}

TEST(HistoryTranscriptPDFLayout, TitleAndNoteLine) {
    const auto plain = layoutOf({"  Title \n\n second  line ", "", {{std::nullopt, "a", ""}}});
    EXPECT_EQ(plain.title.text, "Title second  line");
    EXPECT_EQ(plain.title.frame, (Rect{54, 54, 504, 27}));
    EXPECT_FALSE(plain.note);
    EXPECT_EQ(plain.rows[0].frame.y, 54 + 27 + 18);

    const auto noted = layoutOf({"Title", "n", {{std::nullopt, "a", ""}}});
    ASSERT_TRUE(noted.note);
    EXPECT_EQ(noted.note->text, "备注：n");
    EXPECT_EQ(noted.note->frame, (Rect{54, 91, 504, 14}));
    EXPECT_EQ(noted.rows[0].frame.y, 91 + 14 + 18);

    // A note of blanks is a note for the gap; its line reads the label alone.
    const auto blank = layoutOf({"", "   ", {}});
    EXPECT_EQ(blank.title.frame.height, 27);
    ASSERT_TRUE(blank.note);
    EXPECT_EQ(blank.note->text, "备注：");
    EXPECT_EQ(blank.note->frame.y, 54 + 27 + 10);
    EXPECT_TRUE(blank.rows.empty());
    EXPECT_EQ(blank.contentPageCount(stride), 1);
}

TEST(HistoryTranscriptPDFLayout, RowPlacesSourceGapTranslationBarAndTime) {
    const auto layout = layoutOf({"T", "", {{"00:01", "Source", "Translation"}, {"00:02", "Next", ""}}});
    const double y = 99;
    const auto& row = layout.rows.at(0);
    ASSERT_EQ(row.lines.size(), 2u);
    EXPECT_EQ(row.lines[0].frame, (Rect{122, y + 5, 436, 19}));
    EXPECT_EQ(row.lines[0].style, Style::source);
    EXPECT_EQ(row.lines[1].frame, (Rect{122, y + 5 + 19 + 5, 436, 16}));
    EXPECT_EQ(row.lines[1].style, Style::translation);
    EXPECT_EQ(row.barRect, (Rect{106, y + 5, 2, 40}));
    EXPECT_EQ(row.frame, (Rect{0, y, 558, 50}));
    ASSERT_TRUE(row.time);
    EXPECT_EQ(row.time->frame, (Rect{54, y + 8, 44, 12}));
    // 12 pt between the last line of a row and the first of the next: 5 + 2 + 5.
    EXPECT_EQ(layout.rows.at(1).lines[0].frame.y - row.lines[1].frame.maxY(), 12);
    EXPECT_EQ(layout.rows.at(1).frame.height, 29);
}

TEST(HistoryTranscriptPDFLayout, BlankSourceOrTranslation) {
    // A blank translation gives no gap; a blank source puts the translation at the top of its block, while the
    // keep-together height still counts the gap.
    const auto layout =
        layoutOf({"T", "", {{std::nullopt, "a", " \n "}, {std::nullopt, "\n", "t"}, {std::nullopt, " ", ""}}});
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(layout.rows[0].frame.height, 29);
    EXPECT_EQ(layout.rows[1].lines.at(0).frame.y, layout.rows[1].frame.y + 5);
    EXPECT_EQ(layout.rows[1].frame.height, 26);
    EXPECT_EQ(View::rowHeight({}, {{"t", Style::translation, 436, 16}}, View::Metrics()), 31);
    // The blank third row still moves the cursor by the row gap.
    EXPECT_EQ(layout.height, layout.rows[1].frame.maxY() + 2 + 2);
}

TEST(HistoryTranscriptPDFLayout, RowThatDoesNotFitMovesToTheNextPage) {
    HistoryTranscriptPDFDocument document{"T", "", {}};
    for (int i = 0; i < 13; ++i) document.rows.push_back({"00:0" + std::to_string(i % 10), "s", "t"});
    const auto layout = layoutOf(document);
    ASSERT_EQ(layout.rows.size(), 13u);
    // Rows of 50 pt start at 99 every 52 pt: row 11 (at 671) has 67 pt left and stays; row 12 (at 723) would
    // have 15 and goes to the next page's content top with its time label.
    EXPECT_EQ(layout.rows[11].frame.y, 671);
    EXPECT_EQ(layout.rows[12].frame.y, 792 + 54);
    ASSERT_TRUE(layout.rows[12].time);
    EXPECT_EQ(layout.rows[12].time->frame.y, 792 + 54 + 8);
    EXPECT_EQ(layout.contentPageCount(stride), 2);
}

TEST(HistoryTranscriptPDFLayout, TallRowIsSplitAtLineBoundaries) {
    // A row of 687 pt is taller than the content area, so it starts where it is: 32 source lines fill page 1 up
    // to its capacity (639 − 10 − 8 = 621 pt: 32 × 19 + the 5 pt gap); the translation continues on page 2
    // without a time label, under its own bar.
    const auto layout = layoutOf({"T", "", {{"00:05", lines(32), lines(4)}, {"00:09", "after", ""}}});
    ASSERT_EQ(layout.rows.size(), 3u);
    const auto& first = layout.rows[0];
    EXPECT_EQ(first.lines.size(), 32u);
    EXPECT_EQ(first.frame, (Rect{0, 99, 558, 5 + 32 * 19 + 5 + 5}));
    EXPECT_TRUE(first.time);

    const auto& second = layout.rows[1];
    EXPECT_FALSE(second.time);
    ASSERT_EQ(second.lines.size(), 4u);
    EXPECT_EQ(second.lines[0].style, Style::translation);
    EXPECT_EQ(second.lines[0].frame.y, 792 + 54 + 5);
    EXPECT_EQ(second.barRect, (Rect{106, 792 + 54 + 5, 2, 64}));
    EXPECT_EQ(layout.rows[2].frame.y, second.frame.maxY() + 2);
    EXPECT_TRUE(layout.rows[2].time);

    // A row taller than a page fills it line by line and carries on.
    const auto tall = layoutOf({"T", "", {{"", lines(40), ""}}});
    ASSERT_EQ(tall.rows.size(), 2u);
    EXPECT_EQ(tall.rows[0].lines.size(), 32u);
    EXPECT_EQ(tall.rows[1].lines.size(), 8u);
    EXPECT_EQ(tall.rows[1].frame.y, 792 + 54);
    // A fresh page holds 666 pt of lines: 35 of them.
    const auto taller = layoutOf({"T", "", {{"", lines(80), ""}}});
    ASSERT_EQ(taller.rows.size(), 3u);
    EXPECT_EQ(taller.rows[1].lines.size(), 35u);
    EXPECT_EQ(taller.visibleHeight, taller.rows[2].frame.maxY());
    EXPECT_EQ(taller.contentPageCount(stride), 3);
}

TEST(HistoryTranscriptPDFLayout, PageCountAllowsHalfAPoint) {
    auto layout = layoutOf({"T", "", {}});
    const std::pair<double, int> cases[] = {{0, 1}, {792.4, 1}, {792.6, 2}, {1584.6, 3}};
    for (const auto& [visible, pages] : cases) {
        layout.visibleHeight = visible;
        EXPECT_EQ(layout.contentPageCount(stride), pages) << visible;
        EXPECT_EQ(layout.contentPageCount(1), 1);
    }
}

TEST(HistoryTranscriptPDFLayout, PagesAndPageNumbers) {
    const View one({"T", "", {}}, 612, 792, exportContent, FixedMetricsMeasurer());
    EXPECT_EQ(one.totalPages, 1);
    EXPECT_EQ(one.frameHeight, 738);
    EXPECT_EQ(one.rectForPage(0), (Rect{0, 0, 612, 792}));
    EXPECT_EQ(one.rectForPage(-3), one.rectForPage(1));

    const View two({"T", "", {{"", lines(40), ""}}}, 612, 792, exportContent, FixedMetricsMeasurer());
    EXPECT_EQ(two.totalPages, 2);
    EXPECT_EQ(two.frameHeight, 1530);
    EXPECT_EQ(two.rectForPage(2), (Rect{0, 792, 612, 792}));
    EXPECT_EQ(two.pageNumberLabel(1), "2 / 2");
    // A dirty rectangle reaching exactly to the page boundary does not draw the next page's number.
    EXPECT_EQ(two.pageNumberPages({0, 0, 612, 792}), std::vector<int>{0});
    EXPECT_EQ(two.pageNumberPages({0, 700, 612, 200}), (std::vector<int>{0, 1}));
    EXPECT_EQ(two.pageNumberPages({0, 792, 612, 792}), std::vector<int>{1});
    EXPECT_TRUE(two.pageNumberPages({0, 1600, 612, 100}).empty());
    // Centred 27 pt above the page's bottom edge, right edge at 558.
    const auto label = two.pageNumberRect(1, 12);
    EXPECT_EQ(label, (Rect{54, 792 + 792 - 33, 504, 12}));
    EXPECT_EQ(label.y + label.height / 2, 2 * 792 - 27);
}

TEST(HistoryTranscriptPDFLayout, NormalisationJoinsParagraphs) {
    EXPECT_EQ(View::normalized("  a \n\n b  \r\n\t c \u2028d"), "a b c d");
    EXPECT_EQ(View::normalized(" \n \r\n "), "");
    EXPECT_EQ(View::normalized("one  two"), "one  two");
}

}  // namespace
}  // namespace lumenvale
