/*
 * Checks the value semantics of a caption segment: a default one is partial and gets a fresh id, a
 * copy shares that id and so stays equal until a field changes, and a freeze kind yields the
 * marker text appended to a caption.
 */
#include "Core/Caption/CaptionSegment.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(CaptionSegmentTests, DefaultIsAnEmptyPartialWithItsOwnIdentity) {
    const CaptionSegment a;
    const CaptionSegment b;
    EXPECT_TRUE(a.sourceText.empty());
    EXPECT_EQ(a.state, CaptionSegmentState::partial);
    EXPECT_EQ(a.freezeKind, FreezeKind::none);
    EXPECT_FALSE(a.translatedText || a.endedAt || a.committedAt || a.firstSeenAt);
    EXPECT_FALSE(a.id.isNil());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);  // identities differ although every other field is equal
}

TEST(CaptionSegmentTests, EqualityComparesEveryFieldAfterIdentity) {
    CaptionSegment segment;
    segment.sourceText = "Hello there.";
    segment.state = CaptionSegmentState::final;
    CaptionSegment copy = segment;
    EXPECT_EQ(copy, segment);
    copy.translatedText = "";
    EXPECT_NE(copy, segment);  // empty translation is not an absent one
    // Resetting from the original undoes the previous change, so the next inequality can come from
    // one field alone.
    copy = segment;
    copy.committedAt = 1.0;
    EXPECT_NE(copy, segment);
    copy = segment;
    copy.revisionCount = 1;
    EXPECT_NE(copy, segment);
}

TEST(CaptionSegmentTests, MarkerSuffixesOfFreezeKinds) {
    CaptionSegment segment;
    segment.sourceText = "Done.";
    segment.freezeKind = FreezeKind::engine;
    // The suffix carries its own leading space and is empty for none, so callers can append it
    // without a condition.
    EXPECT_EQ(segment.sourceText + std::string(markerSuffix(segment.freezeKind)), "Done. \U0001F3C1");
    EXPECT_EQ(markerSuffix(FreezeKind::none), "");
    EXPECT_EQ(markerSuffix(FreezeKind::soft), " \u25CC");
    EXPECT_EQ(markerSuffix(FreezeKind::ours), " \U0001F512");
}

}  // namespace
}  // namespace lumenvale
