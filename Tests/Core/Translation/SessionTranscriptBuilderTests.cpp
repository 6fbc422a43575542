/*
 * Checks the plain-text transcripts built from caption segments, both for a whole session and for
 * the segments of one unit. The session forms take committed, leading and soft segments in that
 * order, then the partial still being spoken. The visible list leaves out cleared segments, while
 * the session texts have no such filter. Both guard against showing the partial twice, but by
 * different rules.
 */
#include "Core/Translation/SessionTranscriptBuilder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

namespace STB = SessionTranscriptBuilder;

// Without a second argument the translation is unset, which differs from an empty one; the texts
// print no translation line in either case.
CaptionSegment segment(std::string source, std::optional<std::string> translation = std::nullopt) {
    CaptionSegment made;
    made.sourceText = std::move(source);
    made.translatedText = std::move(translation);
    return made;
}

std::vector<std::string> sourcesOf(const std::vector<CaptionSegment>& segments) {
    std::vector<std::string> sources;
    for (const CaptionSegment& s : segments) sources.push_back(s.sourceText);
    return sources;
}

TEST(SessionTranscriptBuilderTests, EmptyInputsGiveNothing) {
    const CaptionSegment partial;
    EXPECT_TRUE(STB::visibleSourceSegments({}, {}, {}, partial, {}).empty());
    EXPECT_EQ(STB::sourceText({}, {}, {}, partial), "");
    EXPECT_EQ(STB::bilingualText({}, {}, {}, partial), "");
    EXPECT_EQ(STB::sourceText(std::vector<CaptionSegment>{}), "");
    EXPECT_EQ(STB::translationText({}), "");
    EXPECT_EQ(STB::bilingualText(std::vector<CaptionSegment>{}), "");
}

TEST(SessionTranscriptBuilderTests, VisibleSegmentsSkipClearedOnesAndARepeatedPartial) {
    const ChunkedList<CaptionSegment> committed{segment("one"), segment("two")};
    const std::vector<CaptionSegment> leading{segment("lead")};
    std::vector<CaptionSegment> soft{segment(" soft ")};
    CaptionSegment partial = segment("part");

    // Clearing the first committed segment removes it from the view. The segments come back
    // unchanged, so " soft " keeps its spaces here, while the texts further down are trimmed.
    EXPECT_EQ(sourcesOf(STB::visibleSourceSegments(committed, leading, soft, partial, {committed[0].id})),
              (std::vector<std::string>{"two", "lead", " soft ", "part"}));
    // The partial is the last listed segment still in progress: shown once.
    partial.id = soft.back().id;
    // Two committed, one leading and one soft make four; the partial shares the soft one's
    // identifier and is not added.
    EXPECT_EQ(STB::visibleSourceSegments(committed, leading, soft, partial, {}).size(), 4u);
    partial.id = committed.back().id;
    // With no leading or soft segments, the last committed one is what the partial is compared
    // with.
    EXPECT_EQ(STB::visibleSourceSegments(committed, {}, {}, partial, {}).size(), 2u);
    // Blank or cleared partials are not shown.
    EXPECT_EQ(STB::visibleSourceSegments(committed, {}, {}, segment(" \n"), {}).size(), 2u);
    const CaptionSegment clearedPartial = segment("gone");
    EXPECT_EQ(STB::visibleSourceSegments(committed, {}, {}, clearedPartial, {clearedPartial.id}).size(), 2u);
}

TEST(SessionTranscriptBuilderTests, SessionTextsKeepClearedSegmentsAndCompareThePartialWithTheLastCommitted) {
    const ChunkedList<CaptionSegment> committed{segment(" one ", " 一 "), segment("two", "")};
    const std::vector<CaptionSegment> soft{segment("soft")};
    CaptionSegment partial = segment("part");
    EXPECT_EQ(STB::sourceText(committed, {segment("lead")}, soft, partial), "one\ntwo\nlead\nsoft\npart");
    // Each segment forms a block, source above translation, with an empty line between blocks. The
    // empty translation of "two" leaves no line of its own.
    EXPECT_EQ(STB::bilingualText(committed, {segment("lead")}, soft, partial), "one\n一\n\ntwo\n\nlead\n\nsoft\n\npart");
    // Compared with the last committed segment only, unlike the visible list.
    partial.id = soft.back().id;
    // The partial has the soft segment's identifier here and is printed all the same; it drops out
    // two lines on, once it matches the last committed segment.
    EXPECT_EQ(STB::sourceText(committed, {}, soft, partial), "one\ntwo\nsoft\npart");
    partial.id = committed.back().id;
    EXPECT_EQ(STB::sourceText(committed, {}, soft, partial), "one\ntwo\nsoft");
    EXPECT_EQ(STB::bilingualText(committed, {}, soft, partial), "one\n一\n\ntwo\n\nsoft");
}

// A blank translation does not count as one. Without a real translation the bilingual text is
// empty instead of repeating the source, whereas the source text is still complete.
TEST(SessionTranscriptBuilderTests, BilingualTextIsEmptyWhenNothingWasTranslated) {
    const ChunkedList<CaptionSegment> committed{segment("one"), segment("two", " \n")};
    EXPECT_EQ(STB::sourceText(committed, {}, {}, segment("part")), "one\ntwo\npart");
    EXPECT_EQ(STB::bilingualText(committed, {segment("lead")}, {}, segment("part")), "");
}

TEST(SessionTranscriptBuilderTests, SegmentTextsOfATranslatedUnit) {
    // A unit of three segments whose translation sits on the last; blank segments leave no trace.
    const std::vector<CaptionSegment> segments{segment("a", ""), segment(" b ", ""), segment("c ", " 丙 "),
                                               segment("  ", " "), segment("d")};
    EXPECT_EQ(STB::sourceText(segments), "a\nb\nc\nd");
    EXPECT_EQ(STB::translationText(segments), "丙");
    // Once one segment has a translation, the untranslated ones are listed too, as blocks holding
    // the source alone.
    EXPECT_EQ(STB::bilingualText(segments), "a\n\nb\n\nc\n丙\n\nd");
}

}  // namespace
}  // namespace lumenvale
