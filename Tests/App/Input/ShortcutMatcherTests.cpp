/*
 * Checks the path from the settings to a decision about a key press: bindings are read in a fixed
 * order, compared with the event, and weighed against the key window, the text selection, the
 * focused button and the session phase. A decision pairs an optional shortcut with a flag for
 * swallowing the key, so no shortcut with true means the key is consumed without an action. Order
 * matters, because a binding that does not apply in the context can leave the key to a later one.
 */
#include <gtest/gtest.h>

#include "App/Input/ShortcutMatcher.hpp"
#include "App/Input/ShortcutModifierFlags.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using namespace ShortcutModifierFlags;
using enum InAppShortcut;

// What bindings() should give right after load(), in the order decide() tries it. Other tests rely
// on positions: index 3 is clear and index 6 is toggleWindow.
std::vector<ShortcutBinding> defaultBindings() {
    return {
        {history, command, 4},        {pin, command, 35},           {copy, command, 8},
        {clear, command, 14},         {swapLayout, command, 15},    {lyricsLayout, command, 37},
        {toggleWindow, command, 13},  {toggleRecord, 0, 49},        {copyOriginal, option | command, 8},
    };
}

// The subtitle window has the keyboard and no text is selected. focusedButtonTakesSpace is left at
// its default, so a test about buttons must set it itself.
ShortcutContext subtitleKey(LiveSessionPhase phase = LiveSessionPhase::idle) {
    return {.subtitleWindowIsKey = true, .focusedTextHasSelection = false, .phase = phase};
}

class ShortcutMatcherSettingsTests : public AppSettingsFixture {};

TEST_F(ShortcutMatcherSettingsTests, BindingsFollowTheSettingsInTheirTryingOrder) {
    AppSettings& settings = load();
    const auto bindings = ShortcutMatcher::bindings(settings);
    const auto expected = defaultBindings();
    // The sizes must agree before the loop, which indexes both lists by the length of the expected
    // one.
    ASSERT_EQ(bindings.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(bindings[index].shortcut, expected[index].shortcut) << index;
        EXPECT_EQ(bindings[index].modifiers, expected[index].modifiers) << index;
        EXPECT_EQ(bindings[index].keyCode, expected[index].keyCode) << index;
    }
    // The second call must pick up the change: clear, at index 3, goes from key 14 to key 2.
    settings.shortcutClearKeyCode.set(2);
    EXPECT_EQ(ShortcutMatcher::bindings(settings)[3].keyCode, 2);
}

struct MatchCase {
    const char* name;
    ShortcutBinding binding;
    ShortcutKeyEvent event;
    bool matches;
};

TEST(ShortcutMatcherTests, ModifiersAgreeOnlyUnderTheShortcutMask) {
    // Lock, function and keypad bits are masked off before comparing, so shift with caps lock
    // reduces to shift and matches. Option and control are kept, so an extra or a missing one
    // fails. Key code 0xFFFF stands for an unassigned shortcut and matches nothing, not even an
    // event with the same code and modifiers.
    const MatchCase cases[] = {
        {"shift with caps lock", {copy, shift, 8}, {8, shift | capsLock}, true},
        {"shift with function and keypad bits", {copy, shift, 8}, {8, shift | function | numericPad}, true},
        {"shift and option", {copy, shift, 8}, {8, shift | option}, false},
        {"missing shift", {copy, shift, 8}, {8, 0}, false},
        {"other key", {copy, command, 8}, {9, command}, false},
        {"unassigned, plain", {copy, 0, 0xFFFF}, {0xFFFF, 0}, false},
        {"unassigned, with its modifiers", {copy, command, 0xFFFF}, {0xFFFF, command}, false},
        {"control is not command", {copy, command, 8}, {8, control}, false},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(ShortcutMatcher::matches(c.binding, c.event), c.matches) << c.name;
}

TEST(ShortcutMatcherTests, DefaultKeysInTheSubtitleWindow) {
    const auto bindings = defaultBindings();
    // copy and copyOriginal share key 8 and differ only by option. Since copy comes earlier in the
    // list, an exact modifier comparison is what keeps it from taking both. The last two events
    // fit no binding: toggleRecord wants 49 without modifiers, and key 0 is not bound.
    const struct {
        ShortcutKeyEvent event;
        ShortcutDecision decision;
    } cases[] = {
        {{4, command}, {history, true}},
        {{35, command}, {pin, true}},
        {{8, command}, {copy, true}},
        {{8, option | command}, {copyOriginal, true}},
        {{14, command}, {clear, true}},
        {{15, command}, {swapLayout, true}},
        {{37, command}, {lyricsLayout, true}},
        {{13, command}, {toggleWindow, true}},
        {{49, 0}, {toggleRecord, true}},
        {{49, shift}, {std::nullopt, false}},
        {{0, command}, {std::nullopt, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortcutMatcher::decide(bindings, c.event, subtitleKey()), c.decision) << c.event.keyCode;
    }
}

TEST(ShortcutMatcherTests, SubtitleShortcutsElsewhereLeaveTheKeyToLaterShortcuts) {
    auto bindings = defaultBindings();
    const ShortcutContext historyKey{.subtitleWindowIsKey = false};
    // Clear and a later window-independent shortcut on the same keys: the later one gets its turn.
    bindings[6] = {toggleWindow, command, 14};
    EXPECT_EQ(ShortcutMatcher::decide(bindings, {14, command}, historyKey), (ShortcutDecision{toggleWindow, true}));
    // In the subtitle window clear applies, so it wins at index 3 and toggleWindow at index 6 is
    // not reached.
    EXPECT_EQ(ShortcutMatcher::decide(bindings, {14, command}, subtitleKey()), (ShortcutDecision{clear, true}));
    // With nothing after it the key passes on untouched.
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {14, command}, historyKey), (ShortcutDecision{}));
    // ⌘W in the settings window toggles the subtitle window; ⌘H brings up the history window.
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {13, command}, historyKey),
              (ShortcutDecision{toggleWindow, true}));
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {4, command}, historyKey), (ShortcutDecision{history, true}));
}

