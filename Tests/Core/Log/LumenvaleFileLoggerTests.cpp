#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Seconds since 1970 of a local wall-clock moment.
double localMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    // The C structure counts years from 1900 and months from 0, so March 2026 is stored as 126 and
    // 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving time applies on that date, so
    // the result fits whatever time zone the tests run in.
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts));
}

// Backdates a file so that pruning by age can be tested without waiting. Fractions of a second are
// cut off.
void setModified(const fs::path& file, double wallSeconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(wallSeconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Reads the time back with its nanoseconds, so that even a rewrite shortly after would be noticed.
double modified(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
}

class LumenvaleFileLoggerTests : public ::testing::Test {
protected:
    fs::path logs() const { return folder.path() / "Logs"; }
    // Follows the clock: once a test moves the time to another day, this names another file.
    fs::path dayFile() const { return logs() / ("runtime-" + LumenvaleFileLogger::dayStamp(clock.wallNow()) + ".jsonl"); }

    std::vector<nlohmann::json> writtenLines() {
        // The wait must come before the read, or lines still on their way to the file would be
        // missed.
        logger.waitUntilWritten();
        std::vector<nlohmann::json> lines;
        for (const auto& line : TemporaryFolder::readLines(dayFile())) {
            auto parsed = Json::parse(line);
            // A broken line fails the test but is left out of the result, so the callers' counts
            // cover valid lines.
            EXPECT_TRUE(parsed.has_value()) << line;
            if (parsed) lines.push_back(*parsed);
        }
        return lines;
    }

    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& entry : log.backend().entries()) texts.push_back(entry.message);
        return texts;
    }

    // The order of these members matters. The logger refers to the clock and, through its
    // callback, to the folder; being declared last, it is destroyed first, while both still exist.
    ScopedRecordingLog log;
    TemporaryFolder folder;
    // The quarter second shows which outputs keep fractions: "t" does, the ISO text does not.
    VirtualClock clock{localMoment(2026, 3, 7, 21, 4, 5) + 0.25};
    LumenvaleFileLogger logger{clock, [this] { return folder.path(); }};
};

TEST_F(LumenvaleFileLoggerTests, LevelDecidesWhichEventsAreWritten) {
    struct Case {
        DiagnosticsLevel level;
        bool important;
        bool written;
    };
    // Off writes nothing, not even important events. Core and standard write important ones, and
    // verbose and trace write routine ones as well. Tests that pass true for the last argument
    // therefore get their line at every level except off.
    const Case cases[] = {
        {DiagnosticsLevel::off, true, false},      {DiagnosticsLevel::core, false, false},
        {DiagnosticsLevel::core, true, true},      {DiagnosticsLevel::standard, false, false},
        {DiagnosticsLevel::verbose, false, true},  {DiagnosticsLevel::trace, false, true},
    };
    for (const auto& c : cases) {
        // A fresh folder, logger and recording per case keep the lines of one case from counting
        // in the next.
        TemporaryFolder base;
        LumenvaleFileLogger local(clock, [&] { return base.path(); });
        ScopedRecordingLog scoped;
        LumenvaleLog::setLevel(c.level);
        local.event("listen.start", {}, c.important);
        local.waitUntilWritten();
        const auto file = base.path() / "Logs" / ("runtime-" + LumenvaleFileLogger::dayStamp(clock.wallNow()) + ".jsonl");
        SCOPED_TRACE(std::string(storageName(c.level)) + (c.important ? " important" : " routine"));
        EXPECT_EQ(fs::exists(file), c.written);
        // The unified log follows the same rule as the file: one summary when the line is written,
        // none otherwise.
        EXPECT_EQ(scoped.backend().entries().size(), c.written ? 1u : 0u);
    }
}

