/*
 * Checks DiagnosticsNDJSONWriter, which writes one JSON object per line from a queue of its own.
 * Records enter through append, appendDeferred or appendFields, are encoded and then written in
 * the order of the calls; close, or dropping the writer, finishes the queued work first. The tests
 * read the file back, mostly after close. Two of them lower the process's file size limit to make
 * writes fail, and have to restore it together with the signal handling.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <future>
#include <limits>
#include <string>
#include <vector>

#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using KeyOrder = DiagnosticsNDJSONWriter::KeyOrder;
using Lines = std::vector<std::string>;

// "n" comes before "a" and the value holds a slash, so that key order and slash escaping both show
// in the written line.
nlohmann::ordered_json numbered(int n) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["n"] = n;
    object["a"] = "x/y";
    return object;
}

TEST(DiagnosticsNDJSONWriterTests, OpeningNeedsTheFolderAndEmptiesAnExistingFile) {
    TemporaryFolder folder;
    EXPECT_EQ(DiagnosticsNDJSONWriter::open(folder / "missing/events.ndjson", "Test.Writer", KeyOrder::insertion),
              nullptr);
    // A folder cannot be opened as a log file, so this gives null just like the missing folder
    // above.
    EXPECT_EQ(DiagnosticsNDJSONWriter::open(folder.path(), "Test.Writer", KeyOrder::insertion), nullptr);

    TemporaryFolder::writeAll(folder / "events.ndjson", "old line\nanother\n");
    auto writer = DiagnosticsNDJSONWriter::open(folder / "events.ndjson", "Test.Writer", KeyOrder::insertion);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->queueLabel(), "Test.Writer");
    // The old content goes at opening, before any record is appended.
    EXPECT_EQ(TemporaryFolder::readAll(folder / "events.ndjson"), "");
    writer->close();
    EXPECT_EQ(TemporaryFolder::readAll(folder / "events.ndjson"), "");
}

TEST(DiagnosticsNDJSONWriterTests, CloseAfterTenThousandAppendsLeavesEveryLineInOrder) {
    TemporaryFolder folder;
    auto writer = DiagnosticsNDJSONWriter::open(folder / "events.ndjson", "Test.Writer", KeyOrder::insertion);
    ASSERT_NE(writer, nullptr);
    for (int n = 0; n < 10000; ++n) {
        if (n % 2) {
            writer->append(numbered(n));
        } else {
            // The closure captures n by value because it may run on the queue after the loop has
            // moved on. Mixing both kinds of append shows that they share one order.
            writer->appendDeferred([n]() -> std::optional<nlohmann::ordered_json> { return numbered(n); });
        }
    }
    writer->close();
    const Lines lines = TemporaryFolder::readLines(folder / "events.ndjson");
    ASSERT_EQ(lines.size(), 10000u);
    // With insertion order "n" stays in front of "a", and the slash is written as it is by
    // default.
    for (int n = 0; n < 10000; ++n) ASSERT_EQ(lines[n], "{\"n\":" + std::to_string(n) + ",\"a\":\"x/y\"}");
    EXPECT_EQ(TemporaryFolder::readAll(folder / "events.ndjson").back(), '\n');
}

TEST(DiagnosticsNDJSONWriterTests, KeyOrderAndSlashFormFollowTheLog) {
    TemporaryFolder folder;
    auto sorted = DiagnosticsNDJSONWriter::open(folder / "sorted.ndjson", "Test.Sorted", KeyOrder::sorted,
                                                JsonOptions{.escapeSlashes = true});
    ASSERT_NE(sorted, nullptr);
    sorted->append(numbered(1));
    sorted->close();
    // Sorting puts "a" before "n", and the option turns the slash into \/, which is the same
    // string to a JSON reader.
    EXPECT_EQ(TemporaryFolder::readLines(folder / "sorted.ndjson"), (Lines{R"({"a":"x\/y","n":1})"}));
}

TEST(DiagnosticsNDJSONWriterTests, RecordsThatDoNotEncodeAreDroppedAndLaterOnesWritten) {
    TemporaryFolder folder;
    auto writer = DiagnosticsNDJSONWriter::open(folder / "events.ndjson", "Test.Writer", KeyOrder::insertion);
    ASSERT_NE(writer, nullptr);
    writer->append(numbered(1));
    // JSON has no form for NaN or infinity, so the whole record is dropped, also when the value
    // sits in a nested object.
    writer->append(nlohmann::ordered_json{{"t", std::numeric_limits<double>::quiet_NaN()}});
    writer->append(nlohmann::ordered_json{{"nested", {{"t", std::numeric_limits<double>::infinity()}}}});
    // A deferred record may decide when it runs that there is nothing to write.
    writer->appendDeferred([]() -> std::optional<nlohmann::ordered_json> { return std::nullopt; });
    writer->append(numbered(2));
    writer->close();
    EXPECT_EQ(TemporaryFolder::readLines(folder / "events.ndjson"),
              (Lines{R"({"n":1,"a":"x/y"})", R"({"n":2,"a":"x/y"})"}));
}

TEST(DiagnosticsNDJSONWriterTests, AppendsAfterCloseWriteNothingAndDroppingWithoutCloseWritesAll) {
    TemporaryFolder folder;
    {
        auto writer = DiagnosticsNDJSONWriter::open(folder / "closed.ndjson", "Test.Writer", KeyOrder::insertion);
        ASSERT_NE(writer, nullptr);
        writer->append(numbered(1));
        writer->close();
        // The record is ignored without an error, and the second close has no further effect.
        writer->append(numbered(2));
        writer->close();
    }
    EXPECT_EQ(TemporaryFolder::readLines(folder / "closed.ndjson"), (Lines{R"({"n":1,"a":"x/y"})"}));

    {
        auto writer = DiagnosticsNDJSONWriter::open(folder / "dropped.ndjson", "Test.Writer", KeyOrder::insertion);
        ASSERT_NE(writer, nullptr);
        // The writer leaves its scope without close, and all 500 lines still have to reach the
        // file.
        for (int n = 0; n < 500; ++n) writer->append(numbered(n));
    }
    EXPECT_EQ(TemporaryFolder::readLines(folder / "dropped.ndjson").size(), 500u);
}

// A file size limit makes the kernel accept part of a line and then refuse the rest, as a full disk does.
TEST(DiagnosticsNDJSONWriterTests, ALineCutShortByAFullDiskIsTakenBackSoLaterLinesStayWhole) {
    TemporaryFolder folder;
    auto writer = DiagnosticsNDJSONWriter::open(folder / "events.ndjson", "Test.Writer", KeyOrder::insertion);
    ASSERT_NE(writer, nullptr);
    const std::string line = R"({"n":1,"a":"x/y"})";  // 17 bytes and a line feed

    struct sigaction ignore {
    }, previousAction{};
    // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails with
    // EFBIG instead, which the writer can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // That is 41 bytes: two lines of 18 end at byte 36, and the third gets 5 bytes in before it is
    // refused. Only the soft limit is lowered, so the process may raise it again.
    limited.rlim_cur = 2 * 18 + 5;  // room for two lines and five bytes of the third
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    for (int n = 0; n < 3; ++n) writer->append(numbered(1));
    // Runs on the queue after the three lines.
    std::promise<void> written;
    writer->appendDeferred([&]() -> std::optional<nlohmann::ordered_json> {
        // Works as a barrier: once this closure runs, the three lines before it have been tried.
        // It returns no record, so it adds nothing to the file.
        written.set_value();
        return std::nullopt;
    });
    // Reading without this wait would race with the queue. The wait also keeps the promise alive
    // until the closure has used it.
    written.get_future().wait();
    EXPECT_EQ(TemporaryFolder::readAll(folder / "events.ndjson"), line + "\n" + line + "\n");

    // The limit and the signal handling belong to the whole process, so they are put back before
    // the writer goes on and before other tests run.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &previousAction, nullptr), 0);
    writer->append(numbered(1));
    writer->close();
    // Two lines from before and the one appended after the limit was lifted; the line that failed
    // is not tried again.
    EXPECT_EQ(TemporaryFolder::readLines(folder / "events.ndjson"), (Lines{line, line, line}));
}

}  // namespace
}  // namespace lumenvale

namespace lumenvale {
namespace {

using Value = DiagnosticsFieldValue;

struct SanitiserCase {
    const char* name;
    Value value;
    const char* expected;  // the JSON of {"v": value}
};

TEST(DiagnosticsNDJSONWriterTests, SanitiserTable) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const Uuid id = *Uuid::parse("0a1b2c3d-0000-4000-8000-00000000abcd");
    // Fractions are rounded to three places with halves away from zero: 0.0625 is exact in binary,
    // so it is a true half and becomes 0.063. Dates are not rounded. A non-finite number loses its
    // key in a map and its element in a loose list, while a map that becomes empty inside a list
    // stays as {} so that the others keep their index.
    const std::vector<SanitiserCase> cases = {
        {"text", Value("a/b"), R"({"v":"a/b"})"},
        {"boolean", Value(true), R"({"v":true})"},
        {"integer", Value(-7), R"({"v":-7})"},
        {"unsigned", Value(std::uint32_t{4000000000u}), R"({"v":4000000000})"},
        {"rounded down", Value(0.12345), R"({"v":0.123})"},
        {"half away from zero", Value(0.0625), R"({"v":0.063})"},
        {"negative half away from zero", Value(-0.0625), R"({"v":-0.063})"},
        {"float widened then rounded", Value(0.0625f), R"({"v":0.063})"},
        {"nan dropped", Value(nan), R"({})"},
        {"infinity dropped", Value(-inf), R"({})"},
        {"uuid", Value(id), R"({"v":"0A1B2C3D-0000-4000-8000-00000000ABCD"})"},
        {"path", Value(std::filesystem::path("/tmp/run")), R"({"v":"/tmp/run"})"},
        {"date unrounded", Value(Value::Date{1700000000.123456}), R"({"v":1700000000.123456})"},
        {"nested map", Value(DiagnosticsFieldMap{{"x", 1.23456}, {"gone", nan}}), R"({"v":{"x":1.235}})"},
        {"maps keep their place", Value(Value::MapList{{{"gone", nan}}, {{"x", 2}}}), R"({"v":[{},{"x":2}]})"},
        {"loose list loses non-finite elements", Value(Value::List{1.0004, inf, "a"}), R"({"v":[1.0,"a"]})"},
        {"anything else described", Value(Value::Description{"microphone(deviceID: 3)"}),
         R"j({"v":"microphone(deviceID: 3)"})j"},
    };
    for (const auto& c : cases) {
        const auto sanitized = DiagnosticsNDJSONWriter::sanitized({{"v", c.value}});
        EXPECT_EQ(sanitized.dump(), c.expected) << c.name;
    }
}

// Unlike open, which gives null for a missing folder, openFieldLog creates run/events on the way.
TEST(DiagnosticsNDJSONWriterTests, AFieldLogCreatesItsFoldersSortsKeysAndEscapesSlashes) {
    TemporaryFolder folder;
    auto writer = DiagnosticsNDJSONWriter::openFieldLog(folder / "run/events/units.ndjson", "Test.FieldLog");
    ASSERT_NE(writer, nullptr);
    writer->appendFields({{"b", 1}, {"a", "x"}});
    // Only the NaN field is dropped, so the record is still written, as {}. With append the whole
    // record would be missing.
    writer->appendFields({{"only", std::numeric_limits<double>::quiet_NaN()}});
    writer->appendFields({{"path", std::filesystem::path("/a/b")}});
    writer->close();
    EXPECT_EQ(TemporaryFolder::readAll(folder / "run/events/units.ndjson"),
              "{\"a\":\"x\",\"b\":1}\n{}\n{\"path\":\"\\/a\\/b\"}\n");
}

// The first failed line of a file is reported once; the writer goes on trying.
TEST(DiagnosticsNDJSONWriterTests, TheFirstFailedWriteIsReportedOnce) {
    TemporaryFolder folder;
    auto writer = DiagnosticsNDJSONWriter::open(folder / "events.ndjson", "Test.Writer", KeyOrder::insertion);
    ASSERT_NE(writer, nullptr);
    std::vector<std::error_code> failures;
    // Called with the path of the log and the system's error. The list it fills is read only after
    // close, when the queued work is done.
    writer->setWriteFailureHandler([&](const std::filesystem::path& path, std::error_code error) {
        EXPECT_EQ(path, folder / "events.ndjson");
        failures.push_back(error);
    });

    struct sigaction ignore {
    }, previousAction{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // The first line fills the 18 bytes exactly, so the other three of the four appends fail.
    limited.rlim_cur = 18;  // one line
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (int n = 0; n < 4; ++n) writer->append(numbered(1));
    std::promise<void> written;
    writer->appendDeferred([&]() -> std::optional<nlohmann::ordered_json> {
        written.set_value();
        return std::nullopt;
    });
    written.get_future().wait();
    // Restored before close and before the checks, so that a failed check cannot leave the limit
    // in force for later tests.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &previousAction, nullptr), 0);
    writer->close();

    // Three writes failed but one report arrives, carrying EFBIG, the error for a write beyond the
    // file size limit.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], std::error_code(EFBIG, std::generic_category()));
    EXPECT_EQ(TemporaryFolder::readLines(folder / "events.ndjson").size(), 1u);
}

}  // namespace
}  // namespace lumenvale
