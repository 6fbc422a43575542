#pragma once
#include <QWidget>

namespace lumenvale::testing {

// A widget's frame in `ancestor`'s coordinates.
inline QRect frameIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Lays `widget` out at `width` with the height its layout asks for at that width, as a pane column would.
inline void layOutAtWidth(QWidget& widget, int width) {
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
}

// A control of a fixed size standing in for a switch or a menu.
inline QWidget* fixedControl(int width, int height) {
    auto* control = new QWidget;
    control->setFixedSize(width, height);
    return control;
}

}  // namespace lumenvale::testing
