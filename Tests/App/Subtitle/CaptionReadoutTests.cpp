#include "App/Subtitle/CaptionReadout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"

namespace lumenvale {
namespace {

using Spoken = std::vector<std::string>;

Spoken texts(const std::vector<CaptionUtterance>& utterances) {
    Spoken said;
    for (const CaptionUtterance& utterance : utterances) said.push_back(utterance.text);
    return said;
}

// A session as the display store publishes it: partial words in the live tail, then a committed sentence, its
// translation later, the next sentence with its translation, a clear.
TEST(CaptionReadoutTests, EachCommittedSentenceAndEachTranslationIsSpokenOnceAndPartialWordsNever) {
    CaptionReadout readout;
    LiveCaptionDisplayFrame frame;
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});

    // Words still being heard are no caption to read out.
    frame.liveTailRows = {testing::captionFixtureSegment("Hello", "", CaptionSegmentState::partial)};
    frame.livePartialRow = frame.liveTailRows.front();
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});
    frame.liveTailRows = {testing::captionFixtureSegment("Hello there", "", CaptionSegmentState::partial)};
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});

    frame.liveTailRows.clear();
    frame.livePartialRow.reset();
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Hello there."));
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"Hello there."});
    // The next frame with the same sentence (a new partial after it) says nothing.
    frame.liveTailRows = {testing::captionFixtureSegment("How", "", CaptionSegmentState::partial)};
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});

    frame.sourceTextTail.edit(0).translatedText = "Hola.";
    ++frame.translationRevision;
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"Hola."});
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});

    frame.sourceTextTail.push_back(testing::captionFixtureSegment("How are you?", "¿Cómo estás?"));
    ++frame.translationRevision;
    EXPECT_EQ(texts(readout.update(frame)), (Spoken{"How are you?", "¿Cómo estás?"}));

    frame.sourceTextTail.clear();
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Again."));
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"Again."});
}

// Sentences that come faster than their translations: each sentence as it comes, several in one frame in order,
// and each translation when it arrives, the older sentence's included.
TEST(CaptionReadoutTests, ATranslationThatComesAfterLaterSentencesIsStillSpoken) {
    CaptionReadout readout;
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("One."));
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"One."});
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Two."));
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Three."));
    EXPECT_EQ(texts(readout.update(frame)), (Spoken{"Two.", "Three."}));
    frame.sourceTextTail.edit(0).translatedText = "Uno.";
    frame.sourceTextTail.edit(1).translatedText = "Dos.";
    ++frame.translationRevision;
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Four.", "Cuatro."));
    EXPECT_EQ(texts(readout.update(frame)), (Spoken{"Uno.", "Dos.", "Four.", "Cuatro."}));
    frame.sourceTextTail.edit(2).translatedText = "Tres.";
    ++frame.translationRevision;
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"Tres."});
    EXPECT_EQ(texts(readout.update(frame)), Spoken{});
    EXPECT_EQ(CaptionReadout::transcript(frame), "One.\nUno.\nTwo.\nDos.\nThree.\nTres.\nFour.\nCuatro.");
}

// A sentence of a translation unit finds its translation on the unit's merged row, which carries its id.
TEST(CaptionReadoutTests, ASentenceOfATranslationUnitTakesTheUnitsTranslation) {
    CaptionReadout readout;
    LiveCaptionDisplayFrame frame;
    LiveCaptionDisplaySegment second = testing::captionFixtureSegment("it is late.");
    frame.sourceTextTail = {testing::captionFixtureSegment("Well,"), second};
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"it is late."});
    LiveCaptionDisplaySegment merged = testing::captionFixtureSegment("Well, it is late.", "Bueno, es tarde.");
    merged.id = second.id;
    frame.mergedBilingualSourceTail = {merged};
    ++frame.translationRevision;
    EXPECT_EQ(texts(readout.update(frame)), Spoken{"Bueno, es tarde."});
    EXPECT_EQ(CaptionReadout::transcript(frame), "Well,\nit is late.\nBueno, es tarde.");
}

// The person chooses what is read aloud: the originals, the translations or both; a translation that comes late
// is said (or not) by the same choice, and each utterance names the sentence it belongs to.
TEST(CaptionReadoutTests, OnlyTheKindsChosenAreReadAloud) {
    for (const auto& [choice, first, late] :
         {std::tuple{CaptionReadAloud::both, Spoken{"One.", "Uno."}, Spoken{"Two.", "Dos."}},
          std::tuple{CaptionReadAloud::original, Spoken{"One."}, Spoken{"Two."}},
          std::tuple{CaptionReadAloud::translation, Spoken{"Uno."}, Spoken{"Dos."}}}) {
        CaptionReadout readout;
        LiveCaptionDisplayFrame frame;
        frame.sourceTextTail.push_back(testing::captionFixtureSegment("One.", "Uno."));
        const std::vector<CaptionUtterance> said = readout.update(frame, choice);
        EXPECT_EQ(texts(said), first) << static_cast<int>(choice);
        for (const CaptionUtterance& utterance : said) EXPECT_EQ(utterance.sentence, frame.sourceTextTail[0].id);
        frame.sourceTextTail.push_back(testing::captionFixtureSegment("Two."));
        Spoken both = texts(readout.update(frame, choice));
        frame.sourceTextTail.edit(1).translatedText = "Dos.";
        ++frame.translationRevision;
        for (std::string& text : texts(readout.update(frame, choice))) both.push_back(text);
        EXPECT_EQ(both, late) << static_cast<int>(choice);
    }
}

}  // namespace
}  // namespace lumenvale
