#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "App/Session/Shared/LiveSessionPhase.hpp"

namespace lumenvale {

class AppSettings;

// The nine in-app shortcuts, in the order they are tried.
enum class InAppShortcut { history, pin, copy, clear, swapLayout, lyricsLayout, toggleWindow, toggleRecord, copyOriginal };

struct ShortcutBinding {
    InAppShortcut shortcut;
    std::uint64_t modifiers = 0;
    std::uint16_t keyCode = 0xFFFF;
};

// A key press in stored terms: a virtual key code and the modifier bits.
struct ShortcutKeyEvent {
    std::uint16_t keyCode = 0xFFFF;
    std::uint64_t modifiers = 0;
    bool isRepeat = false;
};

// What the shortcuts depend on beyond the key.
struct ShortcutContext {
    bool subtitleWindowIsKey = false;
    // The focused widget shows text with at least one character selected.
    bool focusedTextHasSelection = false;
    // The keyboard brought the focus to a button, which Space presses.
    bool focusedButtonTakesSpace = false;
    LiveSessionPhase phase = LiveSessionPhase::idle;
};

// What happens to a key press: a command to run (none when the press is swallowed or passed on) and whether the
// press goes no further.
struct ShortcutDecision {
    std::optional<InAppShortcut> command;
    bool consumed = false;
    friend bool operator==(const ShortcutDecision&, const ShortcutDecision&) = default;
};

// Decides which in-app shortcut a key press runs. Pure: reading the settings and running the command are the
// caller's.
namespace ShortcutMatcher {

std::vector<ShortcutBinding> bindings(const AppSettings& settings);
bool needsSubtitleWindow(InAppShortcut shortcut);
// Key codes equal, never the unassigned 0xFFFF, and the modifiers equal under the shortcut mask.
bool matches(const ShortcutBinding& binding, const ShortcutKeyEvent& event);
ShortcutDecision decide(const std::vector<ShortcutBinding>& bindings, const ShortcutKeyEvent& event,
                        const ShortcutContext& context);

}  // namespace ShortcutMatcher

}  // namespace lumenvale
