/*
 * Draws a line icon tinted with a given colour, or a fallback symbol when the cache has no image
 * for it. The widget and the static draw functions share one drawing path, so an icon inside a
 * button looks the same as one that stands alone.
 */
#include "App/Views/Icons/LucideIcon.hpp"

#include <QPainter>
#include <cmath>

#include "App/Views/Icons/LucideIconImageCache.hpp"
#include "App/Views/Icons/SymbolImages.hpp"

namespace lumenvale {

namespace {
// The compiled-in icon images never change: one cache serves the whole process, as a pixmap cache would.
LucideIconImageCache& processIconImages() { return LucideIconImageCache::shared(); }
}  // namespace

// The colour is read from the palette once, here; setColor changes it later. A cache passed in is
// kept by reference and must outlive the widget.
LucideIcon::LucideIcon(LucideIconKind kind, double size, QWidget* parent, LucideIconImageCache* cache)
    : QWidget(parent),
      kind_(kind),
      size_(size),
      color_(palette().color(QPalette::WindowText)),
      cache_(cache != nullptr ? *cache : processIconImages()) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LucideIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

// Makes the same choice as draw, so the two must change together. Without an image, a size of 20
// gives a glyph side of 16.4.
LucideIcon::Content LucideIcon::content() const {
    if (cache_.image(kind_)) return {false, size_};
    return {true, size_ * fallbackScale};
}

void LucideIcon::draw(QPainter& painter, LucideIconKind kind, const QRectF& square, const QColor& color,
                      LucideIconImageCache& cache) {
    if (const auto image = cache.image(kind)) {
        LucideIconImageCache::drawTemplate(painter, *image, square, color);
        return;
    }
    const double side = square.width() * fallbackScale;
    // The smaller fallback stays centred: in a square of 24 it is 19.68 wide, 2.16 in from each
    // side.
    const QRectF glyph(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SymbolImages::draw(painter, fallbackSymbol, glyph, color);
}

void LucideIcon::draw(QPainter& painter, LucideIconKind kind, const QRectF& square, const QColor& color) {
    draw(painter, kind, square, color, processIconImages());
}

void LucideIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget's side is rounded up, so a fractional icon is centred in it: 18.5 in 19 starts at
    // 0.25.
    const QRectF square(QPointF((width() - size_) / 2, (height() - size_) / 2), QSizeF(size_, size_));
    draw(painter, kind_, square, color_, cache_);
}

}  // namespace lumenvale
