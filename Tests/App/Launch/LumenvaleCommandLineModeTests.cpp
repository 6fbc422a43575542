/*
 * Checks which command lines are answered in the terminal and which go on to the interactive app.
 * run() takes the arguments with the program name first, writes its answer to the stream it is
 * given, and returns an exit status, or nullopt when the app should launch. Several rules can fit
 * one command line, so their order is part of what is tested, with replay ahead of both the tools
 * policy and help.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Launch/LumenvaleCommandLineMode.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Replay/ReplayCLI.hpp"

namespace lumenvale {
namespace {

TEST(LumenvaleCommandLineModeTests, FirstApplicableRuleWins) {
    const std::string policy =
        "buildConfiguration=release\ndefaultEnabled=false\nisEnabled=false\ndefaultShowOnLaunch=false\n"
        "showOnLaunch=false\n";
    const std::string retired =
        "Lumenvale: --coordinator-selftest was retired when the self-tests moved into the unit-test suites; run "
        "scripts/test in the source tree instead.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> status;
        std::string out;
    };
    // The single-dash arguments here pass through to the launch with no output, while an unknown
    // double-dash flag is refused with 64. For --foo --bar the message names --foo, the first one.
    // A retired flag wins even after an unknown one, so --foo --coordinator-selftest gives the
    // retirement text.
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"-foo", "-NSDocumentRevisionsDebugMode", "YES"}, std::nullopt, ""},
        {{"--internal-tools-policy", "--anything"}, 0, policy},
        {{"--foo", "--coordinator-selftest"}, 64, retired},
        {{"--segmenter-selftest"}, 64,
         "Lumenvale: --segmenter-selftest was retired when the self-tests moved into the unit-test suites; run "
         "scripts/test in the source tree instead.\n"},
        {{"--foo", "--bar"}, 64,
         "Lumenvale: unknown command-line flag --foo.\nRefusing to launch the GUI from a CLI-looking invocation; start "
         "lumenvale without arguments for the interactive app.\n"},
        {{"--replay"}, 64,
         "usage: Lumenvale --replay <events.ndjson> [--freeze 0.6[,0.9,...]] [--self-segments] "
         "[--cumulative-partials] [--no-segment] [--no-clause]\n"},
    };
    for (const auto& c : cases) {
        // The program name fills the first place, as in argv, so that the case's own arguments
        // start at index 1.
        std::vector<std::string> arguments = {"/usr/bin/lumenvale"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::ostringstream out;
        EXPECT_EQ(LumenvaleCommandLineMode::run(arguments, out), c.status) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(out.str(), c.out);
    }
}

TEST(LumenvaleCommandLineModeTests, ReplayComesBeforeThePolicyAndHelpAndReportsItsOwnStatus) {
    std::ostringstream out;
    const std::string log = std::string(LUMENVALE_FIXTURES_DIR) + "/replay-session.ndjson";
    EXPECT_EQ(LumenvaleCommandLineMode::run({"lumenvale", "--internal-tools-policy", "--replay", log}, out), 0);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The header shows the file name without its directory.
    EXPECT_EQ(out.str().rfind("== replay replay-session.ndjson", 0), 0u) << out.str();
    // A help flag beside the replay does not stop it.
    for (const char* help : {"--help", "-h"}) {
        std::ostringstream replayed;
        EXPECT_EQ(LumenvaleCommandLineMode::run({"lumenvale", "--replay", log, help}, replayed), 0);
        EXPECT_EQ(replayed.str().rfind("== replay replay-session.ndjson", 0), 0u) << help << "\n" << replayed.str();
    }

    std::ostringstream missing;
    // An unreadable log gives 1, unlike the 64 for a replay without a path. Only the start of the
    // message is compared, since the reason after the path is left open.
    EXPECT_EQ(LumenvaleCommandLineMode::run({"lumenvale", "--replay", "/nonexistent/events.ndjson"}, missing), 1);
    EXPECT_EQ(missing.str().rfind("error: 读取失败 /nonexistent/events.ndjson: ", 0), 0u) << missing.str();
}

TEST(LumenvaleCommandLineModeTests, HelpAnswersAndNamesTheLogTheRecorderWrites) {
    for (const char* flag : {"--help", "-h"}) {
        std::ostringstream out;
        EXPECT_EQ(LumenvaleCommandLineMode::run({"lumenvale", flag}, out), 0) << flag;
        const std::string help = out.str();
        EXPECT_NE(help.find("--replay"), std::string::npos);
        EXPECT_NE(help.find(ReplayCLI::usageLine), std::string::npos);
        // The file a session with diagnostics writes for the default option, by the recorder's own rule.
        const std::string written = "events/" + SessionDiagnosticsRecorder::recogniserEventFileName(
                                                    ModelCatalog::recognitionOptions().front().title);
        // The name is computed from the first recognition option, so a change to that option or to
        // the naming rule fails here until the help text agrees again.
        EXPECT_NE(help.find(written), std::string::npos) << written << "\n" << help;
        EXPECT_NE(help.find("Diagnostics/Live-"), std::string::npos);
    }
}

}  // namespace
}  // namespace lumenvale
