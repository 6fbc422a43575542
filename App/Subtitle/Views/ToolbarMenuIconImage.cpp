/*
 * Draws the small icons of the toolbar pull-downs. ToolbarMenuIconImage::draw() picks the way of
 * painting by the kind of icon held in the variant: a tinted symbol, a symbol filled with a
 * rainbow gradient, a picture from the resources, or a chip put together from shapes. Pictures
 * come through a cache of pixmaps shared by the whole process. The disabled and highlighted flags
 * are turned into colours or opacity here.
 */
#include "App/Subtitle/Views/ToolbarMenuIconImage.hpp"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <map>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// Created at first use and not at program start, since a QPixmap needs the application object to
// exist. There is no lock, so calls belong on the GUI thread, as QPixmap itself does.
std::map<std::string, QPixmap>& toolbarMenuIconImages() {
    static std::map<std::string, QPixmap> cache;
    return cache;
}

QColor toolbarMenuIconSymbolColor(bool disabled, bool highlighted) {
    if (disabled) return Theme::white(0.4);
    return highlighted ? QColor(Qt::white) : Theme::white(0.75);
}

// A side of 0 gives an empty rectangle at the centre, which draw() grows to the size of a picture.
QRectF toolbarMenuIconCentred(const QRectF& frame, double side) {
    return QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

void toolbarMenuIconRainbow(QPainter& painter, const std::string& name, const QRectF& target, double opacity) {
    // The symbol as a mask, the gradient painted through it.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // The buffer is in device pixels, so 14 points at a ratio of 2 become 28 pixels; setting the
    // ratio on the image lets the drawing below stay in points.
    QImage image((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The block ends this painter before the image is drawn, so that all of its painting is
        // finished by then.
        QPainter mask(&image);
        mask.setRenderHint(QPainter::Antialiasing);
        SymbolImages::draw(mask, name, QRectF(QPointF(), target.size()), Qt::white);
        // SourceIn keeps new paint only where the image already has alpha, so the gradient takes
        // on the symbol's shape and soft edges and replaces the white.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, 0), QPointF(target.width(), target.height()));
        const QColor colours[] = {Qt::red, QColor(255, 149, 0), Qt::yellow, Qt::green, Qt::blue, QColor(175, 82, 222)};
        // Six colours make five steps: the stops are 0, 0.2, 0.4, 0.6, 0.8 and 1.
        for (int index = 0; index < 6; ++index) gradient.setColorAt(index / 5.0, colours[index]);
        mask.fillRect(QRectF(QPointF(), target.size()), gradient);
    }
    painter.save();
    // Multiplied, so that the opacity already set on the painter still counts: 0.5 there and 0.4
    // here give 0.2.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(target.topLeft(), image);
    painter.restore();
}

}  // namespace

// Only a picture that loaded is cached. A missing or unreadable one returns nothing and is tried
// again at the next call.
std::optional<QPixmap> ToolbarMenuIconImageCache::image(const std::string& name, const std::string& extension) {
    const std::string key = name + "." + extension;
    auto& cache = toolbarMenuIconImages();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    const QString path = QStringLiteral(":/Resources/") + QString::fromStdString(key);
    if (!QFile::exists(path)) return std::nullopt;
    QImage loaded;
    if (extension == "svg") {
        // Drawn at four times the 16 point frame, sharp on dense screens once scaled down.
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) return std::nullopt;
        loaded = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        loaded.fill(Qt::transparent);
        QPainter painter(&loaded);
        renderer.render(&painter);
    } else {
        loaded = QImage(path);
    }
    if (loaded.isNull()) return std::nullopt;
    QPixmap pixmap = QPixmap::fromImage(loaded);
    cache.emplace(key, pixmap);
    return pixmap;
}

bool ToolbarMenuIconImageCache::isCached(const std::string& name, const std::string& extension) {
    return toolbarMenuIconImages().contains(name + "." + extension);
}

QColor RecogniserChipToolbarIcon::chipColor(bool disabled, bool highlighted) {
    if (highlighted && !disabled) return Qt::white;
    return Theme::white(disabled ? 0.34 : 0.82);
}

