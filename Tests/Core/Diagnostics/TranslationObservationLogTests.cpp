/*
 * Pins the JSON form of translation records: which keys appear, in what order, and with which
 * values. Shared builders make a committed observation, the table's cases change single fields,
 * and the record's toJSON result is checked for key order first and values second. The last test
 * sends two observations through the real writer to check that a bad one is dropped and slashes
 * are escaped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Diagnostics/TranslationObservationLog.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using TranslationPhase = TranslationObservation::Phase;
using Scope = TranslationObservation::Scope;

// The IDs are parsed from lower case, while the expected output is upper case. The distinct
// leading letters make a mix-up of unit, segment and result IDs visible.
const Uuid unitID = *Uuid::parse("0a000000-0000-4000-8000-000000000001");
const Uuid firstID = *Uuid::parse("0b000000-0000-4000-8000-000000000002");
const Uuid secondID = *Uuid::parse("0c000000-0000-4000-8000-000000000003");
const Uuid resultID = *Uuid::parse("0d000000-0000-4000-8000-00000000000a");

// Attempt count and automatic retry are left unset on purpose: the expected lines contain 1 and
// false, which therefore come from defaults.
TranslationAttemptDiagnostics startDiagnostics() {
    TranslationAttemptDiagnostics diagnostics;
    diagnostics.backend = "苹果";
    diagnostics.sourceLanguage = "en";
    diagnostics.sourceCharacters = 11;
    diagnostics.sessionGeneration = 4;
    return diagnostics;
}

// Builds a committed observation with the attempt diagnostics already applied. Fields that a test
// sets on the returned value afterwards are not overwritten by them.
TranslationObservation committed(TranslationPhase phase) {
    TranslationObservation o;
    o.phase = phase;
    o.scope = Scope::committed;
    o.t = 100.5;
    o.translationUnitID = unitID;
    o.segmentID = resultID;
    // The result segment is also in the list, so the expected segment count is 3.
    o.segmentIDs = {firstID, secondID, resultID};
    o.resultSegmentID = resultID;
    o.sourceText = "Hello there";
    o.targetLanguage = "es";
    applyAttemptDiagnostics(o, startDiagnostics());
    return o;
}

// The ordered JSON type keeps insertion order, so this returns the keys as they will be written. A
// sorted JSON type here would hide a change in the order.
std::vector<std::string> keys(const nlohmann::ordered_json& line) {
    std::vector<std::string> names;
    for (const auto& item : line.items()) names.push_back(item.key());
    return names;
}

TEST(TranslationObservationLogTests, RecordTable) {
    // No attempt diagnostics are applied here, so the line must lack backend, language and attempt
    // keys.
    TranslationObservation ghost;
    ghost.phase = TranslationPhase::start;
    ghost.scope = Scope::ghost;
    ghost.t = 50;
    ghost.segmentID = firstID;
    ghost.sourceText = "live tail";
    ghost.targetLanguage = "es";

    auto noCommitTime = committed(TranslationPhase::start);
    auto committedLate = committed(TranslationPhase::start);
    // A delay of zero is a value and must be written; the key disappears just when the field is
    // unset, as in the case before.
    committedLate.queueDelaySeconds = 0.0;

    // Source and target are both English here, so the text is unchanged and the translate call
    // took no time, although the whole attempt lasted 0.25 seconds.
    auto passThrough = committed(TranslationPhase::success);
    passThrough.targetLanguage = "en";
    passThrough.translatedText = "Hello there";
    passThrough.translatedCharacters = 11;
    passThrough.durationSeconds = 0.25;
    passThrough.preflightStatus = "passThrough";
    passThrough.translateCallSeconds = 0.0;
    passThrough.applySeconds = 0.01;

    auto failure = committed(TranslationPhase::failure);
    failure.error = "翻译失败";
    failure.durationSeconds = 1.5;
    failure.failureCategory = "internalError";
    failure.failureCode = 7;
    failure.recoveryAction = "surfaceWarning";

    struct Case {
        const char* name;
        TranslationObservation observation;
        std::vector<std::string> keys;
        std::function<void(const nlohmann::ordered_json&)> check;
    };
    const std::vector<std::string> committedStartKeys = {
        "t", "phase", "scope", "translationUnitID", "segmentID", "segmentIDs", "resultSegmentID", "segmentCount",
        "sourceText", "targetLanguage", "backend", "sourceLanguage", "sourceCharacters", "attemptCount",
        "automaticRetry", "sessionGeneration"};
    std::vector<std::string> lateKeys = committedStartKeys;
    // Index 10 is the place right after "targetLanguage" (index 9) and before "backend". If a key
    // is added earlier in the list, this number has to move with it.
    lateKeys.insert(lateKeys.begin() + 10, "queueDelaySeconds");
    const std::vector<Case> cases = {
        {"ghost start", ghost,
         {"t", "phase", "scope", "segmentID", "segmentIDs", "segmentCount", "sourceText", "targetLanguage"},
         [](const auto& line) {
             // The segment list is written even when it is empty, and its count is 0 although a
             // single segment ID is set.
             EXPECT_EQ(line["segmentIDs"], nlohmann::ordered_json::array());
             EXPECT_EQ(line["segmentCount"], 0);
             EXPECT_EQ(line["scope"], "ghost");
         }},
        {"committed start without commit time", noCommitTime, committedStartKeys,
         [](const auto& line) {
             // Three plain strings in braces build a JSON array. The order must be that of the
             // observation's segment list.
             EXPECT_EQ(line["segmentIDs"], (nlohmann::ordered_json{"0B000000-0000-4000-8000-000000000002",
                                                                  "0C000000-0000-4000-8000-000000000003",
                                                                  "0D000000-0000-4000-8000-00000000000A"}));
             EXPECT_EQ(line["segmentCount"], 3);
             EXPECT_EQ(line["translationUnitID"], "0A000000-0000-4000-8000-000000000001");
             EXPECT_EQ(line["attemptCount"], 1);
             EXPECT_EQ(line["automaticRetry"], false);
         }},
        {"committed after the start", committedLate, lateKeys,
         [](const auto& line) { EXPECT_EQ(line["queueDelaySeconds"], 0.0); }},
        {"pass-through success", passThrough,
         {"t", "phase", "scope", "translationUnitID", "segmentID", "segmentIDs", "resultSegmentID", "segmentCount",
          "sourceText", "targetLanguage", "translatedText", "durationSeconds", "backend", "sourceLanguage",
          "sourceCharacters", "translatedCharacters", "translateCallSeconds", "applySeconds", "preflightStatus",
          "attemptCount", "automaticRetry", "sessionGeneration"},
         [](const auto& line) {
             EXPECT_EQ(line["translatedText"], line["sourceText"]);
             EXPECT_EQ(line["translateCallSeconds"], 0.0);
             EXPECT_EQ(line["preflightStatus"], "passThrough");
         }},
        {"failure", failure,
         {"t", "phase", "scope", "translationUnitID", "segmentID", "segmentIDs", "resultSegmentID", "segmentCount",
          "sourceText", "targetLanguage", "error", "durationSeconds", "backend", "sourceLanguage", "sourceCharacters",
          "attemptCount", "automaticRetry", "failureCategory", "failureCode", "sessionGeneration", "recoveryAction"},
         [](const auto& line) { EXPECT_EQ(line["phase"], "failure"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = TranslationObservationRecord(c.observation).toJSON();
        // Comparing the vectors checks presence, absence and order of the keys in one step.
        EXPECT_EQ(keys(line), c.keys);
        c.check(line);
    }
}

TEST(TranslationObservationLogTests, TheWriterDropsANonFiniteRecordAndWritesTheNext) {
    TemporaryFolder folder;
    auto writer = TranslationObservationLog::Writer::open(folder / "translation.ndjson");
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->queueLabel(), "Lumenvale.TranslationObservationLog.Writer");
    auto broken = committed(TranslationPhase::success);
    // The infinite or NaN rule applies to the whole record: one such number drops the line instead
    // of just its key.
    broken.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    auto next = committed(TranslationPhase::success);
    next.sourceText = "a/b";
    next.translatedText = "é";  // "e" and a combining acute accent
    // Counts characters as a reader sees them, not bytes: the accented letter takes more than one
    // byte in UTF-8 but counts as 1.
    next.translatedCharacters = static_cast<int>(UnicodeText::characterCount(*next.translatedText));
    writer->append(broken);
    writer->append(next);
    writer->close();
    // The raw text is searched because parsing would turn the escaped slash back into a plain one.
    const std::string text = TemporaryFolder::readAll(folder / "translation.ndjson");
    EXPECT_NE(text.find(R"("sourceText":"a\/b")"), std::string::npos) << text;
    const auto lines = TemporaryFolder::readLines(folder / "translation.ndjson");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(text.back(), '\n');
    const auto parsed = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(parsed["translatedCharacters"], 1);
    // This duration was set on the broken record alone, so its absence shows that the surviving
    // line is the second one.
    EXPECT_FALSE(parsed.contains("durationSeconds"));
}

}  // namespace
}  // namespace lumenvale
