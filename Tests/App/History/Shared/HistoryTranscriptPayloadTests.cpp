/*
 * Covers the two decisions a transcript payload makes from plain strings: which presentation suits
 * the texts and the requested mode, and how a bilingual text is cut into numbered source and
 * translation blocks.
 */
#include "App/History/Shared/HistoryTranscriptPayload.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using P = HistoryTranscriptPresentation;

// An empty source wins over everything, even a filled bilingual text. Otherwise only mode 1 looks
// at the bilingual text; modes 0 and 2 both give the source.
TEST(HistoryTranscriptPayload, PresentationFollowsTheTextsAndTheRequestedMode) {
    struct Case {
        const char* source;
        const char* bilingual;
        int mode;
        P expected;
    } cases[] = {
        {"", "A\n甲", 1, P::empty},          {"", "", 0, P::empty},
        {"A", "", 1, P::bilingualUnavailable}, {"A", "A\n甲", 1, P::bilingual},
        {"A", "A\n甲", 0, P::sourceOnly},      {"A", "", 2, P::sourceOnly},
        {" ", "", 0, P::sourceOnly},  // white space counts as text
    };
    for (const auto& c : cases) {
        EXPECT_EQ((HistoryTranscriptPayload{c.source, c.bilingual}.presentation(c.mode)), c.expected)
            << c.source << "|" << c.bilingual << "|" << c.mode;
    }
}

TEST(HistoryTranscriptPayload, BilingualBlocksKeepTheirPieceNumbers) {
    using B = BilingualTranscriptBlock;
    // The first line of a piece is the source and all later lines, still joined by their break,
    // are the translation.
    EXPECT_EQ(HistoryTranscriptPayload::bilingualBlocks("A\n甲\n\nB\n乙\n丙"),
              (std::vector<B>{{0, "A", "甲"}, {1, "B", "乙\n丙"}}));
    // The text splits into A, an empty piece and B; the empty one is dropped but keeps its number,
    // so B is 2.
    EXPECT_EQ(HistoryTranscriptPayload::bilingualBlocks("A\n\n\n\nB"), (std::vector<B>{{0, "A", ""}, {2, "B", ""}}));
    // A line holding just a space does not end the piece; it is skipped, and the other lines are
    // trimmed.
    EXPECT_EQ(HistoryTranscriptPayload::bilingualBlocks("\n  A  \n \n  甲 \n\n"), (std::vector<B>{{0, "A", "甲"}}));
    EXPECT_TRUE(HistoryTranscriptPayload::bilingualBlocks(" \n\n ").empty());
}

}  // namespace
}  // namespace lumenvale
