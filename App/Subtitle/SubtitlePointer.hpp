#pragma once
#include <optional>

namespace lumenvale {

// Where the pointer is, measured against the subtitle window. GUI thread only.
class SubtitlePointer {
public:
    virtual ~SubtitlePointer() = default;
    // Whether the subtitle window's frame holds the pointer's current location, both in screen coordinates; none
    // when the application has no window titled as the subtitle window.
    virtual std::optional<bool> isInsideSubtitleWindow() const = 0;
};

}  // namespace lumenvale
