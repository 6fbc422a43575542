/*
 * Checks two things about connections to a PulseAudio server: that the loop thread exists under
 * its given name only between connect and disconnect, and which kinds of connection let libpulse
 * start a server. The first part talks to a private daemon and reads thread names from procfs. The
 * second runs this same program again as a child for each case, with an environment variable
 * naming the connection to attempt. A marker file written by a fake server script carries the
 * answer back to the parent.
 */
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioConnection.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Linux keeps at most 15 characters of a thread name, so a longer name would never match here;
// "Test.PulseLoop" has 14.
bool threadNamed(const std::string& name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) return true;
    }
    return false;
}

TEST(PulseAudioConnectionTests, TheLoopThreadCarriesTheGivenName) {
    testing::PulseAudioTestServer server;
    ASSERT_TRUE(server.ready()) << server.error();
    PulseAudioConnection connection({.loopName = "Test.PulseLoop", .autospawn = false, .timeoutSeconds = 5.0});
    // Constructing the connection must not start the thread yet, which also shows that the later
    // match comes from connect().
    EXPECT_FALSE(threadNamed("Test.PulseLoop"));
    ASSERT_EQ(connection.connect("Lumenvale Test"), 0);
    EXPECT_TRUE(connection.isConnected());
    EXPECT_TRUE(threadNamed("Test.PulseLoop"));
    connection.disconnect();
    EXPECT_FALSE(connection.isConnected());
    // There is no wait before this check, so the thread has to be gone by the time disconnect()
    // returns.
    EXPECT_FALSE(threadNamed("Test.PulseLoop"));
}

constexpr const char* childRoleVariable = "LUMENVALE_PULSE_AUTOSPAWN_ROLE";
// Serves as both the user id and the group id of the child.
constexpr uid_t nobody = 65534;

// In the child: one connection attempt as the role says, with no server to answer.
void connectAsChild(const std::string& role) {
    // Results are dropped on purpose: no attempt can succeed, and the parent judges by the marker
    // file alone.
    if (role == "capture") {
        PulseAudioCaptureBackend(2.0).connect();
    } else if (role == "playback") {
        PulseAudioOutput(2.0).open(AudioFormat{16000, 1}, [](std::span<float>, std::int64_t) {});
    } else {
        PulseAudioConnection connection({.loopName = "Test.Spawn", .autospawn = role == "autospawn"});
        connection.connect("Lumenvale Test");
    }
}

// libpulse never starts a server for root, so the attempt runs in a fresh copy of this program as nobody, with a
// client configuration whose "server" only leaves a mark that it was started.
TEST(PulseAudioConnectionTests, OnlyAConnectionThatAllowsItStartsAServer) {
    // The child enters this same test through the filter, so the role must be handled before
    // anything else; otherwise each child would fork children of its own.
    if (const char* role = std::getenv(childRoleVariable)) {
        connectAsChild(role);
        std::_Exit(0);  // libpulse's process-wide state is not torn down
    }

    TemporaryFolder folder;
    const fs::path marker = folder / "started";
    TemporaryFolder::writeAll(folder / "server.sh", "#!/bin/sh\ntouch " + marker.string() + "\nexit 1\n");
    // The mode becomes 0711. A shell must read a script to run it and only the owner may, so under
    // root the chown below is what lets the child start it.
    fs::permissions(folder / "server.sh", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    TemporaryFolder::writeAll(folder / "client.conf",
                              "autospawn = yes\ndaemon-binary = " + (folder / "server.sh").string() + "\n");
    for (const char* sub : {"home", "runtime", "xdg"}) fs::create_directories(folder / sub);
    // The iterator does not visit the folder itself, hence the separate chown; the script needs to
    // create the marker in it.
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
        }
    }

    const std::string program = fs::read_symlink("/proc/self/exe").string();
    const std::string filter =
        "--gtest_filter=PulseAudioConnectionTests.OnlyAConnectionThatAllowsItStartsAServer";
    const struct {
        const char* role;
        bool startsServer;
    } cases[] = {{"autospawn", true}, {"no-autospawn", false}, {"capture", true}, {"playback", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // A marker left by the "autospawn" case would make "no-autospawn" look as if it had
        // started a server.
        fs::remove(marker);
        // Built from nothing instead of inherited, so the parent's own PULSE_ variables cannot
        // decide the outcome.
        std::vector<std::string> environment = {
            std::string(childRoleVariable) + "=" + c.role,
            "PATH=/usr/bin:/bin",
            "HOME=" + (folder / "home").string(),
            "XDG_RUNTIME_DIR=" + (folder / "xdg").string(),
            "PULSE_RUNTIME_PATH=" + (folder / "runtime").string(),
            "PULSE_CLIENTCONFIG=" + (folder / "client.conf").string(),
        };
        // Holds pointers into the strings above, and is filled before the fork because allocating
        // memory after it is not safe.
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Groups and group id are dropped before the user id, since after setuid the process may
        // no longer change them.
        if (child == 0) {
            // Only calls that are safe between fork and exec.
            if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
                ::_exit(125);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(126);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 126 means execve failed, for example because nobody cannot reach the build folder; a
        // failed change of user gives 125 and fails the test below.
        if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "this test program cannot be run as an unprivileged user";
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(fs::exists(marker), c.startsServer);
    }
}

}  // namespace
}  // namespace lumenvale
