#include "App/Views/Icons/LumenvaleAppIcon.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace lumenvale::LumenvaleAppIcon {

QIcon icon() {
    // Pixmaps rather than the SVG engine: X11 hands window managers pixmaps, and a missing icon-engine plugin
    // would leave the icon empty.
    static const QIcon drawn = [] {
        QIcon made;
        QSvgRenderer renderer{QString::fromLatin1(resource)};
        if (!renderer.isValid()) return made;
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return drawn;
}

}  // namespace lumenvale::LumenvaleAppIcon
