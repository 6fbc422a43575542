/*
 * Builds a one-button message box, fits it to its text and opens it without waiting for an answer;
 * the returned pointer must not be used once the box has closed.
 */
#include "App/Views/Window/WindowNotice.hpp"

#include "App/Views/QtString.hpp"
#include "App/Views/Window/MessageBoxWidth.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

QMessageBox* openWindowNotice(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::NoButton, over);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(box->addButton(qt(localized("好")), QMessageBox::AcceptRole));
    fitMessageBoxToText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no window to block, so the box blocks the whole application
    // instead.
    box->setWindowModality(over != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}

}  // namespace lumenvale
