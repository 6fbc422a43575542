/*
 * Checks how the planner picks the next stretch of committed captions to send for translation. It
 * passes over settled segments, gathers the pending ones that follow, and returns a unit once
 * something closes the run: a sentence end, enough words or characters, enough time, or a long
 * pause. Without such an end it returns nothing, unless the caller forces the tail. The returned
 * unit lists its segments, names the last of them as holder of the result, and carries the joined
 * text.
 */
#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

// Shorthand for a caption segment, with defaults for what a case does not care about. A segment is
// settled once it has a translation, even an empty one, or an error.
struct Seg {
    std::string text;
    double startedAt = 0;
    std::optional<double> endedAt;
    std::optional<double> committedAt;
    std::optional<std::string> translated;
    std::optional<std::string> error;
};

// Keeps the order of the input, so the indexes in a case are also indexes into the list.
// Identifiers are not set here; expectations read them back from the list.
ChunkedList<CaptionSegment> segmentsOf(const std::vector<Seg>& wantedSegments) {
    ChunkedList<CaptionSegment> list;
    for (const Seg& wanted : wantedSegments) {
        CaptionSegment segment;
        segment.sourceText = wanted.text;
        segment.startedAt = wanted.startedAt;
        segment.endedAt = wanted.endedAt;
        segment.committedAt = wanted.committedAt;
        segment.translatedText = wanted.translated;
        segment.translationError = wanted.error;
        list.push_back(segment);
    }
    return list;
}

// The separator goes between pieces and not after the last, so 28 words are joined by 27 spaces.
std::string repeated(const std::string& piece, int times, const std::string& separator = "") {
    std::string result;
    for (int i = 0; i < times; ++i) result += (i ? separator : "") + piece;
    return result;
}

// Pieces are trimmed and joined with one space, which is why a lone full stop gives "Thank you .".
// A blank piece adds no text but still belongs to the unit, and may be the one that holds the
// result.
TEST(CommittedTranslationUnitPlannerTests, PlansTheFirstPendingRun) {
    struct Case {
        const char* name;
        std::vector<Seg> segments;
        bool forceTail;
        // Expected: none, or the indexes taken, the result index and the text.
        std::optional<std::vector<int>> members;
        // Stays -1 when no unit is expected; the loop moves on before using it as an index.
        int result = -1;
        std::string text;
        std::optional<double> committedAt;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, true, std::nullopt},
        {"all settled", {{"A.", 0, {}, {}, "a"}, {"B.", 0, {}, {}, {}, "failed"}}, true, std::nullopt},
        {"closed by punctuation", {{"Hello world.", 0, {}, 5.0}}, false, std::vector<int>{0}, 0, "Hello world.", 5.0},
        {"settled segments skipped", {{"A.", 0, {}, {}, ""}, {"Hello world."}}, false, std::vector<int>{1}, 1,
         "Hello world."},
        {"lone full stop joins its sentence", {{"Thank you"}, {"."}}, false, std::vector<int>{0, 1}, 1, "Thank you ."},
        {"closing quote after the stop", {{"He said \u201Cstop.\u201D"}}, false, std::vector<int>{0}, 0,
         "He said \u201Cstop.\u201D"},
        {"ellipsis character is no sentence end", {{"Wait\u2026"}}, false, std::nullopt},
        {"three dots end a sentence", {{"Hello..."}}, false, std::vector<int>{0}, 0, "Hello..."},
        {"punctuation alone never closes", {{"..."}, {"!?"}}, false, std::nullopt},
        {"lone ideographic stop waits", {{"\u3002"}}, false, std::nullopt},
        {"lone ideographic stop forced", {{"\u3002"}}, true, std::vector<int>{0}, 0, "\u3002"},
        {"unterminated tail waits", {{"I think"}, {"that we should go"}}, false, std::nullopt},
        {"unterminated tail forced", {{"I think"}, {"that we should go"}}, true, std::vector<int>{0, 1}, 1,
         "I think that we should go"},
        {"forced tail ends on a blank", {{"I think", 0, {}, 3.0}, {" \n"}}, true, std::vector<int>{0, 1}, 1, "I think",
         3.0},
        {"all blank settles at once", {{" "}, {"\t\u3000"}}, false, std::vector<int>{0, 1}, 1, ""},
        {"28 words close", {{repeated("word", 20, " ")}, {repeated("more", 8, " ")}, {"after"}}, false,
         std::vector<int>{0, 1}, 1, repeated("word", 20, " ") + " " + repeated("more", 8, " ")},
        {"27 words wait", {{repeated("word", 27, " ")}}, false, std::nullopt},
        {"200 Chinese characters close alone", {{repeated("\u6211", 200)}, {"next"}}, false, std::vector<int>{0}, 0,
         repeated("\u6211", 200)},
        {"10.0 s closes", {{"one", 100.0, 105.0}, {"two", 105.0, 110.0}}, false, std::vector<int>{0, 1}, 1,
         "one two"},
        {"9.99 s waits", {{"one", 100.0, 105.0}, {"two", 105.0, 109.99}}, false, std::nullopt},
        {"end before start never closes by time", {{"one", 100.0, 80.0}}, false, std::nullopt},
        {"commit time stands in for the end", {{"one", 100.0, {}, 110.0}}, false, std::vector<int>{0}, 0, "one", 110.0},
        {"settled segment ends the run", {{"I think"}, {"A.", 0, {}, {}, "a"}, {"Later."}}, false, std::nullopt},
        {"first commit time with a value", {{"one"}, {"two.", 0, {}, 7.0}}, false, std::vector<int>{0, 1}, 1,
         "one two.", 7.0},
    };
    for (const Case& c : cases) {
        const ChunkedList<CaptionSegment> list = segmentsOf(c.segments);
        const std::optional<CommittedTranslationUnit> unit = CommittedTranslationUnitPlanner::nextPendingUnit(list, c.forceTail);
        // Stops the test on a mismatch, since the lines below read both the unit and the expected
        // members.
        ASSERT_EQ(unit.has_value(), c.members.has_value()) << c.name;
        if (!unit) continue;
        std::vector<Uuid> expectedIDs;
        for (int index : *c.members) expectedIDs.push_back(list[index].id);
        EXPECT_EQ(unit->segmentIDs, expectedIDs) << c.name;
        EXPECT_EQ(unit->resultSegmentID, list[c.result].id) << c.name;
        EXPECT_EQ(unit->sourceText, c.text) << c.name;
        // The first commit time found among the members, not necessarily that of the first
        // segment.
        EXPECT_EQ(unit->committedAt, c.committedAt) << c.name;
        EXPECT_FALSE(unit->translationUnitID.isNil()) << c.name;
    }
}

