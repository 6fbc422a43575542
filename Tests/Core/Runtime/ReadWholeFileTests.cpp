/*
 * Reads files of several kinds through readWholeFile and checks the bytes or the kind of failure.
 * The three-argument form fills a string and returns an error, or nothing on success; the
 * two-argument form returns the contents, or nothing on failure. The limit counts bytes and is
 * inclusive.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Kind = ReadFileError::Kind;

// Gives the kind of failure, or nullopt when the read succeeds. The string starts non-empty so
// that the check shows a failed read clears it.
std::optional<Kind> failureKind(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::string bytes = "left over";
    const auto error = readWholeFile(path, maxBytes, bytes);
    if (!error) return std::nullopt;
    EXPECT_TRUE(bytes.empty()) << path;
    return error->kind;
}

TEST(ReadWholeFileTests, ReadsRegularFilesUpToTheLimitExactly) {
    TemporaryFolder folder;
    // The length is given because a C string would end at the NUL: 4 + 1 + 8 + 1 = 14 bytes.
    const std::string contents("line\0with nul\n", 14);
    TemporaryFolder::writeAll(folder / "file", contents);

    std::string bytes;
    EXPECT_EQ(readWholeFile(folder / "file", contents.size(), bytes), std::nullopt);
    EXPECT_EQ(bytes, contents);
    EXPECT_EQ(failureKind(folder / "file", contents.size() - 1), Kind::tooLarge);
    EXPECT_EQ(readWholeFile(folder / "file", contents.size() - 1), std::nullopt);

    TemporaryFolder::writeAll(folder / "empty", "");
    EXPECT_EQ(readWholeFile(folder / "empty", 0), std::string());
}

TEST(ReadWholeFileTests, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TemporaryFolder folder;
    EXPECT_EQ(failureKind(folder / "missing", 100), Kind::missing);
    EXPECT_EQ(failureKind(folder.path(), 100), Kind::folder);

    // Opening a FIFO without a writer would wait for one; reading /dev/zero would never end.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(failureKind(folder / "pipe", 100), Kind::notRegular);
    EXPECT_EQ(failureKind("/dev/zero", 100), Kind::notRegular);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket").string();
    // sun_path is a fixed array, and the copy below takes size() + 1 bytes for the ending NUL, so
    // the path must be strictly shorter.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(failureKind(folder / "socket", 100), Kind::notRegular);
    ::close(listener);

    TemporaryFolder::writeAll(folder / "plain", "x");
    std::string bytes;
    // A regular file used as a folder fails with ENOTDIR, which is reported as io with its code,
    // not as missing.
    const auto throughFile = readWholeFile(folder / "plain" / "child", 100, bytes);
    ASSERT_TRUE(throughFile.has_value());
    EXPECT_EQ(throughFile->kind, Kind::io);
    EXPECT_EQ(throughFile->code, ENOTDIR);
    EXPECT_EQ(throughFile->description(), std::generic_category().message(ENOTDIR));
}

TEST(ReadWholeFileTests, SizeIsCheckedBeforeReadingAndAgainWhileReading) {
    TemporaryFolder folder;
    // A sparse file far past the limit is refused from its size, before anything is read.
    TemporaryFolder::writeAll(folder / "huge", "");
    // The size becomes 2^40 bytes against a limit of 2^20. off_t{1} makes the shift happen in
    // off_t, since 40 is past the width of an int.
    ASSERT_EQ(::truncate((folder / "huge").c_str(), off_t{1} << 40), 0);
    EXPECT_EQ(failureKind(folder / "huge", 1 << 20), Kind::tooLarge);

    // /proc files say they are empty: only the reading finds their size.
    const auto status = readWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);
    EXPECT_EQ(failureKind("/proc/self/status", 10), Kind::tooLarge);
}

}  // namespace
}  // namespace lumenvale
