#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lumenvale {

// The user's keyboard layout, asked what a key produces. Main thread only.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The text the key at this virtual key code types without modifiers (possibly empty); none when the layout
    // cannot say.
    virtual std::optional<std::string> unmodifiedText(std::uint16_t virtualKeyCode) const = 0;
};

}  // namespace lumenvale