TEST_F(LumenvaleFileLoggerTests, LineCarriesTheCallAndItsSortedEscapedFields) {
    // The event call must stay on the line directly below, because the expected call site is
    // computed from here. Inserting anything between the two breaks the test.
    const int line = __LINE__ + 1;
    logger.event("history.refine.schedule", {{"path", "/tmp/a b.wav"}, {"attempt", 2}, {"ok", true}}, true);
    logger.waitUntilWritten();

    const auto raw = TemporaryFolder::readAll(dayFile());
    // The keys are in alphabetical order with the event's fields mixed in, and slashes are
    // escaped. The source shows the top folder and the file name without the folders between them.
    const std::string expected = "{\"attempt\":2,\"event\":\"history.refine.schedule\",\"iso\":\"" +
                                 LumenvaleFileLogger::isoText(clock.wallNow()) + "\",\"mainThread\":true,"
                                 "\"ok\":true,\"path\":\"\\/tmp\\/a b.wav\",\"pid\":" + std::to_string(getpid()) +
                                 ",\"source\":\"Tests\\/LumenvaleFileLoggerTests.cpp:" + std::to_string(line) +
                                 "\",\"t\":";
    // The text is compared up to the last key, "t". Its number is parsed and compared below, which
    // avoids depending on how the digits are printed.
    ASSERT_EQ(raw.substr(0, expected.size()), expected);
    const auto parsed = Json::parse(raw.substr(0, raw.size() - 1));
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ((*parsed)["t"].get<double>(), clock.wallNow());
    EXPECT_EQ(raw.back(), '\n');
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 1);

    // The summary lists the fields in the same sorted order, but as plain text without escaping.
    EXPECT_EQ(messages(), std::vector<std::string>{"Lumenvale event history.refine.schedule attempt=2 ok=true "
                                                   "path=/tmp/a b.wav"});
    EXPECT_EQ(log.backend().entries().front().category, "app");
    EXPECT_EQ(log.backend().entries().front().type, LogMessageType::notice);
}

TEST_F(LumenvaleFileLoggerTests, FieldNamedLikeALineKeyReplacesItButNotTheSummaryName) {
    // In the file, a field replaces the built-in key of the same name. The summary keeps the name
    // from the call and shows the field beside it.
    logger.event("real.name", {{"event", "other.name"}, {"pid", "x"}}, true);
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "other.name");
    EXPECT_EQ(lines[0]["pid"], "x");
    EXPECT_EQ(messages(), std::vector<std::string>{"Lumenvale event real.name event=other.name pid=x"});

    logger.event("no.fields", {}, true);
    EXPECT_EQ(messages().back(), "Lumenvale event no.fields");

    // An event's own "source" stays; the call site it displaced is kept beside it.
    const int line = __LINE__ + 1;
    logger.event("listen.start.task", {{"source", "systemAudio"}}, true);
    const auto withSource = writtenLines();
    // The file now holds three lines, so the newest has index 2.
    ASSERT_EQ(withSource.size(), 3u);
    EXPECT_EQ(withSource[2]["source"], "systemAudio");
    EXPECT_EQ(withSource[2]["callSite"], "Tests/LumenvaleFileLoggerTests.cpp:" + std::to_string(line));
    // The first event replaced "event" and "pid" but not "source", so it has no need for the extra
    // key.
    EXPECT_FALSE(withSource[0].contains("callSite"));
}

