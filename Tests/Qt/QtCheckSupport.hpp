#pragma once
// What the checks of the Qt library against a real X server read from the window manager's side: what a command-line
// tool (xprop, xdotool) prints.
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWindow>

namespace lumenvale::testing {

// The standard output of `program` with `arguments`, waited for up to five seconds.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The client windows bottom to top, as the window manager stacks them.
inline QList<WId> stacking() {
    QList<WId> order;
    const QString seen = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    for (const QString& id : seen.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        order.push_back(id.trimmed().toULongLong(nullptr, 16));
    }
    return order;
}

// Whether the window manager stacks `upper` above `lower`.
inline bool stackedAbove(const QWindow& upper, const QWindow& lower) {
    const QList<WId> order = stacking();
    const auto up = order.indexOf(upper.winId());
    const auto low = order.indexOf(lower.winId());
    return up >= 0 && low >= 0 && up > low;
}

}  // namespace lumenvale::testing
