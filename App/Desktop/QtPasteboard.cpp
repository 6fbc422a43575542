/*
 * Replaces the contents of Qt's clipboard with plain text decoded from UTF-8, using the string's
 * size rather than a terminating zero.
 */
#include "App/Desktop/QtPasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace lumenvale {

void QtPasteboard::writeString(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QtPasteboard& QtPasteboard::shared() {
    static QtPasteboard pasteboard;
    return pasteboard;
}

}  // namespace lumenvale
