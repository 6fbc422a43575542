#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace lumenvale {

// One running instance per user: two processes must never write one recording index or one defaults file. The
// first instance listens on a local socket in a folder only the user can enter; a later start connects, asks it to
// reopen (the stand-in for a click on the Dock icon) and exits. Both ends check that the other runs as `owner`.
// GUI thread only.
class QtSingleInstance {
public:
    // `startWaitMilliseconds`: how long a start that finds another one holding the lock waits for it to answer.
    explicit QtSingleInstance(QString socketPath = defaultSocketPath(), uid_t owner = ::geteuid(),
                              int startWaitMilliseconds = 15000);
    ~QtSingleInstance();
    QtSingleInstance(const QtSingleInstance&) = delete;
    QtSingleInstance& operator=(const QtSingleInstance&) = delete;

    // "lumenvale.socket" in the user's own folder: "$XDG_RUNTIME_DIR/lumenvale", or "<temp>/lumenvale-<uid>" without
    // a runtime folder or when the runtime one is too deep for a socket's address. The folder is made (mode 0700)
    // or checked when used, never here.
    static QString defaultSocketPath();
    const QString& socketPath() const { return socketPath_; }

    // True when a running instance took the start over (its reopen has run); this process then exits 0.
    bool handOverToRunningInstance(int timeoutMilliseconds = 3000) const;
    enum class ListenResult { listening, handedOver, failed };
    // Takes the lock file beside the socket for the instance's whole life, then starts listening, replacing a
    // socket a crashed instance left behind (only a socket of the owner that nobody answers on); every later start
    // runs `onReopen`. A start that finds the lock held waits for its holder to answer. handedOver: another
    // instance took this start over. failed: logged, nothing listens, and this process must not go on as the
    // instance.
    ListenResult listen(std::function<void()> onReopen);

    // The refusal of a start, said where a start from the desktop's menu is seen: a message box, modal until it
    // is closed. Needs the application object.
    static void showRefusal(const QString& text);

    static constexpr const char* reopenMessage = "reopen\n";
    static constexpr const char* acknowledgement = "ok\n";

private:
    QString socketPath_;
    uid_t owner_;
    int startWaitMilliseconds_;
    int lock_ = -1;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

}  // namespace lumenvale
