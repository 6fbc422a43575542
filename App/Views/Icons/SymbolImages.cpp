/*
 * Draws symbols by translating their names through a fixed table into compiled-in SVG files.
 * Parsed drawings are kept in a map owned by this code, separate from the cache of line icons,
 * though loading and tinting are borrowed from that class. Painting into a widget and building an
 * icon both go through draw(), so they share the lookup, the cache and the failure result.
 */
#include "App/Views/Icons/SymbolImages.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "App/Views/Icons/LucideIconImageCache.hpp"

namespace lumenvale {

namespace {

// Symbol name → the lucide drawing that reads closest to it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 74> table = {{
    {"apple.logo", "lucide-apple"},
    {"arrow.clockwise", "lucide-rotate-cw"},
    {"arrow.counterclockwise", "lucide-rotate-ccw"},
    {"arrow.down.left.and.arrow.up.right", "lucide-maximize-2"},
    {"arrow.up.arrow.down", "lucide-arrow-up-down"},
    {"arrow.up.right.and.arrow.down.left", "lucide-minimize-2"},
    {"arrow.up.right.square", "lucide-square-arrow-up-right"},
    {"bolt.fill", "lucide-zap"},
    {"character.bubble", "lucide-message-square-text"},
    {"chart.line.uptrend.xyaxis", "lucide-chart-line"},
    {"checkmark", "lucide-check"},
    {"checkmark.circle", "lucide-circle-check"},
    {"checkmark.circle.fill", "lucide-circle-check-fill"},
    {"chevron.down", "lucide-chevron-down"},
    {"chevron.left", "lucide-chevron-left"},
    {"chevron.right", "lucide-chevron-right"},
    {"chevron.up", "lucide-chevron-up"},
    {"clock.arrow.circlepath", "lucide-history"},
    {"clock.fill", "lucide-history"},
    {"doc.on.doc", "lucide-copy"},
    {"doc.on.doc.fill", "lucide-copy"},
    {"doc.richtext", "lucide-file-text"},
    {"doc.text", "lucide-file-text"},
    {"doc.text.fill", "lucide-file-text"},
    {"doc.text.magnifyingglass", "lucide-file-search"},
    {"dot.radiowaves.left.and.right", "lucide-radio"},
    {"envelope", "lucide-mail"},
    {"eraser", "lucide-eraser"},
    {"eraser.fill", "lucide-eraser"},
    {"exclamationmark.circle", "lucide-circle-alert"},
    {"exclamationmark.triangle", "lucide-triangle-alert"},
    {"exclamationmark.triangle.fill", "lucide-triangle-alert"},
    {"eyedropper.halffull", "lucide-pipette"},
    {"folder", "lucide-folder"},
    {"gearshape", "lucide-settings"},
    {"gearshape.fill", "lucide-settings"},
    {"globe", "lucide-globe"},
    {"hourglass", "lucide-hourglass"},
    {"info.circle.fill", "info-circle-fill"},
    {"keyboard", "lucide-keyboard"},
    {"keyboard.fill", "lucide-keyboard"},
    {"list.bullet.rectangle", "lucide-list"},
    {"magnifyingglass", "lucide-search"},
    {"mic.fill", "lucide-mic"},
    {"music.note", "lucide-music"},
    {"pause.fill", "lucide-pause"},
    {"pin", "lucide-pin"},
    {"pin.fill", "lucide-pin-fill"},
    {"pin.slash.fill", "lucide-pin-off"},
    {"play.circle", "lucide-circle-play"},
    {"play.fill", "lucide-play"},
    {"plus", "lucide-plus"},
    {"questionmark.circle", "lucide-circle-question-mark"},
    {"rectangle.split.1x2", "lucide-rows-2"},
    {"sidebar.toggle", "lucide-panel-left"},
    {"speaker.wave.2", "lucide-volume-2"},
    {"square", "lucide-square"},
    {"square.and.pencil", "lucide-square-pen"},
    {"star.fill", "lucide-star-fill"},
    {"star.slash", "lucide-star-off"},
    {"text.alignleft", "lucide-text-align-start"},
    {"text.badge.checkmark", "lucide-list-checks"},
    {"text.badge.plus", "lucide-list-plus"},
    {"text.badge.xmark", "lucide-list-x"},
    {"text.magnifyingglass", "lucide-text-search"},
    {"tray.and.arrow.down", "lucide-inbox"},
    {"trash", "lucide-trash-2"},
    {"waveform", "lucide-audio-waveform"},
    {"waveform.mid", "lucide-audio-waveform"},
    {"waveform.halfdashed.badge.sparkles", "lucide-sparkles"},
    {"waveform.path.ecg", "lucide-activity"},
    {"wrench.and.screwdriver.fill", "lucide-wrench"},
    {"xmark.circle.fill", "lucide-circle-x"},
    {"mic", "lucide-mic"},
}};


