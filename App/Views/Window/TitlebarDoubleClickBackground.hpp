#pragma once
#include <QWidget>

#include "App/Views/Window/BackgroundDragQuery.hpp"
#include "App/Window/TitleBarDoubleClickAction.hpp"

namespace lumenvale {

class TitleBarDoubleClickPreference;

// A window's own title band: a press drags the window, a double click does the desktop's title-bar action.
class TitlebarDoubleClickBackground final : public QWidget, public BackgroundDragQuery {
public:
    TitlebarDoubleClickBackground(const TitleBarDoubleClickPreference& preference, QWidget* parent = nullptr);
    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }

    // What a press with `clickCount` clicks does in this widget's window.
    TitleBarDoubleClickAction actionFor(int clickCount) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // `globalPress`: where the press that asks for a drag happened.
    void perform(TitleBarDoubleClickAction action, QPointF globalPress = {});

    const TitleBarDoubleClickPreference& preference_;
};

}  // namespace lumenvale
