#include "App/Desktop/QtFilePanel.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeView>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace {

// Each extension once: the dialog matches names without regard to case (see `prepare`).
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
    for (const auto& extension : extensions) patterns << "*." + extension;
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

std::filesystem::path localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The dialog's own words in Chinese; Qt's are English without a translation installed.
void labelInChinese(QFileDialog& dialog, const std::string& title, const char* fallbackTitle, const char* accept) {
    dialog.setWindowTitle(QString::fromStdString(title.empty() ? localized(fallbackTitle) : title));
    dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(localized("位置：")));
    dialog.setLabelText(QFileDialog::FileName, QString::fromStdString(localized("文件名：")));
    dialog.setLabelText(QFileDialog::FileType, QString::fromStdString(localized("文件类型：")));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(localized(accept)));
    dialog.setLabelText(QFileDialog::Reject, QString::fromStdString(localized("取消")));
}

// Names match their filter in any letter case ("LECTURE.MP3"), and the dialog comes up wide enough that the size,
// type and date columns read in full beside the names, within the screen.
void prepare(QFileDialog& dialog) {
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (files == nullptr) return;
    QHeaderView* header = files->header();
    const QFontMetrics metrics(files->font());
    const QString sampleDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    for (const auto& [section, sample] : {std::pair{1, QStringLiteral("1023.9 MB")}, std::pair{2, QStringLiteral("mp3 文件")},
                                          std::pair{3, sampleDate}}) {
        const QString title = files->model() != nullptr
                                  ? files->model()->headerData(section, Qt::Horizontal).toString()
                                  : QString();
        const int wanted = std::max(metrics.horizontalAdvance(sample), metrics.horizontalAdvance(title)) + 28;
        if (header->sectionSize(section) < wanted) header->resizeSection(section, wanted);
    }
    int columns = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (!header->isSectionHidden(section)) columns += header->sectionSize(section);
    }
    auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"));
    const int placesWidth = places != nullptr ? std::max(places->sizeHint().width(), 150) : 0;
    QSize wanted(placesWidth + columns + 96, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(40, 40));
    }
    dialog.resize(wanted);
}

// The window the panel was asked from: the dialog belongs to it, so that window counts the dialog as its own (it stays
// lifted above the kept-on-top windows while the dialog is up) and the desktop keeps the dialog over it.
QWidget* askingWindow() { return QApplication::activeWindow(); }

}  // namespace

std::filesystem::path QtFilePanel::startFolder(ContentType type) const {
    if (lastFolder_ && isFolder(*lastFolder_)) return *lastFolder_;
    const auto location = type == ContentType::html || type == ContentType::pdf ? QStandardPaths::DocumentsLocation
                                                                                : QStandardPaths::MusicLocation;
    const std::filesystem::path named = localPath(QStandardPaths::writableLocation(location));
    if (isFolder(named)) return named;
    return localPath(QDir::homePath());
}

std::optional<std::filesystem::path> QtFilePanel::chosen(QFileDialog& dialog) {
    const int result = dialog.exec();
    // The dialog's widgets cache their frames and icons in Qt's pixmap cache under keys of their own palettes, which
    // no later dialog finds: some 0.4 MB a dialog, kept until the cache's 10 MB limit. Emptying the whole cache only
    // makes the windows draw their own few entries again.
    QPixmapCache::clear();
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    const std::filesystem::path file = localPath(files.first());
    lastFolder_ = file.parent_path();
    return file;
}

std::optional<std::filesystem::path> QtFilePanel::runSavePanel(const SaveRequest& request) {
    QFileDialog dialog(askingWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // After the modes: setting them puts Qt's own button texts back.
    labelInChinese(dialog, request.title, "另存为", "保存");
    prepare(dialog);
    dialog.setDirectory(QFile::decodeName(startFolder(request.allowedType).c_str()));
    dialog.setNameFilter(nameFilter(request.allowedType));
    // A name typed without its extension gets the one of the saved type.
    if (const QString suffix = defaultSuffix(request.allowedType); !suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!request.canCreateDirectories) dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.selectFile(QString::fromStdString(request.proposedName));
    return chosen(dialog);
}

std::optional<std::filesystem::path> QtFilePanel::runOpenPanel(const OpenRequest& request) {
    QFileDialog dialog(askingWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    labelInChinese(dialog, request.title, "打开", "打开");
    prepare(dialog);
    if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setDirectory(QFile::decodeName(startFolder(request.allowedType).c_str()));
    dialog.setNameFilter(nameFilter(request.allowedType));
    return chosen(dialog);
}

}  // namespace lumenvale
