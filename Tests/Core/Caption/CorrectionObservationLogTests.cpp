/*
 * These tests pin the correction log's file format and the decoding of its records. The first one
 * follows observations through the writer to the lines on disk. The others check that opening
 * fails without the target folder, and that a record survives a trip through JSON text while
 * malformed objects are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Caption/Logs/CorrectionObservationLog.hpp"
#include "Core/Caption/Logs/CorrectionObservationRecord.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Lines = std::vector<std::string>;

TEST(CorrectionObservationLogTests, WritesAllSixKeysPerObservationInCallOrder) {
    TemporaryFolder folder;
    // Old content is put there first, since the exact comparison below only holds if opening
    // discards it.
    TemporaryFolder::writeAll(folder / "correction.ndjson", "left over from an earlier run\n");
    auto writer = CorrectionObservationLog::Writer::open(folder / "correction.ndjson");
    ASSERT_NE(writer, nullptr);
    writer->append(CorrectionObservation{1712000000.5, "the cat sat", "the cat sat down", 0, 1, 3});
    writer->append(CorrectionObservation{1712000001.0, "one two", "", 2, 0, 0});
    writer->close();
    EXPECT_EQ(
        TemporaryFolder::readLines(folder / "correction.ndjson"),
        (Lines{
            R"({"t":1712000000.5,"shownText":"the cat sat","finalText":"the cat sat down","droppedWords":0,"addedWords":1,"commonWords":3})",
            R"({"t":1712000001.0,"shownText":"one two","finalText":"","droppedWords":2,"addedWords":0,"commonWords":0})",
        }));
}

TEST(CorrectionObservationLogTests, NoWriterWithoutItsFolder) {
    TemporaryFolder folder;
    // Opening does not create the missing "events" folder; it reports failure as a null writer,
    // which callers have to check.
    EXPECT_EQ(CorrectionObservationLog::Writer::open(folder / "events/correction.ndjson"), nullptr);
}

TEST(CorrectionObservationLogTests, RecordDecodingNeedsEveryKeyWithItsType) {
    const CorrectionObservation observation{2.5, "a b", "b c", 1, 1, 1};
    const CorrectionObservationRecord record(observation);
    // Dumping and reparsing sends the record through real JSON text, not just an in-memory object.
    const auto roundTrip = CorrectionObservationRecord::fromJSON(nlohmann::json::parse(record.toJSON().dump()));
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_EQ(*roundTrip, record);

    // In order: no "t", a fractional count, a null text, no "commonWords", and a count too large
    // for a 32-bit integer.
    const char* broken[] = {
        R"({"shownText":"a","finalText":"b","droppedWords":1,"addedWords":1,"commonWords":0})",
        R"({"t":1,"shownText":"a","finalText":"b","droppedWords":1.5,"addedWords":1,"commonWords":0})",
        R"({"t":1,"shownText":"a","finalText":null,"droppedWords":1,"addedWords":1,"commonWords":0})",
        R"({"t":1,"shownText":"a","finalText":"b","droppedWords":1,"addedWords":1})",
        R"({"t":1,"shownText":"a","finalText":"b","droppedWords":1,"addedWords":1,"commonWords":99999999999})",
    };
    for (const char* text : broken) {
        EXPECT_EQ(CorrectionObservationRecord::fromJSON(nlohmann::json::parse(text)), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace lumenvale
