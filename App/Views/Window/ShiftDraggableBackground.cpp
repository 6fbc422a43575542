/*
 * Answers whether a press on this background may move the window by reading the keyboard modifiers
 * at the moment it is asked.
 */
#include "App/Views/Window/ShiftDraggableBackground.hpp"

#include <QGuiApplication>

namespace lumenvale {

ShiftDraggableBackground::ShiftDraggableBackground(QWidget* parent, Modifiers modifiers)
    : QWidget(parent), modifiers_(std::move(modifiers)) {
    if (!modifiers_) modifiers_ = [] { return QGuiApplication::keyboardModifiers(); };
}

bool ShiftDraggableBackground::mouseDownCanMoveWindow(const QPoint&) const { return canMoveWindow(modifiers_()); }

}  // namespace lumenvale
