/*
 * Turns an icon kind into a parsed SVG renderer and paints such renderers in a single colour. A
 * request goes from the in-memory map to a file lookup, then to the injected loader, and only a
 * non-null result is stored. Loading and drawing are static and independent of the map, so code
 * with its own cache can use both.
 */
#include "App/Views/Icons/LucideIconImageCache.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace lumenvale {

LucideIconImageCache::LucideIconImageCache(ImageLoader load, QString bundleFolder)
    : load_(std::move(load)), bundleFolder_(std::move(bundleFolder)) {}

LucideIconImageCache& LucideIconImageCache::shared() {
    static LucideIconImageCache cache;
    return cache;
}

LucideIconImageCache::Image LucideIconImageCache::image(LucideIconKind kind) {
    // The map is consulted before the file system, so a file that changes after its first
    // successful load is not picked up.
    if (const auto found = cache_.find(kind); found != cache_.end()) return found->second;
    const auto url = resourceURL(kind);
    if (!url) return nullptr;
    Image loaded = load_(*url);
    if (!loaded) return nullptr;
    cache_.emplace(kind, loaded);
    return loaded;
}

std::optional<QString> LucideIconImageCache::resourceURL(LucideIconKind kind) const {
    // The length is passed along with the pointer, so the name need not end in a null byte.
    const QString file = QString::fromUtf8(resourceName(kind).data(), static_cast<qsizetype>(resourceName(kind).size())) +
                         QStringLiteral(".svg");
    const QString bundled = bundleFolder_ + QLatin1Char('/') + file;
    if (QFileInfo(bundled).isFile()) return bundled;
    // The working directory is read on each lookup, so this fallback follows a later change of
    // directory.
    const QString local = QDir::current().absoluteFilePath(QStringLiteral("Resources/") + file);
    if (QFileInfo(local).isFile()) return local;
    return std::nullopt;
}

LucideIconImageCache::Image LucideIconImageCache::loadSvg(const QString& path) {
    auto renderer = std::make_shared<QSvgRenderer>(path);
    // The renderer's constructor reports no failure, so a missing or malformed file shows up only
    // here.
    if (!renderer->isValid()) return nullptr;
    return renderer;
}

void LucideIconImageCache::drawTemplate(QPainter& painter, QSvgRenderer& image, const QRectF& target,
                                        const QColor& color) {
    // A 24x12 drawing in a 16x16 target becomes 16x8, and the frame below starts 4 down from the
    // target's top. A drawing or target without area leaves nothing to paint.
    QSizeF fitted = QSizeF(image.defaultSize()).scaled(target.size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty()) return;
    const QRectF frame(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    // Drawn at device resolution, then every drawn pixel takes the colour: the SVG's own colours do not matter.
    // The painter may draw into a widget redirected to a 2x pixmap: its scale tells the pixel density.
    const QTransform device = painter.deviceTransform();
    // The lengths of the transformed unit vectors, not m11 and m22 alone: a quarter turn at scale
    // 2 has m11 = 0 and m12 = 2, and still yields 2.
    const qreal scale = std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    // The largest value, not the product, because the transform and the device may both report the
    // same density. The floor of 1 keeps a scaled-down painter from getting a coarser shape.
    const qreal ratio = std::max({1.0, scale, painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0});
    // Rounded up so that a fractional size loses no pixel: 15 at ratio 1.25 is 18.75 and gets 19.
    QImage shape(QSize(static_cast<int>(std::ceil(fitted.width() * ratio)),
                       static_cast<int>(std::ceil(fitted.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        image.render(&shapePainter);
        // SourceIn keeps the alpha already in the image and replaces its colour, so a half-covered
        // edge pixel stays half covered in the new colour. It must follow the render, which
        // supplies that alpha.
        shapePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shapePainter.fillRect(shape.rect(), color);
    }
    // Set only after the shape is painted, so that the painter above worked in raw pixels and
    // shape.rect() covered the whole image.
    shape.setDevicePixelRatio(ratio);
    painter.drawImage(frame, shape);
}

}  // namespace lumenvale