TEST_F(LumenvaleFileLoggerTests, FieldValuesAreMadeJsonSafe) {
    const Uuid id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    const std::optional<int> absent;
    const std::optional<int> present = 4;
    // JSON has no form for NaN or infinity, so they are expected as text. The largest 64-bit value
    // must come back exactly, which a detour through double would not allow. An absent optional
    // becomes the text "nil" and a present one its plain value.
    logger.event("values",
                 {{"nan", std::nan("")},
                  {"inf", std::numeric_limits<double>::infinity()},
                  {"negativeInf", -std::numeric_limits<double>::infinity()},
                  {"single", 1.5f},
                  {"int32", std::int32_t{7}},
                  {"uint64", std::numeric_limits<std::uint64_t>::max()},
                  {"id", id},
                  {"url", fs::path("/a/b.m4a")},
                  {"absent", orNil(absent)},
                  {"present", orNil(present)},
                  {"nested", {{"id", id}, {"ratio", std::nan("")}, {"list", {1.0, std::nan("")}}}}},
                 true);
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_EQ(line["nan"], "nan");
    EXPECT_EQ(line["inf"], "inf");
    EXPECT_EQ(line["negativeInf"], "-inf");
    EXPECT_EQ(line["single"], 1.5);
    EXPECT_TRUE(line["int32"].is_number_integer());
    EXPECT_EQ(line["int32"], 7);
    EXPECT_EQ(line["uint64"], std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(line["id"], "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(line["url"], "/a/b.m4a");
    EXPECT_EQ(line["absent"], "nil");
    EXPECT_EQ(line["present"], 4);
    // The same conversions must reach into nested maps and the lists inside them.
    EXPECT_EQ(line["nested"], (nlohmann::json{{"id", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
                                              {"ratio", "nan"},
                                              {"list", {1.0, "nan"}}}));
    // The blanks on both sides make sure that this is the whole field and not the tail of a longer
    // name.
    EXPECT_NE(messages().front().find(" nan=nan "), std::string::npos) << messages().front();
}

TEST_F(LumenvaleFileLoggerTests, EventBelongsToTheLocalDayOfTheCall) {
    // The two events lie 0.2 seconds apart on either side of local midnight. There is no wait
    // between them, so the first may still be pending when the clock moves; its file must be
    // chosen by the time of the call.
    clock.setWallNow(localMoment(2026, 3, 7, 23, 59, 59) + 0.9);
    logger.event("late", {}, true);
    clock.setWallNow(localMoment(2026, 3, 8, 0, 0, 0) + 0.1);
    logger.event("early", {}, true);
    logger.waitUntilWritten();

    const auto late = TemporaryFolder::readLines(logs() / "runtime-2026-03-07.jsonl");
    const auto early = TemporaryFolder::readLines(logs() / "runtime-2026-03-08.jsonl");
    ASSERT_EQ(late.size(), 1u);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_NE(late[0].find("\"late\""), std::string::npos);
    EXPECT_NE(early[0].find("\"early\""), std::string::npos);
}

TEST_F(LumenvaleFileLoggerTests, IsoTextIsUtcWithWholeSeconds) {
    // The fraction .999 is cut off, not rounded up to the next second.
    EXPECT_EQ(LumenvaleFileLogger::isoText(1772917445.999), "2026-03-07T21:04:05Z");
    EXPECT_EQ(LumenvaleFileLogger::isoText(0), "1970-01-01T00:00:00Z");
}

TEST_F(LumenvaleFileLoggerTests, LinesAppendInCallOrderAndSurviveTheFileBeingRemoved) {
    logger.event("one", {}, true);
    logger.event("two", {}, true);
    logger.waitUntilWritten();
    // Removing the folder between two events shows that the logger recovers: the next event
    // creates folder and file anew, and the one after it appends to them.
    fs::remove_all(logs());
    logger.event("three", {}, true);
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "three");

    logger.event("four", {}, true);
    const auto again = writtenLines();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]["event"], "four");
}

TEST_F(LumenvaleFileLoggerTests, DirectoryThatCannotBeCreatedIsReportedOnTheUnifiedLog) {
    // A regular file takes the folder's name, so the folder cannot be created.
    TemporaryFolder::writeAll(folder.path() / "Logs", "a file where the folder should be");
    logger.event("lost", {}, true);
    logger.waitUntilWritten();
    const auto entries = log.backend().entries();
    // The first entry is the event's own summary, which still appears; the second reports the
    // failed write.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].type, LogMessageType::error);
    EXPECT_EQ(entries[1].message.rfind("Lumenvale file logger failed: ", 0), 0u) << entries[1].message;
}

