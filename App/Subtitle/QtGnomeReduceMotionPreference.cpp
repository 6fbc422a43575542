/*
 * Asks GNOME once, through a gsettings child process, whether animations are enabled, and stores
 * the opposite as the reduce-motion answer. The constructor does not wait, so the answer arrives
 * later through the event loop.
 */
#include "App/Subtitle/QtGnomeReduceMotionPreference.hpp"

#include <QProcess>

namespace lumenvale {

QtGnomeReduceMotionPreference::QtGnomeReduceMotionPreference(QObject* parent) : QObject(parent) {
    process_ = new QProcess(this);
    QObject::connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // A failed run leaves reduceMotion_ as it was.
        if (status == QProcess::NormalExit && exitCode == 0) {
            reduceMotion_ = reducesMotion(process_->readAllStandardOutput().toStdString());
        }
        process_->deleteLater();
        process_ = nullptr;
    });
    QObject::connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never started emits no finished signal, so it is released here; after a
        // crash, finished does that.
        if (error != QProcess::FailedToStart || process_ == nullptr) return;
        process_->deleteLater();
        process_ = nullptr;
    });
    process_->start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("enable-animations")});
}

bool QtGnomeReduceMotionPreference::reducesMotion(const std::string& gsettingsOutput) {
    std::string value = gsettingsOutput;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    // Output "false\n" is trimmed to "false" and gives true.
    return value == "false";
}

}  // namespace lumenvale
