#pragma once
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace lumenvale {

// One running instance per user: two processes must never write one recording index or one defaults file. The
// first instance listens on a local socket in the user's runtime folder; a later start connects, asks it to
// reopen (the stand-in for a click on the Dock icon) and exits. GUI thread only.
class QtSingleInstance {
public:
    explicit QtSingleInstance(QString socketPath = defaultSocketPath());
    ~QtSingleInstance();
    QtSingleInstance(const QtSingleInstance&) = delete;
    QtSingleInstance& operator=(const QtSingleInstance&) = delete;

    // "lumenvale.socket" in the user's runtime folder (private to the user).
    static QString defaultSocketPath();

    // True when a running instance took the start over (its reopen has run); this process then exits 0.
    bool handOverToRunningInstance(int timeoutMilliseconds = 3000) const;
    enum class ListenResult { listening, handedOver, failed };
    // Starts listening, replacing a socket a crashed instance left behind; every later start runs `onReopen`.
    // handedOver: another instance started meanwhile and took this start over. failed: logged, nothing listens.
    ListenResult listen(std::function<void()> onReopen);

    static constexpr const char* reopenMessage = "reopen\n";
    static constexpr const char* acknowledgement = "ok\n";

private:
    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

}  // namespace lumenvale
