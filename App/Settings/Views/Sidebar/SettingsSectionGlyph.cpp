/*
 * Wraps a single icon tile that is replaced whole when the section changes, and takes the tile's
 * size as its own. A pointer obtained from tile() is dead after the next setSection.
 */
#include "App/Settings/Views/Sidebar/SettingsSectionGlyph.hpp"

#include <QHBoxLayout>

#include "App/Settings/Views/Controls/SrgbQColor.hpp"
#include "App/Views/Icons/GlyphSquare.hpp"

namespace lumenvale {

SettingsSectionGlyph::SettingsSectionGlyph(const SettingsSection& section, double size, QWidget* parent)
    : QWidget(parent), size_(size) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSection(section);
}

QColor SettingsSectionGlyph::color(const SettingsSection& section) { return toQColor(section.color); }

void SettingsSectionGlyph::setSection(const SettingsSection& section) {
    // Null on the first call, made by the constructor; later on, a deleted child drops out of the
    // layout by itself.
    delete tile_;
    color_ = color(section);
    tile_ = new GlyphSquare(section.icon.systemImage(), section.icon.lucideIcon(), color_, size_, this);
    layout()->addWidget(tile_);
    // A child made after the header is on screen stays hidden unless shown.
    tile_->show();
    setFixedSize(tile_->size());
}

}  // namespace lumenvale
