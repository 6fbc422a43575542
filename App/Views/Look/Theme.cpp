/*
 * Derives text sizes from the primary screen's logical DPI and builds fonts with them.
 */
#include "App/Views/Look/Theme.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cmath>

namespace lumenvale {

double Theme::textScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 120 DPI the scale is 1.25. Without a screen or a usable DPI, sizes stay unscaled.
    return screen != nullptr && screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

// At scale 1.25 a size of 13 gives 16.25 and rounds to 16. The floor of 1 matters because QFont
// rejects a pixel size of zero or less.
int Theme::textPixels(double pixelSize) { return std::max(1, static_cast<int>(std::lround(pixelSize * textScale()))); }

QFont Theme::font(double pixelSize, Weight weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(textPixels(pixelSize));
    switch (weight) {
        case Weight::regular: font.setWeight(QFont::Normal); break;
        case Weight::medium: font.setWeight(QFont::Medium); break;
        case Weight::semibold: font.setWeight(QFont::DemiBold); break;
        case Weight::bold: font.setWeight(QFont::Bold); break;
    }
    return font;
}

}  // namespace lumenvale
