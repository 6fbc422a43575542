#pragma once
#include <cstdint>
#include <string>

namespace lumenvale {

// The device-independent modifier bits the shortcut settings store. On Linux Ctrl plays the role of the command
// key, Alt of the option key and Super of the control key, so stored shortcuts keep their meaning.
namespace ShortcutModifierFlags {

inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t function = 0x800000;
// Shift, Control, Option and Command: the only flags a shortcut and a key press have to agree on.
inline constexpr std::uint64_t shortcutMask = 0x1E0000;

// The modifiers as the user sees them on this keyboard, joined with "+" and ending in "+" when any is set:
// "Super+Alt+⇧+Ctrl+" at most, in that order; "" for none.
std::string displayText(std::uint64_t flags);

}  // namespace ShortcutModifierFlags

}  // namespace lumenvale
