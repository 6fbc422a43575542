#pragma once
#include <functional>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// A colour setting seen through its owner: reading asks the owner, writing hands the colour over at once. The owner
// decides how it is stored, so a value read back may be the written one quantised (24-bit settings keep 8 bits a
// channel). Opacity is always 1.
struct ColorBinding {
    std::function<SrgbColor()> get;
    std::function<void(const SrgbColor&)> set;
};

}  // namespace lumenvale