// A function-local static, built on first use. The transparent comparator std::less<> lets a
// string_view be looked up without building a std::string each time.
std::map<std::string, LucideIconImageCache::Image, std::less<>>& loaded() {
    static std::map<std::string, LucideIconImageCache::Image, std::less<>> images;
    return images;
}

// Resolves the name first, so an unknown symbol touches neither the cache nor the resources.
// Entries are keyed by symbol, not by drawing: "doc.on.doc" and "doc.on.doc.fill" both map to
// "lucide-copy", yet each parses and keeps its own renderer.
LucideIconImageCache::Image imageFor(std::string_view symbol) {
    const auto name = SymbolImages::resourceName(symbol);
    if (!name) return nullptr;
    if (const auto found = loaded().find(symbol); found != loaded().end()) return found->second;
    auto image = LucideIconImageCache::loadSvg(QStringLiteral(":/Resources/") +
                                               QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) +
                                               QStringLiteral(".svg"));
    // A failed load is not stored, so the next request tries again. The key is copied into a
    // std::string because the caller's view may not outlive the call.
    if (image) loaded().emplace(std::string(symbol), image);
    return image;
}

}  // namespace

// An exact, case-sensitive match found by walking the table from the top, so with duplicate names
// the first row would win. The returned view points at a string literal and stays valid for the
// life of the process.
std::optional<std::string_view> SymbolImages::resourceName(std::string_view symbol) {
    for (const auto& [name, resource] : table) {
        if (name == symbol) return resource;
    }
    return std::nullopt;
}

std::vector<std::string_view> SymbolImages::symbols() {
    std::vector<std::string_view> all;
    // The table's length is written out by hand. Raising it without adding a row would compile and
    // put an empty name in this list, so change both together.
    for (const auto& row : table) all.push_back(row.first);
    return all;
}

bool SymbolImages::draw(QPainter& painter, std::string_view symbol, const QRectF& target, const QColor& color) {
    const auto image = imageFor(symbol);
    // Covers a known symbol whose SVG fails to load as well as an unknown one; the painter is
    // untouched in both cases.
    if (!image) return false;
    LucideIconImageCache::drawTemplate(painter, *image, target, color);
    return true;
}

// Builds the icon at two densities so that it stays sharp on a 2x screen. With side 16 the pixmaps
// are 16x16 and 32x32 pixels, and both measure 16x16 in logical units.
QIcon SymbolImages::icon(std::string_view symbol, const QColor& color, int side) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        // Set before the painter is opened, so that the painter works in logical units and the
        // same target rectangle fills both pixmaps.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // One failure gives up the whole icon, so callers get a null QIcon rather than one with
        // blank pixmaps. The painter is declared after the pixmap and is therefore destroyed first
        // on this early return.
        if (!draw(painter, symbol, QRectF(0, 0, side, side), color)) return {};
        // Painting has to be finished before the pixmap is handed to the icon, which keeps a copy
        // of it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace lumenvale
