#pragma once
#include <QPixmap>
#include <QWidget>

namespace lumenvale {

// `widget` and its children painted into a pixmap at `pixelRatio` (the widget's own when 0), its window background
// included, as QWidget::grab paints it. Qt paints a child whose opacity effect stands at full opacity at twice its
// offset (or off the picture) when the pixmap's ratio is not 1, while on screen it lies where it should: such effects
// change no pixel, so they are set aside while the picture is painted.
QPixmap renderedWidget(QWidget& widget, qreal pixelRatio = 0);

}  // namespace lumenvale
