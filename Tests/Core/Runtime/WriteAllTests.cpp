/*
 * Checks that writeAll carries on through a full pipe until all bytes are out and returns the
 * errno value of a write that fails.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "Core/Runtime/Files/WriteAll.hpp"

namespace lumenvale {
namespace {

TEST(WriteAllTests, GoesOnAfterShortWritesUntilEveryByteIsWritten) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Far more than a pipe holds: the writes come back short until the reader drains it.
    const std::string bytes(1 << 20, 'x');
    std::string received;
    // The pipe must be drained on another thread, since a blocking write to a full pipe would wait
    // forever.
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t count; (count = ::read(ends[0], chunk, sizeof chunk)) > 0;) received.append(chunk, count);
    });
    EXPECT_EQ(writeAll(ends[1], bytes), 0);
    ::close(ends[1]);
    // The read loop ends only at end of file, which comes once the write end is closed, so joining
    // any earlier would hang.
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received, bytes);
}

TEST(WriteAllTests, ReportsTheErrorOfTheFailedWrite) {
    // The result is the error number itself, with 0 for success, and not -1 with errno to look up.
    EXPECT_EQ(writeAll(-1, "x"), EBADF);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(writeAll(readOnly, "x"), EBADF);
    ::close(readOnly);
}

}  // namespace
}  // namespace lumenvale
