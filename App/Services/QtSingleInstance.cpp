/*
 * Keeps to one running instance through a local socket: the first start listens, and a later one
 * sends a line and waits for the answer. listen covers both sides, because a path already in use
 * makes it try the hand-over before it treats the socket file as left behind. Both sides have to
 * agree on reopenMessage and acknowledgement byte for byte.
 */
#include "App/Services/QtSingleInstance.hpp"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

QtSingleInstance::QtSingleInstance(QString socketPath) : socketPath_(std::move(socketPath)) {}

QtSingleInstance::~QtSingleInstance() = default;

QString QtSingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("lumenvale.socket"));
}

// The timeout applies to each wait, not to the whole call: with 500, connecting, writing and each
// wait for data may take up to 500 ms.
bool QtSingleInstance::handOverToRunningInstance(int timeoutMilliseconds) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(reopenMessage);
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    // The first instance answers once it has run its reopen.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    }
    // readLine keeps the newline, so the constant has to end in one to match.
    return socket.readLine() == acknowledgement;
}

QtSingleInstance::ListenResult QtSingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    server_ = std::make_unique<QLocalServer>();
    // Has to be set before listen to take effect; it limits the socket to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // A socket file nobody answers on is what a crashed instance leaves.
        if (handOverToRunningInstance(500)) return ListenResult::handedOver;
        QLocalServer::removeServer(socketPath_);
        if (!server_->listen(socketPath_)) {
            LumenvaleLog::app().error([&] {
                return "Lumenvale: cannot listen for later starts at " + socketPath_.toStdString() + ": " +
                       server_->errorString().toStdString();
            });
            return ListenResult::failed;
        }
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Half a line may arrive first; readyRead fires again when more comes.
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine();
                if (line == reopenMessage && onReopen_) onReopen_();
                socket->write(acknowledgement);
                // Waits for the pending answer to be written before closing.
                socket->disconnectFromServer();
            });
        }
    });
    return ListenResult::listening;
}

}  // namespace lumenvale
