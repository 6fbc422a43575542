#pragma once
#include <optional>

#include "App/Subtitle/SubtitlePointer.hpp"

namespace lumenvale::testing {

// The pointer where the test puts it; none stands for an application without a subtitle window.
class FakeSubtitlePointer final : public SubtitlePointer {
public:
    std::optional<bool> inside = false;
    std::optional<bool> isInsideSubtitleWindow() const override { return inside; }
};

}  // namespace lumenvale::testing
