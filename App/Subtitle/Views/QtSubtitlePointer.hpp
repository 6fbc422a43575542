#pragma once
#include "App/Subtitle/SubtitlePointer.hpp"

namespace lumenvale {

// The pointer's screen position against the frame of the first top-level window titled as the subtitle window.
class QtSubtitlePointer final : public SubtitlePointer {
public:
    std::optional<bool> isInsideSubtitleWindow() const override;
};

}  // namespace lumenvale
