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
    explicit QtSingleInstance(QString socketPath = defaultSocketPath(), uid_t owner = ::geteuid());
    ~QtSingleInstance();
    QtSingleInstance(const QtSingleInstance&) = delete;
    QtSingleInstance& operator=(const QtSingleInstance&) = delete;

    // "lumenvale.socket" in the user's own folder: "$XDG_RUNTIME_DIR/lumenvale", or "<temp>/lumenvale-<uid>" without
    // a runtime folder. The folder is made (mode 0700) or checked when used, never here.
    static QString defaultSocketPath();
    const QString& socketPath() const { return socketPath_; }

    // True when a running instance took the start over (its reopen has run); this process then exits 0.
    bool handOverToRunningInstance(int timeoutMilliseconds = 3000) const;
    enum class ListenResult { listening, handedOver, failed };
    // Starts listening, replacing a socket a crashed instance left behind (only a socket of the owner that nobody
    // answers on); every later start runs `onReopen`. handedOver: another instance started meanwhile and took this
    // start over. failed: logged, nothing listens, and this process must not go on as the instance.
    ListenResult listen(std::function<void()> onReopen);

    static constexpr const char* reopenMessage = "reopen\n";
    static constexpr const char* acknowledgement = "ok\n";

private:
    QString socketPath_;
    uid_t owner_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

}  // namespace lumenvale
