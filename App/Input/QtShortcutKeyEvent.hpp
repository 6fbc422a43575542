#pragma once
#include <cstdint>
#include <optional>

#include "App/Input/ShortcutMatcher.hpp"

class QKeyEvent;
class QWidget;

namespace lumenvale {

// Qt's key events in the stored shortcut terms. GUI thread only.
namespace QtShortcutKeyEvent {

// The key's position from its native scan code; from Qt's key where there is none (offscreen, synthetic events).
// Ctrl, Alt, Shift and Super become the command, option, shift and control bits.
ShortcutKeyEvent fromQt(const QKeyEvent& event);
// The virtual key code of a Qt key as the US layout places it; none for keys it does not place.
std::optional<std::uint16_t> virtualKeyCode(int qtKey, bool keypad);
// The widget shows text with at least one character selected (line edits, text edits, selectable labels).
bool hasTextSelection(const QWidget* widget);

}  // namespace QtShortcutKeyEvent

}  // namespace lumenvale
