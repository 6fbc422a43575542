#pragma once
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "App/Look/LucideIconKind.hpp"

class QPainter;
class QSvgRenderer;

namespace lumenvale {

// The line icons, loaded once per kind for the life of the process. A file that cannot be found or read is not
// remembered, so the next draw looks again. GUI thread only.
class LucideIconImageCache {
public:
    using Image = std::shared_ptr<QSvgRenderer>;
    // Reads an SVG file; null when it cannot be read.
    using ImageLoader = std::function<Image(const QString& path)>;

    // `bundleFolder` is the main bundle: by default the resources compiled into the program.
    explicit LucideIconImageCache(ImageLoader load = loadSvg, QString bundleFolder = QStringLiteral(":/Resources"));

    static LucideIconImageCache& shared();

    Image image(LucideIconKind kind);
    // The bundle's file, else "Resources/<name>.svg" under the working directory, else none.
    std::optional<QString> resourceURL(LucideIconKind kind) const;

    static Image loadSvg(const QString& path);
    // Draws an icon as a template: its shape, fitted into `target` with its aspect ratio, in `color`.
    static void drawTemplate(QPainter& painter, QSvgRenderer& image, const QRectF& target, const QColor& color);

private:
    ImageLoader load_;
    QString bundleFolder_;
    std::map<LucideIconKind, Image> cache_;
};

}  // namespace lumenvale
