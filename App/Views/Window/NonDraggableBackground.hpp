#pragma once
#include <QWidget>

#include "App/Views/Window/BackgroundDragQuery.hpp"

namespace lumenvale {

// Behind a slider or a progress bar: a press here never moves the window.
class NonDraggableBackground final : public QWidget, public BackgroundDragQuery {
public:
    explicit NonDraggableBackground(QWidget* parent = nullptr) : QWidget(parent) {}
    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }
};

}  // namespace lumenvale
