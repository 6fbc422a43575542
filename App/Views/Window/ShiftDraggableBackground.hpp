#pragma once
#include <QWidget>
#include <functional>

#include "App/Views/Window/BackgroundDragQuery.hpp"

namespace lumenvale {

// Over a list row: a press here moves the window unless Shift is held (Shift extends the selection instead).
class ShiftDraggableBackground final : public QWidget, public BackgroundDragQuery {
public:
    // The modifiers of the event being handled; the application's by default.
    using Modifiers = std::function<Qt::KeyboardModifiers()>;

    explicit ShiftDraggableBackground(QWidget* parent = nullptr, Modifiers modifiers = {});
    bool mouseDownCanMoveWindow(const QPoint& position) const override;

    static bool canMoveWindow(Qt::KeyboardModifiers modifiers) { return !modifiers.testFlag(Qt::ShiftModifier); }

private:
    Modifiers modifiers_;
};

}  // namespace lumenvale
