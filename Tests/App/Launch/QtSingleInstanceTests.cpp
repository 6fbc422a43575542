#include "App/Launch/QtSingleInstance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

QString qtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// A socket bound at the path and closed without removing it: what a killed instance leaves.
void leaveStaleSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// Hands the start over from a thread, as a later process would, while the first instance answers on this one.
bool handOverFromAnotherThread(const QString& path, uid_t owner) {
    std::atomic<int> result{-1};
    std::thread later([&] { result = QtSingleInstance(path, owner).handOverToRunningInstance(10000) ? 1 : 0; });
    testing::processEventsUntil([&] { return result.load() != -1; }, 15000);
    later.join();
    return result.load() == 1;
}

TEST(QtSingleInstanceTests, OnlyAStaleSocketOfTheOwnerIsReplaced) {
    testing::qtTestApplication();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        QtSingleInstance::ListenResult expected;
    };
    const Case cases[] = {
        {"stale socket", leaveStaleSocket, QtSingleInstance::ListenResult::listening},
        {"folder", [](const fs::path& path) { fs::create_directory(path); }, QtSingleInstance::ListenResult::failed},
        {"regular file", [](const fs::path& path) { TemporaryFolder::writeAll(path, "someone's data"); },
         QtSingleInstance::ListenResult::failed},
        {"link to a stale socket elsewhere",
         [](const fs::path& path) {
             leaveStaleSocket(path.parent_path() / "elsewhere.socket");
             fs::create_symlink(path.parent_path() / "elsewhere.socket", path);
         },
         QtSingleInstance::ListenResult::failed},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TemporaryFolder folder;
        const fs::path path = folder.path() / "lumenvale.socket";
        entry.plant(path);
        const mode_t before = modeOf(path);
        QtSingleInstance instance(qtPath(path));
        EXPECT_FALSE(instance.handOverToRunningInstance(200));
        EXPECT_EQ(instance.listen({}), entry.expected);
        if (entry.expected == QtSingleInstance::ListenResult::failed) {
            EXPECT_EQ(modeOf(path), before);
            if (S_ISREG(before)) {
                EXPECT_EQ(TemporaryFolder::readAll(path), "someone's data");
            }
        }
    }
}

TEST(QtSingleInstanceTests, ALiveInstanceIsNeverReplacedEvenWhenItIsSlowToAnswer) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    const QString path = qtPath(folder.path() / "lumenvale.socket");
    QtSingleInstance first(path);
    ASSERT_EQ(first.listen({}), QtSingleInstance::ListenResult::listening);
    // The first instance's event loop does not run meanwhile: it cannot answer, but it is there.
    std::atomic<int> result{-1};
    std::thread later([&] { result = static_cast<int>(QtSingleInstance(path).listen({})); });
    later.join();
    EXPECT_EQ(result.load(), static_cast<int>(QtSingleInstance::ListenResult::failed));
    EXPECT_TRUE(handOverFromAnotherThread(path, ::geteuid()));
}

TEST(QtSingleInstanceTests, BothEndsRefuseAPeerOfAnotherUser) {
    testing::qtTestApplication();
    const uid_t stranger = ::geteuid() + 4242;
    struct Case {
        const char* name;
        uid_t serverOwner;
        uid_t clientOwner;
    };
    for (const Case& entry : {Case{"the listener expects another user", stranger, ::geteuid()},
                              Case{"the later start expects another user", ::geteuid(), stranger}}) {
        SCOPED_TRACE(entry.name);
        TemporaryFolder folder;
        if (entry.serverOwner != ::geteuid()) {
            // The listener's folder must be its owner's.
            if (::geteuid() != 0) continue;
            ASSERT_EQ(::chown(folder.path().c_str(), entry.serverOwner, entry.serverOwner), 0);
        }
        const QString path = qtPath(folder.path() / "lumenvale.socket");
        QtSingleInstance first(path, entry.serverOwner);
        int reopens = 0;
        ASSERT_EQ(first.listen([&reopens] { ++reopens; }), QtSingleInstance::ListenResult::listening);
        EXPECT_FALSE(handOverFromAnotherThread(path, entry.clientOwner));
        testing::processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(reopens, 0);
    }
}

TEST(QtSingleInstanceTests, TheSocketLivesInAFolderOfTheUserAlone) {
    testing::qtTestApplication();
    TemporaryFolder runtime;
    const auto uid = std::to_string(::geteuid());
    {
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(QtSingleInstance::defaultSocketPath().toStdString(),
                  (runtime.path() / "lumenvale" / "lumenvale.socket").string());
    }
    {
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", nullptr);
        ScopedEnvironment temp("TMPDIR", runtime.path().c_str());
        EXPECT_EQ(QtSingleInstance::defaultSocketPath().toStdString(),
                  (runtime.path() / ("lumenvale-" + uid) / "lumenvale.socket").string());
    }

    // Made when missing, narrowed to the user when it is the user's.
    const fs::path missing = runtime.path() / "made" / "lumenvale.socket";
    QtSingleInstance made(qtPath(missing));
    ASSERT_EQ(made.listen({}), QtSingleInstance::ListenResult::listening);
    EXPECT_EQ(modeOf(missing.parent_path()) & 07777, 0700u);

    const fs::path open = runtime.path() / "open" / "lumenvale.socket";
    fs::create_directory(open.parent_path());
    fs::permissions(open.parent_path(), fs::perms::all);
    QtSingleInstance narrowed(qtPath(open));
    ASSERT_EQ(narrowed.listen({}), QtSingleInstance::ListenResult::listening);
    EXPECT_EQ(modeOf(open.parent_path()) & 07777, 0700u);

    // A link in the folder's place is not the user's folder.
    const fs::path linked = runtime.path() / "linked" / "lumenvale.socket";
    fs::create_directory_symlink(runtime.path() / "made", linked.parent_path());
    EXPECT_EQ(QtSingleInstance(qtPath(linked)).listen({}), QtSingleInstance::ListenResult::failed);

    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path foreign = runtime.path() / "foreign" / "lumenvale.socket";
    fs::create_directory(foreign.parent_path());
    fs::permissions(foreign.parent_path(), fs::perms::owner_all);
    ASSERT_EQ(::chown(foreign.parent_path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(QtSingleInstance(qtPath(foreign)).listen({}), QtSingleInstance::ListenResult::failed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(foreign)));
}

}  // namespace
}  // namespace lumenvale
