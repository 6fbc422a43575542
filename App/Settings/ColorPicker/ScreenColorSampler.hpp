#pragma once
#include <functional>
#include <optional>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// Lets the user pick one pixel anywhere on the screens. GUI thread only.
class ScreenColorSampler {
public:
    // The picked colour, or none when the user cancelled or the desktop refused to show its pixels.
    using Completion = std::function<void(std::optional<SrgbColor>)>;

    virtual ~ScreenColorSampler() = default;
    // Answers exactly once, later, on the GUI thread; never inside this call. A new request while one is showing
    // cancels the earlier one.
    virtual void sample(Completion done) = 0;
};

}  // namespace lumenvale
