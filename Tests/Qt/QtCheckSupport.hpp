#pragma once
// What the checks of the Qt library against a real X server read from the window manager's side: what a command-line
// tool (xprop, xdotool) prints.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumenvale::testing {

// The standard output of `program` with `arguments`, waited for up to five seconds.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace lumenvale::testing
