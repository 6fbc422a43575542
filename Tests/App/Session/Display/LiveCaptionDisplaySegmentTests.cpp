/*
 * Checks how caption segments become display rows and how neighbouring rows are merged for the
 * bilingual view. A segment is trimmed and given a normalized key, blank segments drop out, and
 * consecutive final rows of one translation unit are joined into a single row. Each merged row
 * comes with a half-open span of input positions, which leads back to the rows it was made from.
 */
#include "App/Session/Display/LiveCaptionDisplaySegment.hpp"

#include <gtest/gtest.h>

#include "Core/Translation/GhostTranslationPlanner.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

using Row = LiveCaptionDisplaySegment;

CaptionSegment segment(std::string source, std::optional<std::string> translation = std::nullopt) {
    CaptionSegment made;
    made.sourceText = std::move(source);
    made.translatedText = std::move(translation);
    made.state = CaptionSegmentState::final;
    made.revision = 3;
    return made;
}

// Goes through Row::row, so trimming and key are the real ones. The result is dereferenced
// unchecked, so the source must not be blank. The default translation is a present but empty
// string, not a missing one.
Row row(std::string source, std::optional<Uuid> unit, std::string translation = "",
        CaptionSegmentState state = CaptionSegmentState::final) {
    CaptionSegment made = segment(std::move(source), std::move(translation));
    made.translationUnitID = unit;
    made.state = state;
    return *Row::row(made);
}

TEST(LiveCaptionDisplaySegmentTests, RowIsATrimmedCopyWithItsKey) {
    CaptionSegment source = segment("  Hello,\u3000 World!\n", "\t 你好，世界 \n");
    source.translationUnitID = Uuid::random();
    source.state = CaptionSegmentState::partial;
    const std::optional<Row> made = Row::row(source);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, source.id);
    EXPECT_EQ(made->sourceText, "Hello,\u3000 World!");  // inner white space is kept
    EXPECT_EQ(made->translatedText, "你好，世界");
    EXPECT_EQ(made->translationUnitID, source.translationUnitID);
    // The key is lower case, without punctuation, and the U+3000 and the space after it shrink to
    // one space, although sourceText keeps both.
    EXPECT_EQ(made->normalizedSourceKey, "hello world");
    EXPECT_EQ(made->revision, 3);
    EXPECT_EQ(made->state, CaptionSegmentState::partial);

    // A missing translation and a blank one both become an empty string, so readers of a row have
    // no third state to handle.
    EXPECT_EQ(Row::row(segment("Hi"))->translatedText, "");
    EXPECT_EQ(Row::row(segment("Hi", " \n "))->translatedText, "");
}

TEST(LiveCaptionDisplaySegmentTests, RowsSkipBlankSegmentsWithoutAGap) {
    const std::vector<CaptionSegment> segments = {segment("one"), segment(""), segment(" \n\t"), segment("two")};
    const std::vector<Row> rows = Row::rows(segments);
    ASSERT_EQ(rows.size(), 2u);
    // Row 1 comes from segment 3, so a position among the rows is not a position among the
    // segments; the id is what links them.
    EXPECT_EQ(rows[0].id, segments[0].id);
    EXPECT_EQ(rows[1].id, segments[3].id);
    EXPECT_EQ(Row::rows(ChunkedList<CaptionSegment>(segments)).toVector(), rows);
}

