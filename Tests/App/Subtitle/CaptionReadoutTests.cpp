#include "App/Subtitle/CaptionReadout.hpp"

#include <gtest/gtest.h>

#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"

namespace lumenvale {
namespace {

using Change = CaptionReadout::Change;

// A session as the display store publishes it: partial words in the live tail, then a committed sentence, its
// translation later, the next sentence, a clear.
TEST(CaptionReadoutTests, EachCommittedSentenceAndEachTranslationIsOneChangeAndPartialWordsNone) {
    CaptionReadout readout;
    LiveCaptionDisplayFrame frame;
    EXPECT_EQ(readout.update(frame), Change::none);

    // Words still being heard are no caption to read out.
    frame.liveTailRows = {testing::captionFixtureSegment("Hello", "", CaptionSegmentState::partial)};
    frame.livePartialRow = frame.liveTailRows.front();
    EXPECT_EQ(readout.update(frame), Change::none);
    frame.liveTailRows = {testing::captionFixtureSegment("Hello there", "", CaptionSegmentState::partial)};
    EXPECT_EQ(readout.update(frame), Change::none);
    EXPECT_EQ(readout.text(), "");

    LiveCaptionDisplaySegment first = testing::captionFixtureSegment("Hello there.");
    frame.liveTailRows.clear();
    frame.livePartialRow.reset();
    frame.sourceTextTail.push_back(first);
    EXPECT_EQ(readout.update(frame), Change::sentence);
    EXPECT_EQ(readout.text(), "Hello there.");
    // The next frame with the same sentence (a new partial after it) changes nothing.
    frame.liveTailRows = {testing::captionFixtureSegment("How", "", CaptionSegmentState::partial)};
    EXPECT_EQ(readout.update(frame), Change::none);

    frame.sourceTextTail.edit(0).translatedText = "你好。";
    EXPECT_EQ(readout.update(frame), Change::translation);
    EXPECT_EQ(readout.text(), "Hello there.\n你好。");
    EXPECT_EQ(readout.update(frame), Change::none);

    frame.sourceTextTail.push_back(testing::captionFixtureSegment("How are you?", "你好吗？"));
    EXPECT_EQ(readout.update(frame), Change::sentence);
    EXPECT_EQ(readout.sentence(), "How are you?");
    EXPECT_EQ(readout.translation(), "你好吗？");

    frame.sourceTextTail.clear();
    EXPECT_EQ(readout.update(frame), Change::cleared);
    EXPECT_EQ(readout.text(), "");
    EXPECT_EQ(readout.update(frame), Change::none);
}

// A sentence of a translation unit finds its translation on the unit's merged row, which carries its id.
TEST(CaptionReadoutTests, ASentenceOfATranslationUnitTakesTheUnitsTranslation) {
    CaptionReadout readout;
    LiveCaptionDisplayFrame frame;
    LiveCaptionDisplaySegment second = testing::captionFixtureSegment("it is late.");
    frame.sourceTextTail = {testing::captionFixtureSegment("Well,"), second};
    EXPECT_EQ(readout.update(frame), Change::sentence);
    LiveCaptionDisplaySegment merged = testing::captionFixtureSegment("Well, it is late.", "好吧，天晚了。");
    merged.id = second.id;
    frame.mergedBilingualSourceTail = {merged};
    EXPECT_EQ(readout.update(frame), Change::translation);
    EXPECT_EQ(readout.text(), "it is late.\n好吧，天晚了。");
}

}  // namespace
}  // namespace lumenvale
