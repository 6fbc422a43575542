/*
 * Writes recognition events as one JSON object per line, reads them back and compares both the
 * exact text on disk and the decoded result. An ASREvent becomes an ASREventRecord with a time,
 * the record becomes a line, and reading reverses this up to asEvent. The tests close the writer
 * before reading back what they appended, and those that create files do so in a TemporaryFolder
 * of their own. The rest covers records that cannot be written or converted, the sort by time, and
 * paths that must be refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Caption/Logs/ASREventLog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using WordTimings = std::vector<ASRWordTiming>;
using Lines = std::vector<std::string>;

// A record that yields no event fails the test but does not stop it, so the list comparison that
// follows still shows which events did decode.
std::vector<ASREvent> eventsOf(const std::vector<ASREventRecord>& records) {
    std::vector<ASREvent> events;
    for (const auto& record : records) {
        auto event = record.asEvent();
        EXPECT_TRUE(event.has_value()) << record.kind;
        if (event) events.push_back(*event);
    }
    return events;
}

TEST(ASREventLogTests, EveryKindOfEventRoundTripsThroughTheFile) {
    TemporaryFolder folder;
    // The values are picked for what a round trip can lose: empty text, non-ASCII text with
    // quotes, a backslash and a newline, a negative revision, and a word list that is absent,
    // empty or filled. 0.1 and 1.0 / 3.0 have no exact binary form, so exact equality holds only
    // if enough digits are written. The last word ends before it starts, so reading must not check
    // the order of word times.
    const std::vector<ASREvent> events = {
        ASREvent::partial("hello", 1, 1712000000.125),
        ASREvent::partial("", 0, 0),
        ASREvent::partial("你好，世界 \"quoted\" \\ /slash\n", -3, 0.1),
        ASREvent::final("Hello there.", 0.5, 2.25, EndpointReason::silence),
        ASREvent::final("cut", 2.25, 3.0, EndpointReason::hardLimit, WordTimings{}),
        ASREvent::final("closed", 3.0, 3.5, EndpointReason::manual, WordTimings{{"closed", 3.0, 3.4}}),
        ASREvent::final("two words", 3.5, 4.0, EndpointReason::engineFinal,
                        WordTimings{{"two", 3.5, 3.7}, {"words", 3.7, 1.0 / 3.0}}),
    };
    auto writer = ASREventLog::Writer::open(folder / "asr.ndjson");
    ASSERT_NE(writer, nullptr);
    // The times rise with the index, so the sort by time on reading leaves the events in the order
    // they were appended.
    for (size_t i = 0; i < events.size(); ++i) writer->append(100.0 + static_cast<double>(i), events[i]);
    writer->close();

    const auto result = ASREventLog::read(folder / "asr.ndjson");
    ASSERT_FALSE(result.error.has_value());
    EXPECT_EQ(eventsOf(result.records), events);
    for (size_t i = 0; i < result.records.size(); ++i) EXPECT_EQ(result.records[i].t, 100.0 + static_cast<double>(i));
}

TEST(ASREventLogTests, LinesLeaveOutAbsentKeysAndKeepAnEmptyWordList) {
    TemporaryFolder folder;
    auto writer = ASREventLog::Writer::open(folder / "asr.ndjson");
    ASSERT_NE(writer, nullptr);
    writer->append(11.0, ASREvent::partial("Hi", 2, 10.5));
    writer->append(12.0, ASREvent::final("Hi.", 10.0, 11.0, EndpointReason::engineFinal));
    // The finals differ in their word list: none leaves the key out, while an empty list is
    // written as "words":[]. Merging the two would lose the difference that ASREvent equality
    // keeps.
    writer->append(13.0, ASREvent::final("Hi.", 10.0, 11.0, EndpointReason::silence, WordTimings{}));
    writer->append(14.0, ASREvent::final("Hi.", 10.0, 11.0, EndpointReason::manual, WordTimings{{"Hi.", 10.0, 10.5}}));
    writer->close();
    // The comparison is on raw text, so it also fixes the key order and the form of whole numbers,
    // 11.0 and not 11.
    EXPECT_EQ(
        TemporaryFolder::readLines(folder / "asr.ndjson"),
        (Lines{
            R"({"t":11.0,"kind":"partial","text":"Hi","revision":2,"timestamp":10.5})",
            R"({"t":12.0,"kind":"final","text":"Hi.","start":10.0,"end":11.0,"reason":"engineFinal"})",
            R"({"t":13.0,"kind":"final","text":"Hi.","start":10.0,"end":11.0,"reason":"silence","words":[]})",
            R"({"t":14.0,"kind":"final","text":"Hi.","start":10.0,"end":11.0,"reason":"manual","words":[{"word":"Hi.","start":10.0,"end":10.5}]})",
        }));
}

TEST(ASREventLogTests, EventsWithNonFiniteTimesAreLeftOutAndLaterOnesWritten) {
    TemporaryFolder folder;
    auto writer = ASREventLog::Writer::open(folder / "asr.ndjson");
    ASSERT_NE(writer, nullptr);
    writer->append(1.0, ASREvent::partial("a", 1, 1.0));
    // JSON has no NaN or infinity. The bad value sits in a different place each time: the event's
    // timestamp, the end of a nested word, and the time of the record itself. Each must drop the
    // whole line and leave the writer usable for "e".
    writer->append(2.0, ASREvent::partial("b", 2, std::numeric_limits<double>::quiet_NaN()));
    writer->append(3.0, ASREvent::final("c", 0, 1, EndpointReason::silence, WordTimings{{"c", 0, HUGE_VAL}}));
    writer->append(std::numeric_limits<double>::infinity(), ASREvent::partial("d", 3, 4.0));
    writer->append(5.0, ASREvent::partial("e", 4, 5.0));
    writer->close();
    const auto result = ASREventLog::read(folder / "asr.ndjson");
    EXPECT_EQ(eventsOf(result.records),
              (std::vector<ASREvent>{ASREvent::partial("a", 1, 1.0), ASREvent::partial("e", 4, 5.0)}));
}

TEST(ASREventLogTests, WriterNeedsTheFolderAndEmptiesAnExistingFile) {
    TemporaryFolder folder;
    // Opening does not create missing folders; it returns null, so callers have to check the
    // pointer before appending.
    EXPECT_EQ(ASREventLog::Writer::open(folder / "no-such-folder/asr.ndjson"), nullptr);
    TemporaryFolder::writeAll(folder / "asr.ndjson", R"({"t":1,"kind":"partial","text":"old"})"
                                                     "\n");
    auto writer = ASREventLog::Writer::open(folder / "asr.ndjson");
    ASSERT_NE(writer, nullptr);
    // The old line is already gone after opening, before anything is appended.
    EXPECT_EQ(TemporaryFolder::readAll(folder / "asr.ndjson"), "");
    writer->append(ASREventRecord(1712000000.0, ASREvent::partial("new", 1, 1.0)));  // a whole record
    writer->close();
    const auto result = ASREventLog::read(folder / "asr.ndjson");
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].text, "new");
    EXPECT_EQ(result.records[0].t, 1712000000.0);  // the record's own time, not the clock's
}

TEST(ASREventLogTests, MixedFixtureReadsToTheDecodableRecordsSortedStablyByTime) {
    // LUMENVALE_FIXTURES_DIR has to be defined by the build, or this does not compile.
    const auto result = ASREventLog::read(std::filesystem::path(LUMENVALE_FIXTURES_DIR) / "asr-events-mixed.ndjson");
    ASSERT_FALSE(result.error.has_value()) << *result.error;
    std::vector<std::pair<double, std::string>> read;
    for (const auto& record : result.records) read.emplace_back(record.t, record.text);
    // Three records share the time 3.0 and three share 4.0. Their order within a group is fixed
    // only because the sort is stable; an unstable sort could swap them and fail here.
    const std::vector<std::pair<double, std::string>> expected = {
        {0.5, "first by time"}, {2.0, "Good"},    {3.0, "no time"},       {3.0, "Good morn"},
        {3.0, "unknown kind"},  {4.0, "See you"}, {4.0, "manual reason"}, {4.0, "lower-case reason"},
        {5.0, "Good morning."},
    };
    EXPECT_EQ(read, expected);

    // Absent optionals replay with their defaults; an unknown kind gives no event.
    EXPECT_EQ(result.records[0].asEvent(), ASREvent::partial("first by time", 3, 0.25));
    EXPECT_EQ(result.records[2].asEvent(), ASREvent::partial("no time", 2, 3.0));
    // The timestamp equals the record's own time of 3.0 and the revision is 0.
    EXPECT_EQ(result.records[3].asEvent(), ASREvent::partial("Good morn", 0, 3.0));
    // The record stays in the list and only its conversion gives nothing, so running these records
    // through eventsOf would fail.
    EXPECT_EQ(result.records[4].asEvent(), std::nullopt);
    // Start and end both equal the record's time of 4.0, and the reason is silence, as it also is
    // for "lower-case reason" below.
    EXPECT_EQ(result.records[5].asEvent(), ASREvent::final("See you", 4.0, 4.0, EndpointReason::silence));
    EXPECT_EQ(result.records[6].asEvent(), ASREvent::final("manual reason", 4.0, 4.0, EndpointReason::manual, WordTimings{}));
    EXPECT_EQ(result.records[7].asEvent(), ASREvent::final("lower-case reason", 4.0, 4.0, EndpointReason::silence));
    EXPECT_EQ(result.records[8].asEvent(), ASREvent::final("Good morning.", 1.0, 4.5, EndpointReason::hardLimit,
                                                           WordTimings{{"Good", 1.0, 1.4}, {"morning.", 1.5, 2.0}}));
}

TEST(ASREventLogTests, RecordsMapEveryReasonTextBothWays) {
    const struct {
        EndpointReason reason;
        const char* text;
    } rows[] = {{EndpointReason::silence, "silence"},
                {EndpointReason::hardLimit, "hardLimit"},
                {EndpointReason::manual, "manual"},
                {EndpointReason::engineFinal, "engineFinal"}};
    for (const auto& row : rows) {
        // Goes from event to record and back, so a reason text that is mapped in one direction
        // only is caught. A final must leave the partial's fields, revision and timestamp, empty.
        const ASREventRecord record(9.0, ASREvent::final("x", 1, 2, row.reason));
        EXPECT_EQ(record.reason, row.text);
        EXPECT_EQ(record.revision, std::nullopt);
        EXPECT_EQ(record.timestamp, std::nullopt);
        EXPECT_EQ(record.asEvent(), ASREvent::final("x", 1, 2, row.reason));
    }
    // The reverse case: a partial leaves the final's fields empty.
    const ASREventRecord partial(9.0, ASREvent::partial("x", 4, 8.5));
    EXPECT_EQ(partial.kind, "partial");
    EXPECT_EQ(partial.start, std::nullopt);
    EXPECT_EQ(partial.reason, std::nullopt);
    EXPECT_EQ(partial.words, std::nullopt);
}

TEST(ASREventLogTests, UnreadableFilesAreErrorsNotHangs) {
    TemporaryFolder folder;
    EXPECT_EQ(ASREventLog::read(folder / "missing.ndjson").error, "文件不存在。");
    // A folder exists but is not a readable log, so it has to give an error and not an empty
    // result.
    EXPECT_TRUE(ASREventLog::read(folder.path()).error.has_value());

    // Opening a FIFO for reading normally blocks until some process opens it for writing. Nobody
    // does here, so a plain blocking open would hang the test run.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_TRUE(ASREventLog::read(folder / "pipe").error.has_value());

    // A sparse file just past the limit costs no disk and must be refused before it is loaded.
    TemporaryFolder::writeAll(folder / "huge.ndjson", "");
    // One byte over maxReadableBytes is the smallest size that must be refused.
    ASSERT_EQ(truncate((folder / "huge.ndjson").c_str(), static_cast<off_t>(ASREventLog::maxReadableBytes + 1)), 0);
    EXPECT_EQ(ASREventLog::read(folder / "huge.ndjson").error, "文件过大（超过 256 MB），已拒绝读取。");

    TemporaryFolder::writeAll(folder / "empty.ndjson", "");
    // A file without lines is a valid log with no records, unlike a missing one.
    const auto empty = ASREventLog::read(folder / "empty.ndjson");
    EXPECT_FALSE(empty.error.has_value());
    EXPECT_TRUE(empty.records.empty());
}

}  // namespace
}  // namespace lumenvale
