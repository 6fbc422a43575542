#pragma once
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <optional>
#include <string_view>

class QPainter;

namespace lumenvale {

// Line-icon stand-ins for the symbol names the models use ("doc.on.doc.fill", "waveform", …): one table from
// symbol name to a compiled-in SVG, drawn tinted like the line icons. GUI thread only.
namespace SymbolImages {

// The SVG's name without extension, or none for a symbol the table does not know.
std::optional<std::string_view> resourceName(std::string_view symbol);
// Every symbol the table maps, in table order.
std::vector<std::string_view> symbols();
// Draws the symbol fitted into `target` in `color`; answers false (nothing drawn) for an unknown symbol.
bool draw(QPainter& painter, std::string_view symbol, const QRectF& target, const QColor& color);
// For menus and buttons that take an icon.
QIcon icon(std::string_view symbol, const QColor& color, int side = 16);

}  // namespace SymbolImages

}  // namespace lumenvale
