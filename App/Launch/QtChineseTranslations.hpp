#pragma once

class QCoreApplication;

namespace lumenvale {

// Qt's own words (file dialog places and columns, standard buttons, context menus of text fields) in Simplified
// Chinese, as the rest of the program speaks: Qt's translations as the system ships them.
namespace QtChineseTranslations {

// Installs them into `application` once; false when the system has none (the words stay in English then).
bool install(QCoreApplication& application);

}  // namespace QtChineseTranslations

}  // namespace lumenvale
