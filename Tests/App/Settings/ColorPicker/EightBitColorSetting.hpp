#pragma once
#include <cstdint>

#include "App/Look/SrgbColor.hpp"
#include "App/Settings/ColorBinding.hpp"

namespace lumenvale::testing {

// A colour option stored as 0xRRGGBB, bound the way the subtitle pane binds its colours: reading gives each byte
// over 255, writing stores hex24 of the colour at once. Counts the writes.
struct EightBitColorSetting {
    std::uint32_t value = 0;
    int writes = 0;

    static SrgbColor color(std::uint32_t hex) {
        return {((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0};
    }

    ColorBinding binding() {
        return {[this] { return color(value); },
                [this](const SrgbColor& written) {
                    value = hex24(written);
                    ++writes;
                }};
    }
};

}  // namespace lumenvale::testing
