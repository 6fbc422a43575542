/*
 * Paints a coloured tile in layers: shadow, tile, white glyph, then a thin gloss line on the edge.
 * glyph() picks the kind of glyph and glyphFrame() places it in tile coordinates, which paintEvent
 * shifts by the margin into widget coordinates.
 */
#include "App/Views/Icons/GlyphSquare.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"

namespace lumenvale {

GlyphSquare::GlyphSquare(std::optional<std::string> systemImage, std::optional<LucideIconKind> lucideIcon,
                         QColor color, double size, QWidget* parent)
    : QWidget(parent), systemImage_(std::move(systemImage)), lucideIcon_(lucideIcon), color_(color), size_(size) {
    // Rounded up so that a fractional tile still fits: 20.5 + 2 = 22.5 gives a side of 23.
    const int side = static_cast<int>(std::ceil(size + 2 * margin));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The line icon wins when both are given. The result also tells paintEvent which optional holds a
// value and may be dereferenced.
GlyphSquare::Glyph GlyphSquare::glyph(const std::optional<std::string>& systemImage,
                                      const std::optional<LucideIconKind>& lucideIcon) {
    if (lucideIcon) return Glyph::lucide;
    if (systemImage) return Glyph::symbol;
    return Glyph::none;
}

// In a tile of 20 a line icon is 13.2 square and starts at (3.4, 3.4). The microphone is 10.4 × 13
// and moves from (4.8, 3.5) to (5, 3.2).
QRectF GlyphSquare::glyphFrame(Glyph glyph, const std::optional<std::string>& systemImage, double size) {
    const QPointF centre(size / 2, size / 2);
    const auto centred = [&](double width, double height) {
        return QRectF(centre - QPointF(width / 2, height / 2), QSizeF(width, height));
    };
    switch (glyph) {
        case Glyph::lucide: return centred(size * 0.66, size * 0.66);
        case Glyph::symbol:
            // The microphone is tall and narrow, and sits a little off its optical centre.
            if (systemImage == "mic.fill") return centred(size * 0.52, size * 0.65).translated(size * 0.01, -size * 0.015);
            return centred(size * 0.64, size * 0.64);
        case Glyph::none: return {};
    }
    return {};
}

void GlyphSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(margin, margin, size_, size_);
    const double radius = size_ * 0.27;
    QPainterPath shadow;
    // One unit lower than the tile, which uses up the bottom margin: a tile of 20 spans 1 to 21
    // and its shadow ends at 22.
    shadow.addRoundedRect(tile.translated(0, 1), radius, radius);
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.28f));
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    painter.fillPath(shape, color_);

    const Glyph kind = glyph(systemImage_, lucideIcon_);
    const QRectF frame = glyphFrame(kind, systemImage_, size_).translated(margin, margin);
    if (kind == Glyph::lucide) {
        LucideIcon::draw(painter, *lucideIcon_, frame, Qt::white);
    } else if (kind == Glyph::symbol) {
        SymbolImages::draw(painter, *systemImage_, frame, Qt::white);
    }

    // Overlay mixes the faint white line with the colours beneath it, so it comes last; set
    // earlier, it would also change how the tile and glyph are blended.
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    QPainterPath gloss;
    gloss.addRoundedRect(tile.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 0.5));
    painter.drawPath(gloss);
}

}  // namespace lumenvale
