/*
 * These tests cover how caption segments become display unit records and how a frame of those
 * records becomes one NDJSON line. A segment passes through unit(), which trims its texts and
 * derives counts, hashes, previews and a translation role. tailUnits() does this for the end of a
 * longer list. Units are then placed in an observation, which the writer encodes. The last test
 * ties the two encoders together, so a change to the line's keys or number format must be made in
 * both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cmath>
#include <limits>

#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

CaptionSegment sourceSegment(std::string source) {
    CaptionSegment segment;
    segment.sourceText = std::move(source);
    return segment;
}

// The empty text hashes to the 64-bit FNV-1a offset basis, as no byte has been mixed in. The last
// check compares a three-byte character with its first two bytes, so the hash must cover every
// byte and must not depend on the input being valid UTF-8.
TEST(DisplayUnitObservationLogTests, HashIsFnv1aOverUtf8Bytes) {
    EXPECT_EQ(DisplayUnitObservationLog::fnv1a64Hex(""), "cbf29ce484222325");
    EXPECT_EQ(DisplayUnitObservationLog::fnv1a64Hex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(DisplayUnitObservationLog::fnv1a64Hex("中").size(), 16u);
    EXPECT_NE(DisplayUnitObservationLog::fnv1a64Hex("中"), DisplayUnitObservationLog::fnv1a64Hex("\xe4\xb8"));
}

// The limit is inclusive: 180 characters come back unchanged, while 181 give the first 180 plus an
// ellipsis, so a cut preview is 181 characters long.
TEST(DisplayUnitObservationLogTests, PreviewCutsAfter180Characters) {
    const std::string exact = repeated("字", 180);
    const std::string longer = repeated("字", 181);
    EXPECT_EQ(DisplayUnitObservationLog::preview(exact), exact);
    EXPECT_EQ(DisplayUnitObservationLog::preview(longer), exact + "\u2026");
    // A family emoji is one character of several code points.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // Each family is five code points and 18 bytes, so counting either of those instead of whole
    // characters would cut far too early or split an emoji.
    EXPECT_EQ(DisplayUnitObservationLog::preview(repeated(family, 181)), repeated(family, 180) + "\u2026");

    // The surrounding blanks are trimmed before anything is derived. The count and the hash then
    // cover all 181 characters, not the shortened preview, so two long texts with the same preview
    // can still be told apart.
    const auto unit = DisplayUnitObservationLog::unit(0, sourceSegment("  " + longer + " \n"));
    EXPECT_EQ(unit.sourceCharacters, 181);
    EXPECT_EQ(unit.sourcePreview, exact + "\u2026");
    EXPECT_EQ(unit.sourceHash, DisplayUnitObservationLog::fnv1a64Hex(longer));
}

TEST(DisplayUnitObservationLogTests, UnitTextsAndTranslationFacts) {
    // A blank source still gets a hash, that of the empty text, whereas a blank translation counts
    // as no translation and leaves its hash unset. An empty error string likewise counts as no
    // error.
    auto blank = sourceSegment("   ");
    blank.translatedText = "  ";
    blank.translationError = "";
    const auto empty = DisplayUnitObservationLog::unit(2, blank);
    EXPECT_EQ(empty.index, 2);
    EXPECT_EQ(empty.sourceCharacters, 0);
    EXPECT_EQ(empty.sourceWords, 0);
    EXPECT_EQ(empty.sourceHash, "cbf29ce484222325");
    EXPECT_EQ(empty.sourcePreview, "");
    EXPECT_FALSE(empty.hasTranslation);
    EXPECT_EQ(empty.translationCharacters, 0);
    EXPECT_FALSE(empty.translationHash);
    EXPECT_FALSE(empty.hasTranslationError);

    auto translated = sourceSegment("Hello  big\tworld.");
    translated.translatedText = " 你好，世界。 ";
    translated.translationError = "x";
    translated.state = CaptionSegmentState::final;
    translated.freezeKind = FreezeKind::engine;
    const auto unit = DisplayUnitObservationLog::unit(0, translated);
    // Words are separated by runs of whitespace, so the double space and the tab add no empty
    // words.
    EXPECT_EQ(unit.sourceWords, 3);
    EXPECT_EQ(unit.state, "final");
    EXPECT_EQ(unit.freezeKind, "engine");
    EXPECT_TRUE(unit.hasTranslation);
    // The six characters include both punctuation marks but not the outer spaces.
    EXPECT_EQ(unit.translationCharacters, 6);
    EXPECT_EQ(unit.translationPreview, "你好，世界。");
    EXPECT_TRUE(unit.hasTranslationError);
}

// The unit ID is decisive: without one the role is "none", even if the segment names itself as the
// result. With one, the segment whose own ID is the result ID is the "result". Any other is a
// "member", including one whose result ID is not set yet.
TEST(DisplayUnitObservationLogTests, TranslationRoles) {
    const Uuid unitID = Uuid::random();
    auto none = sourceSegment("a");
    none.translationResultSegmentID = none.id;
    auto result = sourceSegment("b");
    result.translationUnitID = unitID;
    result.translationResultSegmentID = result.id;
    auto member = sourceSegment("c");
    member.translationUnitID = unitID;
    member.translationResultSegmentID = result.id;
    auto orphan = sourceSegment("d");
    orphan.translationUnitID = unitID;
    EXPECT_EQ(DisplayUnitObservationLog::translationRole(none), "none");
    EXPECT_EQ(DisplayUnitObservationLog::translationRole(result), "result");
    EXPECT_EQ(DisplayUnitObservationLog::translationRole(member), "member");
    EXPECT_EQ(DisplayUnitObservationLog::translationRole(orphan), "member");
}

// Indexes refer to the whole tail, not to the sample: 12 segments with a limit of 8 start at 12 -
// 8 = 4 and end at 11. A tail shorter than the limit is returned whole, starting at 0.
TEST(DisplayUnitObservationLogTests, TheTailSampleKeepsTheLastEightWithTheirTailIndexes) {
    std::vector<CaptionSegment> tail;
    for (int i = 0; i < 12; ++i) tail.push_back(sourceSegment("s" + std::to_string(i)));
    const auto units = DisplayUnitObservationLog::tailUnits(tail, 8);
    ASSERT_EQ(units.size(), 8u);
    EXPECT_EQ(units.front().index, 4);
    EXPECT_EQ(units.back().index, 11);
    EXPECT_EQ(units.back().sourcePreview, "s11");
    tail.resize(3);
    const auto few = DisplayUnitObservationLog::tailUnits(tail, 8);
    ASSERT_EQ(few.size(), 3u);
    EXPECT_EQ(few.front().index, 0);
}

TEST(DisplayUnitObservationLogTests, AFrameLineHasOptionalKeysOnlyWhenSet) {
    TemporaryFolder folder;
    // Neither "run" nor "events" exists yet, so this writer has to create its parent folders,
    // unlike the correction log's.
    auto writer = DisplayUnitObservationLog::Writer::open(folder / "run/events/display_units.ndjson");
    ASSERT_NE(writer, nullptr);
    auto bare = sourceSegment("One/two");
    bare.id = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    bare.startedAt = 1.23456;
    // The copy keeps the ID and start time, so the two units differ only in the two optional times
    // and in their index.
    auto timed = bare;
    timed.committedAt = 1700000000.5;
    timed.endedAt = 2.0;
    DisplayUnitObservation frame;
    frame.t = 1700000000.12345;
    frame.reason = "asr.partial";
    frame.sampledUnitLimit = 8;
    frame.units = {DisplayUnitObservationLog::unit(0, bare), DisplayUnitObservationLog::unit(1, timed)};
    writer->append(frame);
    // The file is read back only after the writer has been closed.
    writer->close();

    const auto lines = TemporaryFolder::readLines(folder / "run/events/display_units.ndjson");
    ASSERT_EQ(lines.size(), 1u);
    const auto line = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(line["event"], "frame.publish");
    // Times are rounded to thousandths of a second, here from .12345 to .123; below, 1.23456
    // becomes 1.235.
    EXPECT_DOUBLE_EQ(line["t"].get<double>(), 1700000000.123);
    // This looks at the raw line because parsing would turn the escaped slash back into a plain
    // one and hide the difference.
    EXPECT_NE(lines[0].find(R"("sourcePreview":"One\/two")"), std::string::npos);
    const auto& first = line["units"][0];
    // The 15 keys are those written for a unit without optional values. The second unit has 17, as
    // committedAt and endedAt are added. Unset values are left out altogether, not written as
    // null.
    EXPECT_EQ(first.size(), 15u);
    EXPECT_FALSE(first.contains("committedAt"));
    EXPECT_FALSE(first.contains("translationHash"));
    EXPECT_EQ(first["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_DOUBLE_EQ(first["startedAt"].get<double>(), 1.235);
    const auto& second = line["units"][1];
    EXPECT_EQ(second.size(), 17u);
    EXPECT_DOUBLE_EQ(second["committedAt"].get<double>(), 1700000000.5);
    EXPECT_EQ(second["index"], 1);
}

// The writer encodes straight from the record; its bytes must be the sorted encoding of line().
TEST(DisplayUnitObservationLogTests, TheDirectEncodingIsTheSortedEncodingOfTheLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    auto plain = sourceSegment("Plain words.");
    plain.startedAt = 3;
    // This text mixes slashes, quotes, a backslash, a tab, a control character and bytes that are
    // not valid UTF-8, so every kind of string escaping or repair has to match in both encoders.
    auto full = sourceSegment("  Path a/b \"quoted\" back\\slash\ttab\x01 \xff\xfe bad  ");
    full.translatedText = " 路径/翻译 ";
    full.translationUnitID = Uuid::random();
    full.translationResultSegmentID = full.id;
    full.translationUnitIndex = 2;
    full.translationUnitCount = 5;
    full.translationError = "timeout";
    full.state = CaptionSegmentState::final;
    full.freezeKind = FreezeKind::soft;
    full.revision = -4;
    // The times of this unit are awkward to format: a negative half thousandth, a value just below
    // the next whole second, a very large one and a very small one.
    full.startedAt = -0.0005;
    full.endedAt = 1e21;
    full.committedAt = 1700000000.9996;
    full.firstSeenAt = 1e-7;
    auto unrepresentable = sourceSegment(repeated("长", 200));
    // JSON has no form for NaN or infinity, so both encoders must agree on what they do with them.
    unrepresentable.startedAt = nan;
    unrepresentable.endedAt = infinity;
    unrepresentable.committedAt = -infinity;

    // A default frame checks the encoding when nothing has been filled in and there are no units.
    DisplayUnitObservation empty;
    DisplayUnitObservation busy;
    busy.t = 1700000000.0505;
    busy.reason = "asr/final";
    busy.sessionPhase = "listening";
    busy.configuredLayoutMode = "bilingualCompare";
    busy.effectiveLayoutMode = "sourceOnly";
    busy.publishedFrameIndex = 123456789012.0;
    busy.updateRequestIndex = nan;
    busy.sourceTailCount = 9;
    busy.translationTailCount = -1;
    busy.committedCount = 2147483647;
    busy.currentPartialRevision = 7;
    busy.sampledUnitLimit = 8;
    busy.units = {DisplayUnitObservationLog::unit(0, plain), DisplayUnitObservationLog::unit(1, full),
                  DisplayUnitObservationLog::unit(2, unrepresentable)};
    // Only the frame's own time differs from the busy frame, which puts a non-finite number at the
    // top level too.
    DisplayUnitObservation notANumber = busy;
    notANumber.t = infinity;

    for (const auto* frame : {&empty, &busy, &notANumber}) {
        const auto expected =
            Json::encodeCompactSorted(DisplayUnitObservationLog::line(*frame), {.escapeSlashes = true});
        ASSERT_TRUE(expected);
        // The prefix shows that the encoder appends to the buffer and leaves what is already there
        // untouched.
        std::string encoded = "kept|";
        DisplayUnitObservationLog::appendEncodedLine(encoded, *frame);
        EXPECT_EQ(encoded, "kept|" + *expected);
    }
}

}  // namespace
}  // namespace lumenvale
