#pragma once
#include <QWidget>

#include "App/Views/Window/BackgroundDragQuery.hpp"

class QWindow;

namespace lumenvale {

// Behind a panel that may live in a child window: a press drags the parent window when there is one, else the
// own window.
class ParentWindowDragBackground final : public QWidget, public BackgroundDragQuery {
public:
    explicit ParentWindowDragBackground(QWidget* parent = nullptr) : QWidget(parent) {}
    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }

    // The window a press here moves; null when the widget is not in a shown window.
    QWindow* windowToMove() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace lumenvale
