#include "App/Desktop/QtDesktopOpener.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <system_error>

#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

bool QtDesktopOpener::openFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // A symbolic link could point the file manager at a file; only a real folder goes out.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) {
        LumenvaleLog::ui().notice("Lumenvale refused to open something that is not a real folder");
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

bool QtDesktopOpener::openURL(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.isValid() ? parsed.scheme() : QString();
    // Web pages go to the browser and mail addresses to the mail program; nothing else leaves the application.
    const bool web = scheme == QStringLiteral("https") && !parsed.host().isEmpty();
    const bool mail = scheme == QStringLiteral("mailto") && parsed.path().contains(QLatin1Char('@'));
    if (!web && !mail) {
        LumenvaleLog::ui().notice([&] {
            return "Lumenvale refused to open an address with scheme \"" + scheme.toStdString() + "\"";
        });
        return false;
    }
    if (!QDesktopServices::openUrl(parsed)) {
        LumenvaleLog::ui().notice([&] { return "Lumenvale found no program to open a " + scheme.toStdString() + " address"; });
        return false;
    }
    return true;
}

QtDesktopOpener& QtDesktopOpener::shared() {
    static QtDesktopOpener opener;
    return opener;
}

}  // namespace lumenvale