void RecogniserChipToolbarIcon::draw(QPainter& painter, const QRectF& frame, bool disabled, bool highlighted) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor chip = chipColor(disabled, highlighted);
    const QPointF centre = frame.center();
    const auto pin = [&](double x, double y, double width, double height) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, width, height), 0.5, 0.5);
        painter.fillPath(path, chip);
    };
    // Four pins a side, 1.2 apart; the two columns (rows) stand 10 apart, so 1 of each pin shows past the body.
    constexpr double spacing = 1.2;
    // 4 * 1.5 + 3 * 1.2 = 9.6, so the pins start at -4.8, -2.1, 0.6 and 3.3 from the centre and
    // the last one ends at 4.8, within the body's half side of 6.
    constexpr double run = 4 * 1.5 + 3 * spacing;
    for (int index = 0; index < 4; ++index) {
        const double along = -run / 2 + index * (1.5 + spacing);
        pin(centre.x() - 7, centre.y() + along, 2, 1.5);
        pin(centre.x() + 5, centre.y() + along, 2, 1.5);
        pin(centre.x() + along, centre.y() - 7, 1.5, 2);
        pin(centre.x() + along, centre.y() + 5, 1.5, 2);
    }
    // Filled after the pins, because it has to hide their inner halves: a pin spans 5 to 7 from
    // the centre and the body ends at 6.
    const QRectF body(centre - QPointF(6, 6), QSizeF(12, 12));
    QPainterPath shadow;
    // Half a point larger on each side and half a point lower, so the shadow shows 0.5 at the left
    // and right, 1 below and nothing above.
    shadow.addRoundedRect(body.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5), 3.5, 3.5);
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.16f));
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, 3, 3);
    painter.fillPath(bodyPath, chip);
    constexpr double mark = 7.2;
    SymbolImages::draw(painter, "apple.logo", QRectF(centre - QPointF(mark / 2, mark / 2 + 0.1), QSizeF(mark, mark)),
                       QColor::fromRgbF(0, 0, 0, disabled ? 0.5f : 0.86f));
    painter.restore();
}

void ToolbarMenuIconImage::draw(QPainter& painter, const ToolbarMenuIcon& icon, const QRectF& frame, bool disabled,
                                bool highlighted) {
    const QColor symbolColor = toolbarMenuIconSymbolColor(disabled, highlighted);
    if (const auto* system = std::get_if<ToolbarMenuIcon::System>(&icon.value)) {
        SymbolImages::draw(painter, system->name, toolbarMenuIconCentred(frame, 14), symbolColor);
    } else if (const auto* rainbow = std::get_if<ToolbarMenuIcon::MulticolorSystem>(&icon.value)) {
        toolbarMenuIconRainbow(painter, rainbow->name, toolbarMenuIconCentred(frame, 14), disabled ? 0.4 : 1.0);
    } else if (const auto* resource = std::get_if<ToolbarMenuIcon::ResourceImage>(&icon.value)) {
        if (auto image = ToolbarMenuIconImageCache::image(resource->name, resource->extension)) {
            // Fits the picture into a square of 11.5 with its proportions kept: 64 by 64 becomes
            // 11.5 by 11.5, 40 by 20 becomes 11.5 by 5.75. Smaller pictures are enlarged.
            const QSizeF fitted = QSizeF(image->size()).scaled(QSizeF(11.5, 11.5), Qt::KeepAspectRatio);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setOpacity(painter.opacity() * (disabled ? 0.4 : 1.0));
            painter.drawPixmap(toolbarMenuIconCentred(frame, 0).adjusted(-fitted.width() / 2, -fitted.height() / 2,
                                                                         fitted.width() / 2, fitted.height() / 2),
                               *image, QRectF(image->rect()));
            painter.restore();
        } else {
            SymbolImages::draw(painter, "square", toolbarMenuIconCentred(frame, 12), symbolColor);
        }
    } else {
        // Taken by whatever the three tests above did not match.
        RecogniserChipToolbarIcon::draw(painter, frame, disabled, highlighted);
    }
}

}  // namespace lumenvale