// What may lie at the day's file or the Logs folder: nothing is written through it, the writer never blocks on it,
// and the failure is reported once.
TEST_F(LumenvaleFileLoggerTests, HostileEntriesAtTheLogPathAreRefusedWithoutBlocking) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dayFile, const fs::path& outside)> plant;
    };
    const Case cases[] = {
        {"link to an outside file",
         [](const fs::path& day, const fs::path& outside) {
             // The known content lets the check below detect a single byte written through the
             // link.
             TemporaryFolder::writeAll(outside / "victim.txt", "kept\n");
             fs::create_symlink(outside / "victim.txt", day);
         }},
        {"hard link to an outside file",
         [](const fs::path& day, const fs::path& outside) {
             // A hard link looks like a regular file, so a check for symbolic links would not
             // catch it.
             TemporaryFolder::writeAll(outside / "victim.txt", "kept\n");
             fs::create_hard_link(outside / "victim.txt", day);
         }},
        {"dangling link", [](const fs::path& day, const fs::path& outside) {
             // The target does not exist. An open that creates files and follows links would make
             // it outside the log folder.
             fs::create_symlink(outside / "created-through-the-link.txt", day);
         }},
        {"FIFO without a reader", [](const fs::path& day, const fs::path&) {
             // Opening a FIFO for writing normally blocks until a reader appears, and there is
             // none here.
             ASSERT_EQ(::mkfifo(day.c_str(), 0600), 0);
         }},
        {"folder", [](const fs::path& day, const fs::path&) { fs::create_directory(day); }},
        {"Logs linked to an outside folder", [](const fs::path& day, const fs::path& outside) {
             // The empty Logs folder has to go first so that the link can take its name.
             fs::remove(day.parent_path());
             fs::create_directory_symlink(outside, day.parent_path());
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScopedRecordingLog caseLog;
        TemporaryFolder base;
        TemporaryFolder outside;
        LumenvaleFileLogger caseLogger{clock, [&] { return base.path(); }};
        // Both loggers share the fixture's clock, so the file name of the fixture is also the one
        // this logger will use.
        const fs::path day = base.path() / "Logs" / dayFile().filename();
        fs::create_directories(day.parent_path());
        entry.plant(day, outside.path());

        // Two events are refused, but a single failure report is expected below. The field stands
        // for content that must not turn up in the outside folder.
        caseLogger.event("refused", {{"secret", "transcript text"}}, true);
        caseLogger.event("again", {}, true);
        // The wait has a limit, so a blocked writer ends in a failed test.
        const bool written = caseLogger.waitUntilWritten(std::chrono::seconds(20));
        // A writer stuck in open() on the FIFO is let go, so that a failure here ends instead of hanging.
        if (!written && fs::is_fifo(day)) ::close(::open(day.c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_TRUE(written);

        EXPECT_FALSE(fs::exists(outside.path() / "created-through-the-link.txt"));
        // With the linked Logs folder, a log file created outside would also be found here,
        // because its content would differ from "kept".
        for (const auto& file : fs::recursive_directory_iterator(outside.path())) {
            if (file.is_regular_file()) {
                EXPECT_EQ(TemporaryFolder::readAll(file.path()), "kept\n") << file.path();
            }
        }
        int failures = 0;
        for (const auto& line : caseLog.backend().entries()) {
            if (line.message.starts_with("Lumenvale file logger failed: ")) ++failures;
        }
        EXPECT_EQ(failures, 1);
    }
}

TEST_F(LumenvaleFileLoggerTests, AWriteThatWorksAgainIsReportedAgainWhenItNextFails) {
    fs::create_directories(logs());
    // The sequence is refuse, write, refuse. The FIFO causes the first failure.
    ASSERT_EQ(::mkfifo(dayFile().c_str(), 0600), 0);
    logger.event("refused", {}, true);
    ASSERT_TRUE(logger.waitUntilWritten(std::chrono::seconds(20)));
    fs::remove(dayFile());
    // This success ends the first series of failures, so the next one counts as new and gets its
    // own report.
    logger.event("written", {}, true);
    ASSERT_EQ(writtenLines().size(), 1u);
    fs::remove(dayFile());
    // A folder in place of the file causes the second failure.
    fs::create_directory(dayFile());
    logger.event("refused again", {}, true);
    ASSERT_TRUE(logger.waitUntilWritten(std::chrono::seconds(20)));
    const auto texts = messages();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.starts_with("Lumenvale file logger failed: "); }),
              2);
}

