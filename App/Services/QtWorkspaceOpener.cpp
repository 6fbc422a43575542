#include "App/Services/QtWorkspaceOpener.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <system_error>

namespace lumenvale {

bool QtWorkspaceOpener::openFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // A symbolic link could point the file manager at a file; only a real folder goes out.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

bool QtWorkspaceOpener::openURL(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != "https" || parsed.host().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}

QtWorkspaceOpener& QtWorkspaceOpener::shared() {
    static QtWorkspaceOpener opener;
    return opener;
}

}  // namespace lumenvale
