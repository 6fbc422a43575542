/*
 * Checks the shell commands offered for a run and the search for the repository root they start
 * from. The root comes from an environment lookup that the tests replace with a function, so the
 * real environment has no say in it. Quoting is tested against a real bash as well as against
 * fixed text, since what counts is the argument bash ends up with.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticsCommandBuilder.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

// POSIX leaves it to the program to declare this variable. The spawned bash is given the same
// environment as the test.
extern char** environ;

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
namespace Commands = DiagnosticsCommandBuilder;

// Stands in for the environment and knows one variable. An absent `root` means the variable is
// unset, while an empty string means it is set but empty; the root search is tested with both.
Commands::EnvironmentLookup commandBuilderLookup(std::optional<std::string> root) {
    return [root](std::string_view name) -> std::optional<std::string> {
        if (name == Commands::repoRootVariable) return root;
        return std::nullopt;
    };
}

// What bash makes of `script`: its standard output.
std::string commandBuilderBashOutput(const std::string& script) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "<pipe failed>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. The read end is of no use to
    // the child and is closed there.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // argv takes pointers to non-const characters, so the arguments live in local strings whose
    // buffers last until the spawn call returns.
    std::string bash = "/bin/bash";
    std::string flag = "-c";
    std::string body = script;
    char* argv[] = {bash.data(), flag.data(), body.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, bash.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    // The loop ends at end of file, which comes once no process holds the write end. That is why
    // the parent closes its own copy first; otherwise this read would wait for ever.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    // Looked at after the pipe is closed, so that a failed spawn leaks no descriptor. There is no
    // child to wait for in that case.
    if (spawned != 0) return "<spawn failed>";
    int status = 0;
    ::waitpid(child, &status, 0);
    return output;
}

class DiagnosticsCommandBuilderTests : public ::testing::Test {
protected:
    // A developer repository: its build manifest and the scripts' package file.
    static fs::path makeRepository(const fs::path& root) {
        TemporaryFolder::writeAll(root / "CMakeLists.txt", "project(x)");
        TemporaryFolder::writeAll(root / "scripts/arena-score/package.json", "{}");
        return root;
    }

    TemporaryFolder temporary;
};

TEST_F(DiagnosticsCommandBuilderTests, EveryPathIsSingleQuotedSoBashGetsItBackUnchanged) {
    const std::vector<std::string> paths = {
        "/Users/x/it's here", R"(/tmp/a"b)", "/tmp/$(touch pwned)", "/tmp/`id`", "/tmp/bang!x", "/tmp/with space",
        "/tmp/line\nfeed",    "/tmp/'",      "/tmp/\\back",         "/tmp/$HOME",
    };
    for (const std::string& path : paths) {
        // `printf %s` adds no newline, so the output can be compared with the path byte for byte.
        EXPECT_EQ(commandBuilderBashOutput("printf %s " + Commands::shellQuoted(path)), path) << path;
    }
    // An apostrophe cannot stand inside single quotes, so the quotes are closed, an escaped
    // apostrophe is added and the quotes are opened again.
    EXPECT_EQ(Commands::shellQuoted("/Users/x/it's here"), R"('/Users/x/it'\''s here')");
}

TEST_F(DiagnosticsCommandBuilderTests, TheCommandsQuoteTheRootTheRunTheTimelineAndTheReference) {
    const fs::path root = makeRepository(temporary / "it's here");
    const auto lookup = commandBuilderLookup(root.string());
    const std::string prefix = "cd '" + temporary.path().string() + R"(/it'\''s here/scripts/arena-score' &&)";
    const fs::path run = "/runs/Live-\"1\"";
    EXPECT_EQ(Commands::reportCommand(run, lookup), prefix + R"( npm run report -- '/runs/Live-"1"')");
    EXPECT_EQ(Commands::manifestRowCommand(run, lookup), prefix + R"( npm run manifest:row -- '/runs/Live-"1"')");
    // Just the timeline is passed in; the reference path is expected to be reference.json in the
    // same folder.
    EXPECT_EQ(Commands::segmentationArenaCommand(run / "timeline.json", lookup),
              prefix + R"( npm run segmentation:arena -- '/runs/Live-"1"/timeline.json' )"
                       R"('/runs/Live-"1"/reference.json' --source all --out out/live-segmentation-arena)");
}

TEST_F(DiagnosticsCommandBuilderTests, OnlyTheVariableNamesTheRootAndItsWalkStopsAtTheFirstBuildManifest) {
    const fs::path root = makeRepository(temporary / "repo");
    fs::create_directories(root / "App/Views");
    // This folder has a build manifest but no package file. It must end the climb without a
    // result, although the proper root lies one level above.
    TemporaryFolder::writeAll(root / "nested/CMakeLists.txt", "project(nested)");
    fs::create_directories(root / "nested/deeper");
    TemporaryFolder::writeAll(root / "App/file.txt", "x");

    struct Case {
        std::optional<std::string> variable;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {root.string(), root},
        {(root / "App/Views").string(), root},            // a subfolder climbs
        {(root / "App/Views/").string(), root},
        {(root / "App/file.txt").string(), root},         // a file starts at its folder
        {(root / "nested/deeper").string(), std::nullopt},  // the nested manifest stops the walk
        {std::string(), std::nullopt},
        {std::nullopt, std::nullopt},
        {"repo", std::nullopt},                           // relative
        {(temporary / "missing").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Commands::repoRoot(commandBuilderLookup(c.variable)), c.expected) << c.variable.value_or("<unset>");
    }
}

TEST_F(DiagnosticsCommandBuilderTests, TheCurrentDirectoryIsNeverSearched) {
    const fs::path root = makeRepository(temporary / "repo");
    const fs::path previous = fs::current_path();
    // The working directory is made a valid repository, so a search that looked there would find
    // it. It applies to the whole process, so it is restored before the results are checked.
    fs::current_path(root);
    const std::optional<fs::path> found = Commands::repoRoot(commandBuilderLookup(std::nullopt));
    const std::string command = Commands::reportCommand("/runs/Live-1", commandBuilderLookup(std::nullopt));
    fs::current_path(previous);
    EXPECT_EQ(found, std::nullopt);
    // With no root known, the command falls back to a folder relative to wherever the user runs
    // it.
    EXPECT_EQ(command, "cd scripts/arena-score && npm run report -- '/runs/Live-1'");
}

TEST_F(DiagnosticsCommandBuilderTests, FindAncestorExaminesTheStartAndItsAncestors) {
    fs::create_directories(temporary / "a/b/c");
    TemporaryFolder::writeAll(temporary / "a/mark", "");
    EXPECT_EQ(Commands::findAncestor("mark", temporary / "a/b/c"), temporary / "a");
    EXPECT_EQ(Commands::findAncestor("mark", temporary / "a"), temporary / "a");
    // The climb can leave the temporary folder, so the name has to be one that no folder further
    // up contains.
    EXPECT_EQ(Commands::findAncestor("no-such-entry-anywhere-7f3c", temporary / "a/b/c"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
