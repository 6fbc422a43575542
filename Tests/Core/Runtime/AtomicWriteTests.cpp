/*
 * Checks atomicWrite, which replaces a file's whole content in one call and returns an error or
 * nullopt. Each test works in a folder of its own, made before and removed after it. After a
 * failure the tests look at three things: the returned error, the old content and the number of
 * entries in the folder, which would give away a leftover temporary file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/Runtime/Files/AtomicWrite.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

class AtomicWriteTests : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart. Process ids
        // are reused, so a folder left by an aborted run is removed first.
        folder = fs::temp_directory_path() / ("lumenvale-atomic-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file that cannot be opened reads as an empty string, so a comparison with real content
    // also proves that the file exists.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next line runs.
    static void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::size_t entryCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

TEST_F(AtomicWriteTests, ReplacesContentAndKeepsPermissions) {
    const fs::path file = folder / "recordings.json";
    EXPECT_EQ(atomicWrite(file, "first"), std::nullopt);
    EXPECT_EQ(read(file), "first");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // The length is needed because a plain literal would stop at the nul: 6 bytes, the nul and 8
    // more make 15.
    EXPECT_EQ(atomicWrite(file, std::string("second\0with nul", 15)), std::nullopt);
    EXPECT_EQ(read(file), std::string("second\0with nul", 15));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entryCount(), 1u);
}

// Root ignores permission bits, so the failures are ones root hits too.
TEST_F(AtomicWriteTests, FailedWriteLeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
    const fs::path file = folder / "settings.json";
    const std::string old = "{\n  \"old\" : true\n}";
    put(file, old);

    // A file-size limit makes the write itself fail part-way.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, since raising a hard limit again needs privilege. The write
    // below asks for 1 MiB and can get no further than 4096 bytes.
    limited.rlim_cur = 4096;
    // By default this signal ends the process. When it is ignored, the write returns an error
    // instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto error = atomicWrite(file, std::string(1 << 20, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are restored before the first assertion on the result, because a failed
    // ASSERT returns at once and would leave them in force for later tests.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, std::errc::file_too_large) << error->message;
    EXPECT_EQ(read(file), old);
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(AtomicWriteTests, ReportsUnwritableTargets) {
    const fs::path plain = folder / "plain";
    put(plain, "data");
    const fs::path busy = folder / "busy";
    fs::create_directories(busy / "inside");

    EXPECT_TRUE(atomicWrite(plain / "child.json", "x"));  // the parent is a regular file
    EXPECT_TRUE(atomicWrite(folder / "missing" / "child.json", "x"));
    EXPECT_TRUE(atomicWrite(busy, "x"));  // renaming over a non-empty folder fails
    EXPECT_TRUE(atomicWrite(folder / "", "x"));

    EXPECT_EQ(read(plain), "data");
    EXPECT_TRUE(fs::is_directory(busy / "inside"));
    // Just "plain" and "busy": the missing folder was not created and no temporary file is left.
    EXPECT_EQ(entryCount(), 2u);
}

}  // namespace
}  // namespace lumenvale
