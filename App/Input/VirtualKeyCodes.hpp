#pragma once
#include <cstdint>
#include <optional>

namespace lumenvale {

// Stored shortcut key codes name key positions of the US layout (0 is the A key, 49 the space bar). The keyboard
// reports positions as X11 key codes (evdev codes plus 8); these map one onto the other.
namespace VirtualKeyCodes {

inline constexpr std::uint16_t unassigned = 0xFFFF;

std::optional<std::uint16_t> fromX11Keycode(std::uint32_t x11Keycode);
std::optional<std::uint32_t> toX11Keycode(std::uint16_t virtualKeyCode);

}  // namespace VirtualKeyCodes

}  // namespace lumenvale
