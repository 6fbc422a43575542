/*
 * Caches the answer of a `gsettings` child process so that callers need not wait for it.
 * actionOnDoubleClick() asks for a new read and returns what the last finished one left, which is
 * nothing until the first has finished. process_ is non-null while a read is under way and keeps a
 * second from starting beside it.
 */
#include "App/Window/QtGnomeTitleBarDoubleClickPreference.hpp"

#include <QProcess>

namespace lumenvale {

QtGnomeTitleBarDoubleClickPreference::QtGnomeTitleBarDoubleClickPreference(QObject* parent) : QObject(parent) {
    refresh();
}

std::optional<std::string> QtGnomeTitleBarDoubleClickPreference::actionOnDoubleClick() const {
    refresh();
    return value_;
}

std::optional<std::string> QtGnomeTitleBarDoubleClickPreference::fromGsettingsOutput(const std::string& output) {
    std::string value = output;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    // "'toggle-maximize'" with its newline ends as "toggle-maximize", which titleBarPressAction()
    // reads as zoom.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    if (value == "minimize") return "Minimize";
    if (value == "none") return "None";
    return value;
}

void QtGnomeTitleBarDoubleClickPreference::refresh() const {
    if (process_ != nullptr) return;
    auto* self = const_cast<QtGnomeTitleBarDoubleClickPreference*>(this);
    process_ = new QProcess(self);
    QObject::connect(process_, &QProcess::finished, self, [self](int exitCode, QProcess::ExitStatus status) {
        const bool read = status == QProcess::NormalExit && exitCode == 0;
        // A failed run clears the earlier value instead of keeping it.
        self->value_ = read ? fromGsettingsOutput(self->process_->readAllStandardOutput().toStdString()) : std::nullopt;
        // The process is still emitting this signal, so it is deleted later; the null pointer lets
        // the next refresh() start a read.
        self->process_->deleteLater();
        self->process_ = nullptr;
    });
    QObject::connect(process_, &QProcess::errorOccurred, self, [self](QProcess::ProcessError error) {
        // QProcess emits no finished signal when the program cannot start, so only that case is
        // cleared up here; a crash is handled by the handler above.
        if (error != QProcess::FailedToStart) return;
        self->value_.reset();
        self->process_->deleteLater();
        self->process_ = nullptr;
    });
    process_->start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.preferences"),
                     QStringLiteral("action-double-click-titlebar")});
}

}  // namespace lumenvale