// A group is a run of neighbouring final rows with the same unit. Sources are joined with a space.
// The translation is that of the last row, or of the first row when the last has none. Identifier,
// revision, state and unit come from the last row.
TEST(LiveCaptionDisplaySegmentTests, GroupingJoinsConsecutiveFinalRowsOfOneUnit) {
    const Uuid u1 = Uuid::random();
    const Uuid u2 = Uuid::random();
    const auto partial = CaptionSegmentState::partial;
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // Added to both ends of each span: with base 10 the span {0, 2} becomes {10, 12}, while
        // the merged rows stay the same.
        int baseIndex;
        std::vector<std::string> sources;
        std::vector<std::string> translations;
        std::vector<IndexRange> spans;
        std::vector<int> idFromRow;  // which input row each grouped row takes its identifier from
    };
    // In the partial case all three rows carry u1, yet "p" stays alone and also keeps "A" and "B"
    // apart, since only neighbours are joined. Rows without a unit stay single, although their
    // missing units would compare equal.
    const std::vector<Case> cases = {
        {"units and a loner",
         {row("A", u1), row("b.", u1, "甲乙"), row("C", std::nullopt), row("D", u2), row("E", u2, "丁戊")},
         0,
         {"A b.", "C", "D E"},
         {"甲乙", "", "丁戊"},
         {{0, 2}, {2, 3}, {3, 5}},
         {1, 2, 4}},
        {"same with base 10",
         {row("A", u1), row("b.", u1, "甲乙"), row("C", std::nullopt), row("D", u2), row("E", u2, "丁戊")},
         10,
         {"A b.", "C", "D E"},
         {"甲乙", "", "丁戊"},
         {{10, 12}, {12, 13}, {13, 15}},
         {1, 2, 4}},
        {"a partial row breaks a unit",
         {row("A", u1), row("p", u1, "", partial), row("B", u1)},
         0,
         {"A", "p", "B"},
         {"", "", ""},
         {{0, 1}, {1, 2}, {2, 3}},
         {0, 1, 2}},
        {"the first row's translation when the last has none",
         {row("A", u1, "first"), row("B", u1, "second"), row("C", u1)},
         0,
         {"A B C"},
         {"first"},
         {{0, 3}},
         {2}},
        {"no unit, no group",
         {row("A", std::nullopt), row("B", std::nullopt)},
         0,
         {"A", "B"},
         {"", ""},
         {{0, 1}, {1, 2}},
         {0, 1}},
        {"empty", {}, 4, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const Row::MergedRows merged = Row::mergedBilingualRowsWithSpans(c.rows, c.baseIndex);
        // Has to stop the test on a mismatch, because the loop below indexes the expected vectors
        // by merged row.
        ASSERT_EQ(merged.rows.size(), c.sources.size()) << c.name;
        EXPECT_EQ(merged.spans, c.spans) << c.name;
        for (std::size_t index = 0; index < merged.rows.size(); ++index) {
            const Row& grouped = merged.rows[index];
            const Row& last = c.rows[static_cast<std::size_t>(c.idFromRow[index])];
            EXPECT_EQ(grouped.sourceText, c.sources[index]) << c.name << " " << index;
            EXPECT_EQ(grouped.translatedText, c.translations[index]) << c.name << " " << index;
            EXPECT_EQ(grouped.id, last.id) << c.name << " " << index;
            EXPECT_EQ(grouped.revision, last.revision) << c.name;
            EXPECT_EQ(grouped.state, last.state) << c.name;
            EXPECT_EQ(grouped.translationUnitID, last.translationUnitID) << c.name;
            // The key must be computed again from the joined text; the key of the last row would
            // cover only its own words.
            EXPECT_EQ(grouped.normalizedSourceKey, GhostTranslationPlanner::normalizedKey(c.sources[index])) << c.name;
        }
    }
}

TEST(LiveCaptionDisplaySegmentTests, GroupingAPartOfAListCountsFromItsStart) {
    const Uuid unit = Uuid::random();
    const ChunkedList<Row> rows({row("x", std::nullopt), row("A", unit), row("B", unit), row("y", std::nullopt)});
    // Takes the half-open range from 1 to 3 of the list. Spans still count from the start of the
    // whole list, so "A" and "B" give {1, 3} and not {0, 2}.
    const Row::MergedRows part = Row::mergedBilingualRowsWithSpans(rows, 1, 3);
    ASSERT_EQ(part.rows.size(), 1u);
    EXPECT_EQ(part.rows[0].sourceText, "A B");
    EXPECT_EQ(part.spans, (std::vector<IndexRange>{{1, 3}}));
}

}  // namespace
}  // namespace lumenvale
