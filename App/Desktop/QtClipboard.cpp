/*
 * Puts plain text on the system clipboard, converting it from UTF-8 by its byte length, so an
 * embedded zero byte does not cut it short.
 */
#include "App/Desktop/QtClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace lumenvale {

void QtClipboard::writeString(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QtClipboard& QtClipboard::shared() {
    static QtClipboard clipboard;
    return clipboard;
}

}  // namespace lumenvale
