#pragma once
#include <QPixmap>
#include <QRectF>
#include <optional>
#include <string>

#include "App/Subtitle/ToolbarMenuIcon.hpp"

class QPainter;

namespace lumenvale {

// Images of the application's resources for menu labels, loaded once each and kept for the process. A missing file
// is not remembered, so it is looked for again next time. GUI thread only.
namespace ToolbarMenuIconImageCache {
// The resource "name.extension", sized to 16 × 16; none when it is missing or does not load.
std::optional<QPixmap> image(const std::string& name, const std::string& extension);
bool isCached(const std::string& name, const std::string& extension);
}  // namespace ToolbarMenuIconImageCache

// The icon of a menu label in its 16 × 16 frame.
namespace ToolbarMenuIconImage {
constexpr double side = 16;
void draw(QPainter& painter, const ToolbarMenuIcon& icon, const QRectF& frame, bool disabled, bool highlighted);
}  // namespace ToolbarMenuIconImage

// A microchip with an apple mark, drawn in the chip colour inside the 16 × 16 icon frame.
namespace RecogniserChipToolbarIcon {
QColor chipColor(bool disabled, bool highlighted);
void draw(QPainter& painter, const QRectF& frame, bool disabled, bool highlighted);
}  // namespace RecogniserChipToolbarIcon

}  // namespace lumenvale
