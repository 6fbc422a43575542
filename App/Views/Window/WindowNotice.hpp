#pragma once
#include <QMessageBox>
#include <QString>

namespace lumenvale {

// A notice with one "好" button, shown over the window it speaks for: window-modal, transient for that window (so
// the window manager stacks it there and raises no other window of the program), never blocking the event loop,
// deleted when closed. Plain text throughout; sized to its message.
QMessageBox* openWindowNotice(QWidget* over, QMessageBox::Icon icon, const QString& title, const QString& text);

}  // namespace lumenvale