TEST_F(LumenvaleFileLoggerTests, BootstrapPrunesOldRuntimeFilesThenRecordsItself) {
    fs::create_directories(logs());
    const double now = clock.wallNow();
    // The names contradict the ages on purpose: the file named 2020 was changed 13 days ago and
    // stays, while the one named for yesterday was changed 15 days ago and goes. Age is thus taken
    // from the modification time.
    const auto recent = logs() / "runtime-2020-01-01.jsonl";
    const auto old = logs() / "runtime-2026-03-06.jsonl";
    const auto otherName = logs() / "notes.jsonl";
    const auto otherExtension = logs() / "runtime-old.txt";
    for (const auto& file : {recent, old, otherName, otherExtension}) TemporaryFolder::writeAll(file, "{}\n");
    setModified(recent, now - 13 * 86'400.0);
    // A day has 86,400 seconds. The tests place the limit between 13 and 15 days without fixing
    // the exact point.
    setModified(old, now - 15 * 86'400.0);
    setModified(otherName, now - 15 * 86'400.0);
    setModified(otherExtension, now - 15 * 86'400.0);

    LumenvaleLog::setLevel(DiagnosticsLevel::standard);
    logger.bootstrap();
    const auto lines = writtenLines();

    EXPECT_TRUE(fs::exists(recent));
    EXPECT_FALSE(fs::exists(old));
    // Pruning needs both the "runtime-" prefix and the .jsonl extension; these two old files lack
    // one of them each.
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(otherExtension));

    // At the standard level routine events are not written, so the bootstrap event must count as
    // important.
    ASSERT_EQ(lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_EQ(line["event"], "app.bootstrap");
    EXPECT_EQ(line["diagnosticsLevel"], "standard");
    EXPECT_EQ(line["buildConfiguration"], "release");
    EXPECT_EQ(line["internalToolsEnabled"], false);
    EXPECT_EQ(line["baseDirectory"], folder.path().string());
    EXPECT_TRUE(line["version"].is_string());
    EXPECT_FALSE(line["version"].get<std::string>().empty());
    // Here the memory size is a whole number, unlike the fractional value in the host snapshot.
    EXPECT_TRUE(line["physicalMemoryGB"].is_number_unsigned());
    EXPECT_GE(line["activeProcessorCount"].get<int>(), 1);
    EXPECT_EQ(line["runtime"],
              (nlohmann::json{{"recognition", {{"engine", "Apple SpeechAnalyzer"}, {"provider", "Apple Speech"}}}}));
    EXPECT_EQ(line["app"]["distribution"], "apple-only");
    EXPECT_TRUE(line["host"]["physicalMemoryBytes"].is_number_integer());
    EXPECT_EQ(line["os"], line["host"]["osVersion"]);
}

TEST_F(LumenvaleFileLoggerTests, BootstrapAtOffOnlyPrunes) {
    fs::create_directories(logs());
    const auto old = logs() / "runtime-2026-01-01.jsonl";
    TemporaryFolder::writeAll(old, "{}\n");
    // Pruning does not depend on the level: at off the old file still goes, while neither the
    // day's file nor a unified log entry appears.
    setModified(old, clock.wallNow() - 15 * 86'400.0);
    LumenvaleLog::setLevel(DiagnosticsLevel::off);
    logger.bootstrap();
    logger.waitUntilWritten();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(dayFile()));
    EXPECT_TRUE(log.backend().entries().empty());
}

TEST_F(LumenvaleFileLoggerTests, PruningAMissingFolderDoesNothing) {
    // Deleting entries must not create the folder as a side effect. The bootstrap after it finds
    // nothing to prune and still writes its line.
    logger.deleteEntries({}, {"recording.m4a"});
    EXPECT_FALSE(fs::exists(logs()));
    logger.bootstrap();
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
}

TEST_F(LumenvaleFileLoggerTests, DeleteEntriesPurgesMatchingLinesInEveryJsonlFile) {
    fs::create_directories(logs());
    const Uuid id = *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    const auto mixed = logs() / "runtime-2026-03-01.jsonl";
    const auto allMatch = logs() / "runtime-2026-03-02.jsonl";
    const auto untouched = logs() / "runtime-2026-03-03.jsonl";
    const auto otherName = logs() / "notes.jsonl";
    const auto otherExtension = logs() / "notes.txt";
    // Covers several cases in one file: an ID in lower case, a file name in mixed case, a blank
    // line, and a last line without a newline. The two matching lines go, the blank line stays,
    // and the last line gains its newline.
    TemporaryFolder::writeAll(mixed, "{\"a\":\"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\"}\n{\"b\":1}\n\n"
                                     "{\"path\":\"\\/x\\/Rec-ONE.M4A\"}\n{\"c\":2}");
    // Its sole line matches, so the file is expected to vanish instead of staying behind empty.
    TemporaryFolder::writeAll(allMatch, "{\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\"}\n");
    TemporaryFolder::writeAll(untouched, "{\"d\":3}\n");
    TemporaryFolder::writeAll(otherName, "{\"file\":\"rec-one.m4a\"}\n{\"e\":4}\n");
    TemporaryFolder::writeAll(otherExtension, "rec-one.m4a\n");
    // The old time serves as a marker: if the file were rewritten with the same content, its time
    // would change.
    setModified(untouched, 1'600'000'000.0);

    // The results are read right after this call without a wait, so the purge must be complete
    // when it returns.
    logger.deleteEntries({id}, {"rec-one.m4a", "/x/rec-one.m4a", "abc"});

    EXPECT_EQ(TemporaryFolder::readAll(mixed), "{\"b\":1}\n\n{\"c\":2}\n");
    EXPECT_FALSE(fs::exists(allMatch));
    EXPECT_EQ(TemporaryFolder::readAll(untouched), "{\"d\":3}\n");
    EXPECT_EQ(modified(untouched), 1'600'000'000.0);
    // Purging covers .jsonl files whatever their prefix, unlike pruning, which left a file of this
    // name alone.
    EXPECT_EQ(TemporaryFolder::readAll(otherName), "{\"e\":4}\n");
    EXPECT_EQ(TemporaryFolder::readAll(otherExtension), "rec-one.m4a\n");
}

TEST_F(LumenvaleFileLoggerTests, EscapedSlashesKeepPathNeedlesFromMatching) {
    fs::create_directories(logs());
    const auto file = logs() / "runtime-2026-03-01.jsonl";
    TemporaryFolder::writeAll(file, "{\"path\":\"\\/x\\/y.wav\"}\n");
    // Matching works on the raw line, where each slash follows a backslash, so a path with slashes
    // is not found. A bare file name does match, as the test before shows.
    logger.deleteEntries({}, {"/x/y.wav"});
    EXPECT_EQ(TemporaryFolder::readAll(file), "{\"path\":\"\\/x\\/y.wav\"}\n");
}

TEST_F(LumenvaleFileLoggerTests, ShortTextsAloneTouchNothing) {
    fs::create_directories(logs());
    const auto file = logs() / "runtime-2026-03-01.jsonl";
    TemporaryFolder::writeAll(file, "{\"x\":\"abc\"}\n{\"x\":\"ABCD\"}\n");
    // Texts of two or three characters are ignored, since they would hit unrelated lines: "abc"
    // occurs in both. From four characters on, matching works and ignores case.
    logger.deleteEntries({}, {"abc", "ab"});
    EXPECT_EQ(TemporaryFolder::readAll(file), "{\"x\":\"abc\"}\n{\"x\":\"ABCD\"}\n");
    logger.deleteEntries({}, {"aBcD"});
    EXPECT_EQ(TemporaryFolder::readAll(file), "{\"x\":\"abc\"}\n");
}

TEST_F(LumenvaleFileLoggerTests, DeleteEntriesWaitsForEarlierEvents) {
    LumenvaleLog::setLevel(DiagnosticsLevel::verbose);
    // No importance is passed, so these routine events need the verbose level set above. Odd
    // numbers give "take-1", which makes 25 of the 50 lines.
    for (int i = 0; i < 50; ++i) logger.event("audioRecorder.write", {{"file", "take-" + std::to_string(i % 2)}});
    // There is no wait before this call. If it ran ahead of pending writes, some "take-1" lines
    // would reach the file after the purge.
    logger.deleteEntries({}, {"take-1"});
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 25u);
    for (const auto& line : lines) EXPECT_EQ(line["file"], "take-0");
}

TEST_F(LumenvaleFileLoggerTests, DeleteAllLogsRemovesTheFolderAndTheNextEventRecreatesIt) {
    logger.event("one", {}, true);
    logger.waitUntilWritten();
    // A file the logger did not write is removed along with the folder.
    TemporaryFolder::writeAll(logs() / "other.txt", "x");
    logger.deleteAllLogs();
    EXPECT_FALSE(fs::exists(logs()));
    // A second call finds no folder and must be harmless.
    logger.deleteAllLogs();
    logger.event("two", {}, true);
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "two");
}

TEST_F(LumenvaleFileLoggerTests, EventsFromOtherThreadsAreMarkedSo) {
    // The mark describes the thread that called the logger, and the join makes sure that the call
    // has returned before the file is read.
    std::thread worker([&] { logger.event("worker", {}, true); });
    worker.join();
    const auto lines = writtenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["mainThread"], false);
}

}  // namespace
}  // namespace lumenvale