TEST(CommittedTranslationUnitPlannerTests, AFragmentBeforeALongPauseIsTranslatedAlone) {
    // A final that ended without a sentence end (words laid over music, or speech cut short) and the next piece heard
    // after a pause: the fragment's translation must not be glued onto the next sentence's.
    const auto piece = [](std::string text, FreezeKind kind, double started, std::optional<double> ended,
                          std::optional<double> committed, std::optional<double> firstSeen) {
        CaptionSegment segment;
        segment.sourceText = std::move(text);
        segment.freezeKind = kind;
        segment.startedAt = started;
        segment.endedAt = ended;
        segment.committedAt = committed;
        segment.firstSeenAt = firstSeen;
        return segment;
    };
    constexpr auto engine = FreezeKind::engine;
    constexpr auto ours = FreezeKind::ours;
    struct Case {
        const char* name;
        std::vector<CaptionSegment> segments;
        std::size_t members;  // taken from the front; the last of them holds the result
        std::string text;
    };
    // Between two engine finals the pause runs from one's end to the next one's start: 15 - 12 = 3
    // s separates, 12.2 - 12 = 0.2 s does not. When the next piece is frozen as "ours", the cases
    // go by when it was first seen after the commit: 15.4 - 12.4 = 3 s separates, 12.9 - 12.4 =
    // 0.5 s goes on.
    const std::vector<Case> cases = {
        {"engine finals 3 s apart",
         {piece("Oh turned who", engine, 10, 12, 12.4, {}), piece("Hello there.", engine, 15, 17, 17.4, {})},
         1,
         "Oh turned who"},
        {"engine finals at a cut go on",
         {piece("I think", engine, 10, 12, 12.4, {}), piece("that we go.", engine, 12.2, 14, 14.4, {})},
         2,
         "I think that we go."},
        {"shown 3 s after the commit",
         {piece("Oh turned who", engine, 10, 12, 12.4, {}), piece("Hello there.", ours, 15.4, {}, 16, 15.4)},
         1,
         "Oh turned who"},
        {"shown right after the commit",
         {piece("I think", engine, 10, 12, 12.4, {}), piece("that we go.", ours, 13, {}, 14, 12.9)},
         2,
         "I think that we go."},
        {"blank piece between is skipped",
         {piece("Oh turned who", engine, 10, 12, 12.4, {}), piece(" ", engine, 12, 13, 13, {}),
          piece("Hello there.", engine, 15, 17, 17.4, {})},
         2,
         "Oh turned who"},
    };
    for (const Case& c : cases) {
        ChunkedList<CaptionSegment> list;
        for (const auto& segment : c.segments) list.push_back(segment);
        // Not forced, so a fragment without a sentence end can be returned here because of the
        // pause alone.
        const auto unit = CommittedTranslationUnitPlanner::nextPendingUnit(list, false);
        ASSERT_TRUE(unit.has_value()) << c.name;
        std::vector<Uuid> expectedIDs;
        for (std::size_t index = 0; index < c.members; ++index) expectedIDs.push_back(list[index].id);
        EXPECT_EQ(unit->segmentIDs, expectedIDs) << c.name;
        // With a blank piece in between, the result goes to that blank, the last of the two
        // members, while the text is the fragment's alone.
        EXPECT_EQ(unit->resultSegmentID, list[c.members - 1].id) << c.name;
        EXPECT_EQ(unit->sourceText, c.text) << c.name;
    }
}

// Planning leaves the list as it was, so asking twice finds the same segments; the fresh
// identifier tells the two requests apart.
TEST(CommittedTranslationUnitPlannerTests, EveryCallMakesANewUnitIdentifier) {
    const ChunkedList<CaptionSegment> list = segmentsOf({{"Hello world."}});
    const auto first = CommittedTranslationUnitPlanner::nextPendingUnit(list, false);
    const auto second = CommittedTranslationUnitPlanner::nextPendingUnit(list, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->translationUnitID, second->translationUnitID);
    EXPECT_EQ(first->segmentIDs, second->segmentIDs);
    EXPECT_EQ(first->sourceText, second->sourceText);
}

}  // namespace
}  // namespace lumenvale
