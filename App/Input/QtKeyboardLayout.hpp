#pragma once
#include <memory>

#include "App/Input/KeyboardLayout.hpp"

namespace lumenvale {

// The layout the user types with: the X server's keymap in its current group under X11, the system's default
// layout elsewhere (Wayland, offscreen). GUI thread only.
namespace QtKeyboardLayout {
std::unique_ptr<KeyboardLayout> current();
}  // namespace QtKeyboardLayout

}  // namespace lumenvale
