#include "App/Launch/QtSingleInstance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

namespace {

void logRefusal(const std::string& text) { LumenvaleLog::app().error("Lumenvale single instance: " + text); }

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(qintptr descriptor) {
    if (descriptor < 0) return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

// The socket's folder as the owner's own: made with mode 0700 when missing, narrowed to 0700 when it is the owner's,
// refused when it is a link, not a folder, or another user's. Looked at through the opened folder itself, so nothing
// can be swapped in between the look and the change.
bool ownFolder(const std::string& folder, uid_t owner) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        logRefusal("cannot create " + folder + ": " + std::strerror(errno));
        return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        logRefusal(folder + " is not a folder of its own: " + std::strerror(errno));
        return false;
    }
    struct stat status {};
    bool own = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == owner;
    if (own && (status.st_mode & 077) != 0) own = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!own) logRefusal(folder + " is not a private folder of user " + std::to_string(owner));
    return own;
}

std::optional<sockaddr_un> socketAddress(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// A listening socket bound at the path, or -1 with errno set. bind() never replaces what lies there.
int listeningSocket(const std::string& path) {
    const auto address = socketAddress(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The lock file beside the socket, opened and locked; -1 with `heldElsewhere` when another process holds it, -1
// with a logged refusal when it cannot be used at all. Never through a link, never a FIFO or device.
int lockBeside(const std::string& socketPath, bool& heldElsewhere) {
    heldElsewhere = false;
    const std::string path = QFileInfo(QString::fromStdString(socketPath)).path().toStdString() + "/lumenvale.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        logRefusal("cannot open " + path + ": " + std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        logRefusal(path + " is not a regular file");
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            heldElsewhere = true;
        } else {
            logRefusal("cannot lock " + path + ": " + std::strerror(error));
        }
        return -1;
    }
    return fd;
}

// True when the path holds a socket of the owner that nobody listens on: what a killed instance leaves. Anything
// else there is never removed.
bool isStaleSocket(const std::string& path, uid_t owner) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != owner) return false;
    const auto address = socketAddress(path);
    const int fd = address ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0) return false;
    // A listener, however slow to answer, is accepted by the kernel: only a refusal means nobody is there.
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

}  // namespace

QtSingleInstance::QtSingleInstance(QString socketPath, uid_t owner, int startWaitMilliseconds)
    : socketPath_(std::move(socketPath)), owner_(owner), startWaitMilliseconds_(startWaitMilliseconds) {}

QtSingleInstance::~QtSingleInstance() {
    server_.reset();
    if (lock_ >= 0) ::close(lock_);
}

QString QtSingleInstance::defaultSocketPath() {
    // Read from the environment: Qt makes a folder of its own when the variable is missing.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString name = QStringLiteral("lumenvale.socket");
    if (runtime != nullptr && runtime[0] == '/') {
        const QString path =
            QDir(QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("lumenvale"))).filePath(name);
        // A socket's address holds about a hundred bytes: a deeper runtime folder falls back to the temporary one.
        if (socketAddress(path.toStdString())) return path;
    }
    return QDir(QDir(QDir::tempPath()).filePath(QStringLiteral("lumenvale-%1").arg(::geteuid()))).filePath(name);
}

void QtSingleInstance::showRefusal(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumenvale"), text, QMessageBox::NoButton);
    box.setDefaultButton(box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole));
    box.exec();
}

bool QtSingleInstance::handOverToRunningInstance(int timeoutMilliseconds) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    if (peerUser(socket.socketDescriptor()) != owner_) {
        logRefusal("the listener at " + socketPath_.toStdString() + " runs as another user");
        return false;
    }
    socket.write(reopenMessage);
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    // The first instance answers once it has run its reopen.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    }
    return socket.readLine() == acknowledgement;
}

QtSingleInstance::ListenResult QtSingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    const std::string path = socketPath_.toStdString();
    if (!socketAddress(path)) {
        logRefusal("cannot listen for later starts at " + path + ": the path is too long for a socket");
        return ListenResult::failed;
    }
    if (!ownFolder(QFileInfo(socketPath_).path().toStdString(), owner_)) return ListenResult::failed;
    // Whoever holds the lock is the instance, or is becoming it, for as long as it runs: only the holder may
    // replace a stale socket, so two starts can never remove each other's.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startWaitMilliseconds_);
    for (;;) {
        bool heldElsewhere = false;
        lock_ = lockBeside(path, heldElsewhere);
        if (lock_ >= 0) break;
        if (!heldElsewhere) return ListenResult::failed;
        // The holder answers once its event loop runs; until it listens a connection fails at once.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            logRefusal("another start holds the lock beside " + path + " and did not answer");
            return ListenResult::failed;
        }
        if (handOverToRunningInstance(static_cast<int>(left.count()))) return ListenResult::handedOver;
        QThread::msleep(20);
    }
    int fd = listeningSocket(path);
    if (fd < 0 && errno == EADDRINUSE) {
        // Under the lock a socket there is one an ended instance left, or one of a start that took no lock.
        if (handOverToRunningInstance(500)) return ListenResult::handedOver;
        if (!isStaleSocket(path, owner_)) {
            logRefusal("cannot listen for later starts at " + path +
                       ": something else than a socket left by an ended instance is there");
            return ListenResult::failed;
        }
        ::unlink(path.c_str());
        fd = listeningSocket(path);
    }
    if (fd < 0) {
        logRefusal("cannot listen for later starts at " + path + ": " + std::strerror(errno));
        return ListenResult::failed;
    }
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(fd)) {
        ::close(fd);
        logRefusal("cannot listen for later starts at " + path + ": " + server_->errorString().toStdString());
        server_.reset();
        return ListenResult::failed;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (peerUser(socket->socketDescriptor()) != owner_) {
                logRefusal("a start of another user was turned away");
                socket->abort();
                socket->deleteLater();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine();
                if (line == reopenMessage && onReopen_) onReopen_();
                socket->write(acknowledgement);
                socket->disconnectFromServer();
            });
        }
    });
    return ListenResult::listening;
}

}  // namespace lumenvale
