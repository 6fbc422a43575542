/*
 * Builds the modifier prefix by testing one bit at a time; other bits, such as caps lock, add
 * nothing.
 */
#include "App/Input/ShortcutModifierFlags.hpp"

namespace lumenvale {

std::string ShortcutModifierFlags::displayText(std::uint64_t flags) {
    std::string text;
    if ((flags & control) != 0) text += "Super+";
    if ((flags & option) != 0) text += "Alt+";
    if ((flags & shift) != 0) text += "⇧+";
    if ((flags & command) != 0) text += "Ctrl+";
    return text;
}

}  // namespace lumenvale