TEST(ShortcutMatcherTests, CopiesPassASelectedTextOnToItsWidget) {
    ShortcutContext selected = subtitleKey();
    selected.focusedTextHasSelection = true;
    // The empty decision carries no shortcut and does not swallow the key, so the event can still
    // reach the widget that owns the selection.
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {8, command}, selected), (ShortcutDecision{}));
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {8, option | command}, selected), (ShortcutDecision{}));
    // Other shortcuts do not care about a selection.
    EXPECT_EQ(ShortcutMatcher::decide(defaultBindings(), {14, command}, selected), (ShortcutDecision{clear, true}));
}

TEST(ShortcutMatcherTests, ToggleRecordOnlyStartsAndSwallowsRepeatsAndRunningSessions) {
    const auto bindings = defaultBindings();
    // The two events differ only in the third member, which marks an automatic repeat of a key
    // held down.
    const ShortcutKeyEvent space{49, 0, false};
    const ShortcutKeyEvent held{49, 0, true};
    EXPECT_EQ(ShortcutMatcher::decide(bindings, held, subtitleKey()), (ShortcutDecision{std::nullopt, true}));
    for (const LiveSessionPhase phase : allLiveSessionPhases) {
        // Idle and failed are the phases a session can start from. In the others the key is
        // swallowed without a shortcut, so Space does not stop a running session by this route.
        const bool starts = phase == LiveSessionPhase::idle || phase == LiveSessionPhase::failed;
        const ShortcutDecision expected =
            starts ? ShortcutDecision{toggleRecord, true} : ShortcutDecision{std::nullopt, true};
        EXPECT_EQ(ShortcutMatcher::decide(bindings, space, subtitleKey(phase)), expected) << toString(phase);
    }
    // Outside the subtitle window the space bar belongs to the focused control.
    EXPECT_EQ(ShortcutMatcher::decide(bindings, space, {}), (ShortcutDecision{}));
    // So it does where the keyboard brought the focus to a button (the pill stops a session by Space), but a held
    // key is still swallowed.
    for (const LiveSessionPhase phase : {LiveSessionPhase::idle, LiveSessionPhase::listening}) {
        // Without the button, Space would start a session in idle and be swallowed in listening.
        // Trying both phases shows that the button comes before the phase.
        ShortcutContext onButton = subtitleKey(phase);
        onButton.focusedButtonTakesSpace = true;
        EXPECT_EQ(ShortcutMatcher::decide(bindings, space, onButton), (ShortcutDecision{})) << toString(phase);
        // The same context gives a different result for a repeat, so the repeat has to be checked
        // before the button's claim to the key.
        EXPECT_EQ(ShortcutMatcher::decide(bindings, held, onButton), (ShortcutDecision{std::nullopt, true}));
    }
}

TEST(ShortcutMatcherTests, ModifierTextUsesThisKeyboardsNames) {
    EXPECT_EQ(displayText(0), "");
    EXPECT_EQ(displayText(command), "Ctrl+");
    // The names come out in a fixed order with command last, control shows as Super and command as
    // Ctrl, and caps lock adds no text.
    EXPECT_EQ(displayText(control | option | shift | command | capsLock), "Super+Alt+⇧+Ctrl+");
}

}  // namespace
}  // namespace lumenvale
