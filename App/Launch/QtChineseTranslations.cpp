/*
 * Loads Qt's Chinese translations into a translator owned by the application, whose object name
 * marks the installation as done.
 */
#include "App/Launch/QtChineseTranslations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale::QtChineseTranslations {

bool install(QCoreApplication& application) {
    static const auto installedObjectName = QStringLiteral("lumenvaleQtChineseTranslations");
    // A second call finds the named direct child and returns true without loading again.
    if (application.findChild<QTranslator*>(installedObjectName, Qt::FindDirectChildrenOnly) != nullptr) return true;
    auto* translator = new QTranslator(&application);
    translator->setObjectName(installedObjectName);
    // "qt_zh_CN" names the module files (qtbase_zh_CN and the others) the system has.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qt_zh_CN"), folder) &&
        !translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        LumenvaleLog::app().error("Qt's Chinese translations not found in " + folder.toStdString());
        // Deleting the translator also removes the named child, so a later call tries again
        // instead of reporting success.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace lumenvale::QtChineseTranslations
