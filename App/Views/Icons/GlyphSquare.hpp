#pragma once
#include <QColor>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <string>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

// A coloured rounded tile with a white glyph: a line icon when one is given, else a symbol, else bare. The widget
// is 2 wider and 2 higher than the tile, which sits 1 in from the left and top, to make room for its shadow.
class GlyphSquare final : public QWidget {
public:
    GlyphSquare(std::optional<std::string> systemImage, std::optional<LucideIconKind> lucideIcon, QColor color,
                double size, QWidget* parent = nullptr);

    enum class Glyph { lucide, symbol, none };
    static Glyph glyph(const std::optional<std::string>& systemImage, const std::optional<LucideIconKind>& lucideIcon);
    // The glyph's frame in a tile of `size` at the origin.
    static QRectF glyphFrame(Glyph glyph, const std::optional<std::string>& systemImage, double size);
    static constexpr double margin = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> systemImage_;
    std::optional<LucideIconKind> lucideIcon_;
    QColor color_;
    double size_;
};

}  // namespace lumenvale
