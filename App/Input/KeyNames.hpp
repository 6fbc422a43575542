#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "App/Input/KeyboardLayout.hpp"

namespace lumenvale {

// What the shortcut recorder shows for a recorded key.
namespace KeyNames {

// The fixed name of a key that types nothing readable (arrows, function keys, the keypad), or none.
std::optional<std::string> fixedName(std::uint16_t virtualKeyCode);
// The fixed name when there is one, otherwise what the layout types for the key; none when neither says.
std::optional<std::string> humanReadableKeyName(std::uint16_t virtualKeyCode, const KeyboardLayout* layout);

}  // namespace KeyNames

}  // namespace lumenvale
