#include "App/Views/Look/Theme.hpp"

#include <QStringList>
#include <cmath>

namespace lumenvale {

QFont Theme::font(double pixelSize, Weight weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    switch (weight) {
        case Weight::regular: font.setWeight(QFont::Normal); break;
        case Weight::medium: font.setWeight(QFont::Medium); break;
        case Weight::semibold: font.setWeight(QFont::DemiBold); break;
        case Weight::bold: font.setWeight(QFont::Bold); break;
    }
    return font;
}

}  // namespace lumenvale
