/*
 * Tests how a start of the program finds out whether another instance is already running. An
 * instance listens on a Unix socket in a folder private to the user; a later start either hands
 * over to it, which calls the listener's reopen callback, takes the place of a dead one, or fails.
 * A lock file beside the socket decides who may replace a stale socket. The listener answers only
 * while its event loop runs, so the tests play the later start on a second thread and process
 * events on this one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "App/Launch/QtSingleInstance.hpp"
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
    // The address starts zeroed and at most its size minus one bytes are copied, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The socket is bound but never listens, so after the close the file remains and a connection
    // to it finds nobody.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Uses lstat so that a link is reported as a link and not as its target. The result holds the file
// type as well as the permissions, so comparing two of them also notices a file replaced by one of
// another kind.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// Hands the start over from a thread, as a later process would, while the first instance answers on this one.
bool handOverFromAnotherThread(const QString& path, uid_t owner) {
    // -1 means the thread has not finished; 1 and 0 are the two outcomes.
    std::atomic<int> result{-1};
    std::thread later([&] { result = QtSingleInstance(path, owner).handOverToRunningInstance(10000) ? 1 : 0; });
    // The wait here is longer than the 10000 given to the hand-over, so the thread can run into
    // its own limit first and join does not block for long.
    testing::processEventsUntil([&] { return result.load() != -1; }, 15000);
    later.join();
    return result.load() == 1;
}

TEST(QtSingleInstanceTests, OnlyAStaleSocketOfTheOwnerIsReplaced) {
    testing::qtTestApplication();
    // One thing that may already sit at the socket's path: plant puts it there, expected is what
    // listen must then return.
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
             // The target is a stale socket, which would be replaced if it sat at the path itself,
             // so the refusal comes from the link alone.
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
        // Taken after planting and before the instance touches the path, to prove later that a
        // refused item was left as it was.
        const mode_t before = modeOf(path);
        QtSingleInstance instance(qtPath(path));
        // Nothing answers at any of these paths, so handing over fails and the decision falls to
        // listen.
        EXPECT_FALSE(instance.handOverToRunningInstance(200));
        EXPECT_EQ(instance.listen({}), entry.expected);
        if (entry.expected == QtSingleInstance::ListenResult::failed) {
            EXPECT_EQ(modeOf(path), before);
            // The mode alone would not reveal a truncated or rewritten file, so the content is
            // read back too.
            if (S_ISREG(before)) {
                EXPECT_EQ(TemporaryFolder::readAll(path), "someone's data");
            }
        }
    }
}

TEST(QtSingleInstanceTests, ALaterStartWaitsForTheInstanceToAnswerAndNeverReplacesIt) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    const QString path = qtPath(folder.path() / "lumenvale.socket");
    QtSingleInstance first(path);
    int reopens = 0;
    ASSERT_EQ(first.listen([&reopens] { ++reopens; }), QtSingleInstance::ListenResult::listening);

    // The first instance's event loop does not run meanwhile: it cannot answer, but it is there.
    std::atomic<int> result{-1};
    std::thread impatient([&] { result = static_cast<int>(QtSingleInstance(path, ::geteuid(), 300).listen({})); });
    // Joining without processing events keeps the first instance silent until the impatient start
    // has given up.
    impatient.join();
    EXPECT_EQ(result.load(), static_cast<int>(QtSingleInstance::ListenResult::failed));

    // A start while the first is still on its way to its event loop is handed over once it gets there.
    result = -1;
    std::thread later([&] { result = static_cast<int>(QtSingleInstance(path).listen({})); });
    // Processing events here is what lets the first instance answer; joining straight away would
    // leave the later start waiting for nothing.
    testing::processEventsUntil([&] { return result.load() != -1; });
    later.join();
    EXPECT_EQ(result.load(), static_cast<int>(QtSingleInstance::ListenResult::handedOver));
    EXPECT_GE(reopens, 1);  // the impatient start's request may be read too
    // A further hand-over succeeds, so neither earlier start has taken the socket away from the
    // first instance.
    EXPECT_TRUE(handOverFromAnotherThread(path, ::geteuid()));
}

TEST(QtSingleInstanceTests, OnlyTheHolderOfTheLockReplacesAStaleSocket) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    // Only the owner has access to the folder, so its permissions give no ground for refusing and
    // the lock is what decides.
    fs::permissions(folder.path(), fs::perms::owner_all);
    const fs::path socket = folder.path() / "lumenvale.socket";
    leaveStaleSocket(socket);
    struct stat before {};
    ASSERT_EQ(::lstat(socket.c_str(), &before), 0);

    // Another start holds the lock and is about to replace the socket itself.
    const int other = ::open((folder.path() / "lumenvale.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    // A flock belongs to the open file and not to the process, so a second open of the same file
    // conflicts with it even here; one process can thus play both starts.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(QtSingleInstance(qtPath(socket), ::geteuid(), 300).listen({}), QtSingleInstance::ListenResult::failed);
    struct stat after {};
    ASSERT_EQ(::lstat(socket.c_str(), &after), 0);
    // The same inode means the socket was not removed and bound again under the same name.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Once that start has ended, the lock is free and the stale socket is replaced.
    ::close(other);
    QtSingleInstance next(qtPath(socket));
    EXPECT_EQ(next.listen({}), QtSingleInstance::ListenResult::listening);
    // It holds the lock as long as it lives.
    const int again = ::open((folder.path() / "lumenvale.lock").c_str(), O_RDWR | O_CLOEXEC);
    // Opened without O_CREAT, so this also proves that the lock file still exists while the
    // instance lives.
    ASSERT_GE(again, 0);
    // LOCK_NB makes a taken lock fail at once; without it the call would block for as long as the
    // instance lives.
    EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
}

TEST(QtSingleInstanceTests, ARefusalIsShownInAMessageBox) {
    testing::qtTestApplication();
    const QString text =
        QStringLiteral("Lumenvale 无法确认只有一个实例在运行（/run/user/1000/lumenvale 不可用），已退出。");
    QString shown;
    QStringList buttons;
    QRect geometry;
    bool drawn = false;
    // showRefusal does not return until its box is closed, so the checks are queued first and run
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        for (const QAbstractButton* button : box->buttons()) buttons << button->text();
        geometry = box->geometry();
        const QImage image = box->grab().toImage();
        drawn = std::any_of(image.constBits(), image.constBits() + image.sizeInBytes(),
                            [&](uchar byte) { return byte != image.constBits()[0]; });
        // Ends the box's event loop; without it showRefusal would not return and the test would
        // hang.
        box->accept();
    });
    QtSingleInstance::showRefusal(text);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("好")});
    EXPECT_GT(geometry.width(), 100);
    EXPECT_GT(geometry.height(), 30);
    EXPECT_TRUE(drawn);
}

TEST(QtSingleInstanceTests, BothEndsRefuseAPeerOfAnotherUser) {
    testing::qtTestApplication();
    // An id that is surely not the current one: 1000 becomes 5242.
    const uid_t stranger = ::geteuid() + 4242;
    struct Case {
        const char* name;
        uid_t serverOwner;
        uid_t clientOwner;
    };
    // Each side is in turn given an owner that does not match the other process's user, so the
    // refusal is seen from both ends.
    for (const Case& entry : {Case{"the listener expects another user", stranger, ::geteuid()},
                              Case{"the later start expects another user", ::geteuid(), stranger}}) {
        SCOPED_TRACE(entry.name);
        TemporaryFolder folder;
        // Only root may give the folder away, so for an ordinary user the first case is skipped
        // and the second still runs.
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
        // Gives a request that was wrongly let through another 200 ms to reach the callback before
        // the count is checked.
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
        // A runtime folder too deep for a socket's address: the temporary folder instead.
        const std::string deep = "/" + std::string(130, 'r');
        // 131 characters before the file name is added, while a socket address on Linux holds 108
        // bytes with the final null.
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", deep.c_str());
        ScopedEnvironment temp("TMPDIR", runtime.path().c_str());
        // The temporary folder can be shared between users, so here the folder's name carries the
        // user id, unlike under the runtime folder.
        EXPECT_EQ(QtSingleInstance::defaultSocketPath().toStdString(),
                  (runtime.path() / ("lumenvale-" + uid) / "lumenvale.socket").string());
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
    // The mask drops the file type and keeps the twelve permission bits, so setuid, setgid and
    // sticky must be clear as well.
    EXPECT_EQ(modeOf(missing.parent_path()) & 07777, 0700u);

    const fs::path open = runtime.path() / "open" / "lumenvale.socket";
    fs::create_directory(open.parent_path());
    fs::permissions(open.parent_path(), fs::perms::all);
    QtSingleInstance narrowed(qtPath(open));
    // The folder starts at 0777 and listen has to take the access of group and others away, not
    // merely accept the folder.
    ASSERT_EQ(narrowed.listen({}), QtSingleInstance::ListenResult::listening);
    EXPECT_EQ(modeOf(open.parent_path()) & 07777, 0700u);

    // A link in the folder's place is not the user's folder.
    const fs::path linked = runtime.path() / "linked" / "lumenvale.socket";
    // The link leads to the folder that was accepted above, so only its being a link can cause the
    // refusal.
    fs::create_directory_symlink(runtime.path() / "made", linked.parent_path());
    EXPECT_EQ(QtSingleInstance(qtPath(linked)).listen({}), QtSingleInstance::ListenResult::failed);

    // Only the last case needs root; what came before has already been checked when the test is
    // skipped here.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path foreign = runtime.path() / "foreign" / "lumenvale.socket";
    fs::create_directory(foreign.parent_path());
    // The permissions are already narrow, which leaves the owner as the only reason to refuse.
    fs::permissions(foreign.parent_path(), fs::perms::owner_all);
    ASSERT_EQ(::chown(foreign.parent_path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(QtSingleInstance(qtPath(foreign)).listen({}), QtSingleInstance::ListenResult::failed);
    // symlink_status does not follow links, so even a dangling link left at the path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(foreign)));
}

}  // namespace
}  // namespace lumenvale
