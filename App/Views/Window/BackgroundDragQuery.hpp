#pragma once

class QPoint;

namespace lumenvale {

// Asked of the widgets under a press that no widget took: a press on the window's background moves the window
// unless one of them, or a parent up to the window, answers false (a slider's track, a list row with Shift held).
class BackgroundDragQuery {
public:
    virtual ~BackgroundDragQuery() = default;
    // `position` is in the widget's own coordinates.
    virtual bool mouseDownCanMoveWindow(const QPoint& position) const = 0;
};

}  // namespace lumenvale
