/*
 * Runs the replay command in-process with an argument list and checks its exit status and the text
 * it prints. The replay helper supplies the program name and captures the output, so reports and
 * error messages are read from the same string. Fixture logs cover the normal reports, while
 * temporary folders hold broken logs, links and written timelines. Timeline files are decoded
 * again and compared field by field. The last test checks the number parsing and printing that
 * freeze values and file names depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Replay/ReplayCLI.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

const std::string fixtures = LUMENVALE_FIXTURES_DIR;
// Built from the constant above, which works because globals in one translation unit are
// initialised in the order they are defined.
const std::string sessionLog = fixtures + "/replay-session.ndjson";

struct Result {
    int status;
    std::string out;
};

// Callers pass only the options. The program name is put in front because run expects a full
// argument list.
Result replay(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/lumenvale");
    std::ostringstream out;
    const int status = ReplayCLI::run(arguments, out);
    return {status, out.str()};
}

// Reduces the report to its freeze headers, cut before the unit: "-- freeze=0.6s · 🔒2" becomes "--
// freeze=0.6". If the cut mark is missing, find returns npos and the whole line is kept, so the
// comparison shows it.
std::vector<std::string> freezeLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("-- freeze=")) lines.push_back(line.substr(0, line.find("s ·")));
    }
    return lines;
}

TEST(ReplayCLITests, ReportsMatchTheGoldenFiles) {
    struct Case {
        std::vector<std::string> arguments;
        std::string golden;
    };
    // The options stand once after the log and once before it, and a log with bad lines must still
    // end with status 0. The output has to equal the golden file byte for byte.
    const Case cases[] = {
        {{"--replay", sessionLog, "--freeze", "0.6,2", "--words"}, "replay-session.expected.txt"},
        {{"--words", "--replay", fixtures + "/replay-bad-lines.ndjson"}, "replay-bad-lines.expected.txt"},
    };
    for (const auto& c : cases) {
        const auto result = replay(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, TemporaryFolder::readAll(fixtures + "/" + c.golden)) << c.golden;
    }
}

TEST(ReplayCLITests, UsageAndUnreadableOrEmptyLogsFail) {
    TemporaryFolder folder;
    // This log can be read but holds only blank lines, so it must be reported as empty and not as
    // a read failure.
    TemporaryFolder::writeAll(folder / "empty.ndjson", "\n\n");
    const std::string usage = std::string(ReplayCLI::usageLine) + "\n";
    EXPECT_EQ(replay({}).out, usage);
    EXPECT_EQ(replay({}).status, 64);
    // A --replay at the very end has no value and counts as missing, even though another option
    // was given.
    EXPECT_EQ(replay({"--freeze", "0.6", "--replay"}).out, usage);
    EXPECT_EQ(replay({"--replay"}).status, 64);

    const auto missing = replay({"--replay", (folder / "missing.ndjson").string()});
    EXPECT_EQ(missing.status, 1);
    // Only the part up to the colon is compared, because the reason after it comes from outside
    // this test and may vary between systems.
    EXPECT_EQ(missing.out.rfind("error: 读取失败 " + (folder / "missing.ndjson").string() + ": ", 0), 0u)
        << missing.out;

    const auto empty = replay({"--replay", (folder / "empty.ndjson").string()});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "error: 日志为空 " + (folder / "empty.ndjson").string() + "\n");
}

TEST(ReplayCLITests, RelativeLogPathIsShownAbsolute) {
    // The path is put behind the current folder as it was typed. The ".." stays in the message, so
    // the expected text must not be normalised either.
    const auto result = replay({"--replay", "no-such-dir/../missing.ndjson"});
    EXPECT_EQ(result.out.rfind(
                  "error: 读取失败 " + (fs::current_path() / "no-such-dir/../missing.ndjson").string() + ": ", 0),
              0u)
        << result.out;
}

// "link/.." is the folder above the link's target, as the shell and the system see it, not the folder the link
// sits in.
TEST(ReplayCLITests, PathsThroughASymbolicLinkMeanWhatTheSystemMakesOfThem) {
    TemporaryFolder folder;
    fs::create_directories(folder / "real/inner");
    fs::create_directory_symlink(folder / "real/inner", folder / "link");
    fs::copy_file(sessionLog, folder / "real/events.ndjson");
    // A decoy: collapsing "link/.." as plain text would lead to this blank log and fail as empty.
    // The system follows the link into real/inner first, so its ".." is real, where the full log
    // lies.
    TemporaryFolder::writeAll(folder / "events.ndjson", "\n");

    const auto log = (folder / "link/../events.ndjson").string();
    const auto timelines = (folder / "link/../timelines").string();
    const auto result = replay({"--replay", log, "--timeline-out", timelines});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.rfind("== replay events.ndjson · 事件 11 条", 0), 0u) << result.out;
    // The arrow line repeats the path as given, link included, although the file itself ends up
    // under real.
    EXPECT_NE(result.out.find("→ " + timelines + "/timeline-freeze0.6.json\n"), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(folder / "real/timelines/timeline-freeze0.6.json"));
    EXPECT_FALSE(fs::exists(folder / "timelines"));
}

TEST(ReplayCLITests, FreezeListKeepsTheValuesThatParse) {
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> freezes;
    };
    // Pieces that do not parse are dropped, and when none is left, or the option has no value, the
    // run falls back to 0.6. Order and duplicates are kept. The form with an equals sign is not
    // recognised, and of two --freeze options the first one counts.
    const Case cases[] = {
        {{"--freeze", "0.6,abc,,0.9"}, {"-- freeze=0.6", "-- freeze=0.9"}},
        {{"--freeze", "abc"}, {"-- freeze=0.6"}},
        {{"--freeze"}, {"-- freeze=0.6"}},
        {{"--freeze=0.9"}, {"-- freeze=0.6"}},
        {{"--freeze", "nan,inf,-inf,1e400"}, {"-- freeze=0.6"}},
        {{"--freeze", "0.6,0.6"}, {"-- freeze=0.6", "-- freeze=0.6"}},
        {{"--freeze", "1,0.75,+2"}, {"-- freeze=1.0", "-- freeze=0.75", "-- freeze=2.0"}},
        {{"--freeze", "0.5", "--freeze", "0.9"}, {"-- freeze=0.5"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--replay", sessionLog};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(freezeLines(replay(arguments).out), c.freezes) << ::testing::PrintToString(c.extra);
    }
}

TEST(ReplayCLITests, IgnoredOptionsChangeNothing) {
    const auto plain = replay({"--replay", sessionLog});
    EXPECT_EQ(replay({"--cumulative-partials", "--replay", sessionLog, "--bogus", "-x"}).out, plain.out);
    // Shows that the comparison above can fail: an option that is recognised does change the
    // output.
    EXPECT_NE(replay({"--replay", sessionLog, "--no-segment"}).out, plain.out);
}

TEST(ReplayCLITests, TimelineOutWritesOneDocumentPerFreezeInsteadOfTheTranscript) {
    TemporaryFolder folder;
    // Neither level of this folder exists yet, so the command has to create both.
    const fs::path directory = folder / "nested/timelines";
    // The start time given here lies 0.5 s before the first record. That moves everything in the
    // document by half a second: the log's span of 5.2 s becomes a duration of 5.7, and the first
    // segment is first seen at 0.5.
    const auto result =
        replay({"--replay", sessionLog, "--freeze", "0.6,0.6,1", "--timeline-out", directory.string(), "--t0",
                "1772917439.5"});
    ASSERT_EQ(result.status, 0) << result.out;
    // Both runs with 0.6 share this path, so the second one writes to the same file again.
    const std::string first = "→ " + (directory / "timeline-freeze0.6.json").string() + "\n";
    const std::string second = "→ " + (directory / "timeline-freeze1.0.json").string() + "\n";
    // In each block the segments are the locks plus the finals: 2 + 2 = 4 for 0.6 and 1 + 2 = 3
    // for 1.0. The arrow takes the place of the transcript.
    EXPECT_EQ(result.out, "== replay replay-session.ndjson · 事件 11 条 · 跨度 5.2s ==\n"
                          "\n-- freeze=0.6s · 🔒2 🏁2 · 段 4 --\n" + first +
                          "\n-- freeze=0.6s · 🔒2 🏁2 · 段 4 --\n" + first +
                          "\n-- freeze=1.0s · 🔒1 🏁2 · 段 3 --\n" + second);

    const auto document = ArenaTimelineExport::decode(TemporaryFolder::readAll(directory / "timeline-freeze1.0.json"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->schemaVersion, 1);
    // The id is "replay-", the log's name without its extension, and the freeze value. The log's
    // own name starts with "replay" too, hence the repetition.
    EXPECT_EQ(document->run.id, "replay-replay-session-freeze1.0");
    EXPECT_EQ(document->run.startedWall, 1772917439.5);
    EXPECT_NEAR(document->run.audioDurationSec, 5.7, 1e-6);
    EXPECT_EQ(document->run.audioFile, "session.wav");
    EXPECT_EQ(document->run.importMode, "replay");
    EXPECT_EQ(document->run.sampleRate, 0);
    EXPECT_EQ(document->reference.srt, std::nullopt);
    ASSERT_EQ(document->engines.size(), 1u);
    const auto& engine = document->engines[0];
    EXPECT_EQ(engine.optionID, "replay-session");
    EXPECT_EQ(engine.title, "replay-session");
    EXPECT_EQ(engine.caps, (ArenaTimelineExport::Caps{true, false, false, false, false}));
    EXPECT_EQ(engine.config, (ArenaTimelineExport::Config{true, true, true, true, 1.0, 150, false}));
    ASSERT_EQ(engine.segments.size(), 3u);
    EXPECT_EQ(engine.segments[0].text, "Good morning everyone.");
    EXPECT_EQ(engine.segments[0].freezeKind, "ours");
    EXPECT_NEAR(*engine.segments[0].firstSeenAt, 0.5, 1e-6);
}

TEST(ReplayCLITests, TimelineStartsAtTheFirstRecordWhenT0DoesNotParse) {
    TemporaryFolder folder;
    const auto result = replay({"--replay", sessionLog, "--timeline-out", folder.path().string(), "--t0", "soon"});
    ASSERT_EQ(result.status, 0);
    const auto document = ArenaTimelineExport::decode(TemporaryFolder::readAll(folder / "timeline-freeze0.6.json"));
    ASSERT_TRUE(document);
    // A start time that does not parse is no error. The first record's time is used instead, so
    // the duration equals the log's span with nothing added.
    EXPECT_EQ(document->run.startedWall, 1772917440.0);
    EXPECT_NEAR(document->run.audioDurationSec, 5.2, 1e-6);
}

TEST(ReplayCLITests, TimelineThatCannotBeWrittenIsAnErrorNotAnArrow) {
    TemporaryFolder folder;
    TemporaryFolder::writeAll(folder / "taken", "a file where the folder should be");
    const auto result = replay({"--replay", sessionLog, "--timeline-out", (folder / "taken").string()});
    EXPECT_EQ(result.status, 1);
    // An arrow tells the user that a file was written, so a failed write must not print one.
    EXPECT_EQ(result.out.find("→"), std::string::npos);
    EXPECT_NE(result.out.find("error: 写入失败 " + (folder / "taken/timeline-freeze0.6.json").string() + ": "),
              std::string::npos)
        << result.out;
}

TEST(ReplayCLITests, NumbersParseOnlyAsFiniteDecimals) {
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // The whole text has to be a number, so a blank at either end is enough to refuse it. "1e400"
    // is well formed but too large for a double. "+-1" guards against dropping a leading plus and
    // then accepting the rest.
    const Case cases[] = {
        {"0.6", 0.6},   {"-1.5", -1.5}, {"+2", 2.0},        {"1e3", 1000.0},     {".5", 0.5},
        {"abc", {}},    {"", {}},       {" 1", {}},         {"1 ", {}},          {"nan", {}},
        {"inf", {}},    {"1e400", {}},  {"0x10", {}},       {"1,5", {}},         {"+-1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplayCLI::parseNumber(c.text), c.value) << c.text;

    EXPECT_EQ(ReplayCLI::numberText(0.6), "0.6");
    // Whole numbers get ".0", which is why --freeze 1 writes timeline-freeze1.0.json.
    EXPECT_EQ(ReplayCLI::numberText(1), "1.0");
    EXPECT_EQ(ReplayCLI::numberText(0.75), "0.75");
    EXPECT_EQ(ReplayCLI::numberText(-2), "-2.0");
    // The sum is not exactly 0.3, and the text keeps enough digits to read back as the same
    // double.
    EXPECT_EQ(ReplayCLI::numberText(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace lumenvale
