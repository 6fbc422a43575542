#pragma once
#include <QColor>
#include <algorithm>
#include <cmath>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// The colour to paint with: components limited to 0...1 (QColor refuses others), opaque.
inline QColor toQColor(const SrgbColor& color) {
    const auto unit = [](double component) {
        return static_cast<float>(std::isnan(component) ? 0.0 : std::clamp(component, 0.0, 1.0));
    };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue));
}

}  // namespace lumenvale
