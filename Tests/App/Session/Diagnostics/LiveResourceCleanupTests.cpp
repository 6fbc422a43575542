/*
 * Checks which paths the debug log truncation will empty, and when the idle release does its work.
 * The first test hands truncateDebugLog one path of each kind and looks at its answer and at the
 * files left behind. The second goes through a manual executor, so queued work waits until the
 * test runs it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

TEST(LiveResourceCleanupTests, OnlyARegularFileOfThisUserWithOneLinkIsEmptied) {
    TemporaryFolder folder;
    const auto write = [](const fs::path& path) { std::ofstream(path) << "debug output"; };
    const auto target = folder.path() / "target";
    write(target);

    struct Case {
        const char* name;
        std::function<fs::path()> make;
        bool emptied;
    };
    // Both links lead to target, so a truncation that followed either of them would empty it; the
    // read after the loop would show that.
    const Case cases[] = {
        {"regular file", [&] { auto p = folder.path() / "log"; write(p); return p; }, true},
        {"symbolic link", [&] { auto p = folder.path() / "symlink"; fs::create_symlink(target, p); return p; }, false},
        {"hard link", [&] { auto p = folder.path() / "hardlink"; fs::create_hard_link(target, p); return p; }, false},
        {"FIFO", [&] { auto p = folder.path() / "fifo"; ::mkfifo(p.c_str(), 0600); return p; }, false},
        {"missing", [&] { return folder.path() / "missing"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.make();
        EXPECT_EQ(LiveResourceCleanup::truncateDebugLog(path), c.emptied);
        if (c.emptied) {
            EXPECT_EQ(fs::file_size(path), 0u);
        }
    }
    EXPECT_EQ(TemporaryFolder::readAll(target), "debug output");
    // Refusing a missing path also means not creating it, which opening it for writing could do.
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST(LiveResourceCleanupTests, TheReleaseLeavesTheLogAndTheTrimToTheWorker) {
    TemporaryFolder folder;
    const auto log = folder.path() / "lumenvale.log";
    std::ofstream(log) << "debug output";
    ManualExecutor worker;
    LiveResourceCleanup cleanup(worker, {log});
    cleanup.releaseIdleResources();
    EXPECT_EQ(TemporaryFolder::readAll(log), "debug output");
    // The log was still full just before this call, so the emptying happens in the one task run
    // here.
    EXPECT_EQ(worker.runUntilIdle(), 1u);
    EXPECT_EQ(fs::file_size(log), 0u);
}

}  // namespace
}  // namespace lumenvale
