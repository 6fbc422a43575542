/*
 * Takes a picture of a widget tree after switching off the opacity effects that have no visible
 * result, then switches the same ones back on.
 */
#include "App/Views/Look/RenderedWidget.hpp"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <vector>

namespace lumenvale {

QPixmap renderedWidget(QWidget& widget, qreal pixelRatio) {
    const qreal ratio = pixelRatio > 0 ? pixelRatio : widget.devicePixelRatioF();
    std::vector<QPointer<QGraphicsOpacityEffect>> setAside;
    for (auto* effect : widget.findChildren<QGraphicsOpacityEffect*>()) {
        // An effect that is translucent or has a mask does change pixels and stays on. One already
        // disabled is not recorded, so it is not enabled by mistake afterwards.
        if (effect->isEnabled() && effect->opacity() >= 1 && effect->opacityMask().style() == Qt::NoBrush) {
            effect->setEnabled(false);
            setAside.emplace_back(effect);
        }
    }
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (const auto& effect : setAside) {
        // Painting runs the widgets' own code, so an effect deleted meanwhile is skipped through
        // its QPointer.
        if (effect) effect->setEnabled(true);
    }
    return picture;
}

}  // namespace lumenvale
