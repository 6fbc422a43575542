/*
 * These tests cover the snapshot of captions taken as units, and the plain texts put together from
 * them. Each segment becomes a unit with trimmed text, counts, a hash and a translation role. The
 * text functions then join a list of units in order, skipping blank parts. Blank translations and
 * errors are treated as absent from the start, so later steps need not check for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Caption/Logs/LiveCaptionStopSnapshotLog.hpp"

namespace lumenvale {
namespace {

using Unit = LiveCaptionStopSnapshot::Unit;

// Each segment gets its own random ID, which the role test relies on to tell the result from the
// members.
CaptionSegment snapshotSegment(std::string source, std::optional<std::string> translation = std::nullopt) {
    CaptionSegment s;
    s.id = Uuid::random();
    s.sourceText = std::move(source);
    s.translatedText = std::move(translation);
    return s;
}

TEST(LiveCaptionStopSnapshotLogTests, UnitsTrimCountAndHash) {
    struct Case {
        std::string source;
        std::string text;
        int characters;
        int words;
    };
    // Only outer whitespace is trimmed; inner blanks stay and are counted, so "a  b\tc" has six
    // characters. An accented letter made of two code points counts once, and Chinese text without
    // spaces is one word.
    const std::vector<Case> cases = {
        {" \n\t ", "", 0, 0},
        {"a  b\tc", "a  b\tc", 6, 3},
        {"  你好世界。\n", "你好世界。", 5, 1},
        {"Cafe\u0301 ok", "Cafe\u0301 ok", 7, 2},
    };
    for (const auto& c : cases) {
        const Unit unit = LiveCaptionStopSnapshotLog::unit(0, snapshotSegment(c.source));
        EXPECT_EQ(unit.sourceText, c.text);
        EXPECT_EQ(unit.sourceCharacters, c.characters) << c.source;
        EXPECT_EQ(unit.sourceWords, c.words) << c.source;
    }
    const Unit blank = LiveCaptionStopSnapshotLog::unit(0, snapshotSegment("   "));
    EXPECT_EQ(blank.sourceHash, "cbf29ce484222325");

    // A translation and an error made only of whitespace are dropped, and their keys are missing
    // from the JSON instead of being null. The blank source above still has a hash.
    auto translated = snapshotSegment("Hi", std::string("  "));
    translated.translationError = " \n";
    const Unit whiteTranslation = LiveCaptionStopSnapshotLog::unit(3, translated);
    EXPECT_EQ(whiteTranslation.index, 3);
    EXPECT_FALSE(whiteTranslation.translationText);
    EXPECT_FALSE(whiteTranslation.translationHash);
    EXPECT_FALSE(whiteTranslation.translationError);
    EXPECT_EQ(whiteTranslation.translationCharacters, 0);
    const auto json = whiteTranslation.toJSON();
    EXPECT_FALSE(json.contains("translationText"));
    EXPECT_FALSE(json.contains("endedAt"));
    EXPECT_FALSE(json.contains("translationUnitID"));
}

TEST(LiveCaptionStopSnapshotLogTests, Roles) {
    const Uuid unitID = Uuid::random();
    auto result = snapshotSegment("a");
    auto member = snapshotSegment("b");
    auto orphan = snapshotSegment("c");
    // This one gets a unit ID but no result ID and is still a member. The one called orphan has
    // neither, so its role is "none".
    auto noResult = snapshotSegment("d");
    for (auto* s : {&result, &member}) {
        s->translationUnitID = unitID;
        s->translationResultSegmentID = result.id;
    }
    noResult.translationUnitID = unitID;
    EXPECT_EQ(LiveCaptionStopSnapshotLog::unit(0, result).translationRole, "result");
    EXPECT_EQ(LiveCaptionStopSnapshotLog::unit(1, member).translationRole, "member");
    EXPECT_EQ(LiveCaptionStopSnapshotLog::unit(2, orphan).translationRole, "none");
    EXPECT_EQ(LiveCaptionStopSnapshotLog::unit(3, noResult).translationRole, "member");
}

TEST(LiveCaptionStopSnapshotLogTests, TextsOverTheUnits) {
    std::vector<Unit> units;
    int index = 0;
    // The list covers both texts present, both blank, only a translation, and a source whose
    // translation is blank.
    for (const auto& [source, translation] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"One.", "Uno."}, {"  ", std::nullopt}, {"", "Sólo."}, {"Two.", " "}, {"Three.", "Tres."}}) {
        units.push_back(LiveCaptionStopSnapshotLog::unit(index++, snapshotSegment(source, translation)));
    }
    EXPECT_EQ(LiveCaptionStopSnapshotLog::sourceText(units), "One.\nTwo.\nThree.");
    EXPECT_EQ(LiveCaptionStopSnapshotLog::translationText(units), "Uno.\nSólo.\nTres.");
    // Source and translation share a block, and blocks are separated by an empty line. A unit with
    // only one text gives a one-line block, and one with neither leaves no gap.
    EXPECT_EQ(LiveCaptionStopSnapshotLog::bilingualText(units), "One.\nUno.\n\nSólo.\n\nTwo.\n\nThree.\nTres.");
    EXPECT_EQ(LiveCaptionStopSnapshotLog::bilingualText({}), "");
}

}  // namespace
}  // namespace lumenvale
