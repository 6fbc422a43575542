#include "App/Desktop/QtFilePanel.hpp"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace {

// Name filters match letter case exactly on Linux, so every pattern is offered in both cases.
QString nameFilter(FilePanel::ContentType type) {
    QStringList extensions;
    QString label;
    switch (type) {
        case FilePanel::ContentType::mpeg4Audio:
            label = QString::fromStdString(localized("MPEG-4 音频"));
            extensions = {"m4a"};
            break;
        case FilePanel::ContentType::audio:
            label = QString::fromStdString(localized("音频文件"));
            extensions = {"m4a",  "mp3", "wav", "aac", "flac", "ogg", "oga",  "opus", "aif",
                          "aiff", "caf", "wma", "mp4", "amr",  "3gp", "webm", "mka",  "ac3"};
            break;
        case FilePanel::ContentType::html:
            label = QString::fromStdString(localized("HTML 文档"));
            extensions = {"html", "htm"};
            break;
        case FilePanel::ContentType::pdf:
            label = QString::fromStdString(localized("PDF 文档"));
            extensions = {"pdf"};
            break;
    }
    QStringList patterns;
    for (const auto& extension : extensions) patterns << "*." + extension << "*." + extension.toUpper();
    return label + " (" + patterns.join(' ') + ")";
}

QString defaultSuffix(FilePanel::ContentType type) {
    switch (type) {
        case FilePanel::ContentType::mpeg4Audio: return QStringLiteral("m4a");
        case FilePanel::ContentType::html: return QStringLiteral("html");
        case FilePanel::ContentType::pdf: return QStringLiteral("pdf");
        case FilePanel::ContentType::audio: break;
    }
    return {};
}

std::optional<std::filesystem::path> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(files.first()).toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtFilePanel::runSavePanel(const SaveRequest& request) {
    QFileDialog dialog(nullptr, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(request.allowedType));
    // A name typed without its extension gets the one of the saved type.
    if (const QString suffix = defaultSuffix(request.allowedType); !suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!request.canCreateDirectories) dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.selectFile(QString::fromStdString(request.proposedName));
    return chosenFile(dialog);
}

std::optional<std::filesystem::path> QtFilePanel::runOpenPanel(const OpenRequest& request) {
    QFileDialog dialog(nullptr, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(request.allowedType));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    return chosenFile(dialog);
}

}  // namespace lumenvale
