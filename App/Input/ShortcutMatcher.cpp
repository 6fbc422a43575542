/*
 * Decides what a key press does from the stored bindings, the event and the current context.
 * Bindings are tried in list order, and the first one that matches and is not skipped for lack of
 * the subtitle window settles the result. A decision pairs an optional shortcut with a flag for
 * consuming the press, so a press can be swallowed without running anything. No state is kept
 * between calls.
 */
#include "App/Input/ShortcutMatcher.hpp"

#include "App/Input/ShortcutModifierFlags.hpp"
#include "App/Input/VirtualKeyCodes.hpp"
#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

// The order here is the priority: if history and copy are set to the same keys, history wins
// because decide meets it first.
std::vector<ShortcutBinding> ShortcutMatcher::bindings(const AppSettings& s) {
    return {
        {InAppShortcut::history, s.shortcutHistoryModifiers.get(), s.shortcutHistoryKeyCode.get()},
        {InAppShortcut::pin, s.shortcutPinModifiers.get(), s.shortcutPinKeyCode.get()},
        {InAppShortcut::copy, s.shortcutCopyModifiers.get(), s.shortcutCopyKeyCode.get()},
        {InAppShortcut::clear, s.shortcutClearModifiers.get(), s.shortcutClearKeyCode.get()},
        {InAppShortcut::swapLayout, s.shortcutSwapLayoutModifiers.get(), s.shortcutSwapLayoutKeyCode.get()},
        {InAppShortcut::lyricsLayout, s.shortcutLyricsLayoutModifiers.get(), s.shortcutLyricsLayoutKeyCode.get()},
        {InAppShortcut::toggleWindow, s.shortcutToggleWindowModifiers.get(), s.shortcutToggleWindowKeyCode.get()},
        {InAppShortcut::toggleRecord, s.shortcutToggleRecordModifiers.get(), s.shortcutToggleRecordKeyCode.get()},
        {InAppShortcut::copyOriginal, s.shortcutCopyOriginalModifiers.get(), s.shortcutCopyOriginalKeyCode.get()},
    };
}

// The default makes a newly added shortcut depend on the subtitle window until it is listed above.
bool ShortcutMatcher::needsSubtitleWindow(InAppShortcut shortcut) {
    switch (shortcut) {
        case InAppShortcut::history:
        case InAppShortcut::pin:
        case InAppShortcut::toggleWindow:
            return false;
        default:
            return true;
    }
}

bool ShortcutMatcher::matches(const ShortcutBinding& binding, const ShortcutKeyEvent& event) {
    using ShortcutModifierFlags::shortcutMask;
    // Without the first test, an unset binding would match an event whose key could not be placed,
    // as both carry the unassigned code. Modifiers are compared for equality within the mask, so
    // an extra masked modifier prevents a match, while bits outside the mask are ignored.
    return binding.keyCode != VirtualKeyCodes::unassigned && binding.keyCode == event.keyCode &&
           (binding.modifiers & shortcutMask) == (event.modifiers & shortcutMask);
}

ShortcutDecision ShortcutMatcher::decide(const std::vector<ShortcutBinding>& bindings, const ShortcutKeyEvent& event,
                                         const ShortcutContext& context) {
    for (const ShortcutBinding& binding : bindings) {
        if (!matches(binding, event)) continue;
        // A shortcut of the subtitle window elsewhere leaves the key to the shortcuts after it.
        if (needsSubtitleWindow(binding.shortcut) && !context.subtitleWindowIsKey) continue;
        switch (binding.shortcut) {
            case InAppShortcut::copy:
            case InAppShortcut::copyOriginal:
                // A text selection copies itself.
                if (context.focusedTextHasSelection) return {std::nullopt, false};
                // Either way the search ends here, so a later binding on the same keys is not
                // tried.
                return {binding.shortcut, true};
            case InAppShortcut::toggleRecord:
                // A button the keyboard reached is pressed by Space: the pill so stops a session.
                if (context.focusedButtonTakesSpace && (event.modifiers & ShortcutModifierFlags::shortcutMask) == 0 &&
                    !event.isRepeat) {
                    return {std::nullopt, false};
                }
                // Held keys and sessions already under way swallow the press: it never stops a session, and the
                // focused control must not see it either.
                if (event.isRepeat) return {std::nullopt, true};
                if (context.phase != LiveSessionPhase::idle && context.phase != LiveSessionPhase::failed) {
                    return {std::nullopt, true};
                }
                // Reached only by a first press while the phase is idle or failed, so a failed
                // session can be started again from the keyboard.
                return {binding.shortcut, true};
            default:
                return {binding.shortcut, true};
        }
    }
    // No binding applied, so the press is left unconsumed.
    return {std::nullopt, false};
}

}  // namespace lumenvale
