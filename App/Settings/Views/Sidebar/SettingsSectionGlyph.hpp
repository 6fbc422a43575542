#pragma once
#include <QColor>
#include <QWidget>

#include "App/Settings/SettingsSection.hpp"

namespace lumenvale {

class GlyphSquare;

// A section's icon tile in the section's colour; the header and every sidebar row show it at 26.
class SettingsSectionGlyph final : public QWidget {
public:
    SettingsSectionGlyph(const SettingsSection& section, double size, QWidget* parent = nullptr);

    void setSection(const SettingsSection& section);
    const QColor& tileColor() const { return color_; }
    GlyphSquare* tile() const { return tile_; }

    static QColor color(const SettingsSection& section);

private:
    double size_;
    QColor color_;
    GlyphSquare* tile_ = nullptr;
};

}  // namespace lumenvale
