/*
 * Checks how a key code becomes the text shown for it: a fixed name first, then whatever the
 * supplied layout types, then nothing. A map-backed layout isolates that order, layouts built from
 * XKB names try it on real keyboards, and the last test takes the codes to X11 key codes and back.
 */
#include <gtest/gtest.h>

#include <map>

#include "App/Input/KeyNames.hpp"
#include "App/Input/VirtualKeyCodes.hpp"
#include "App/Input/XkbKeyboardLayout.hpp"

namespace lumenvale {
namespace {

// A layout that knows a few keys, as a keyboard's first level types them.
class MapKeyboardLayout final : public KeyboardLayout {
public:
    explicit MapKeyboardLayout(std::map<std::uint16_t, std::string> keys) : keys_(std::move(keys)) {}
    std::optional<std::string> unmodifiedText(std::uint16_t code) const override {
        const auto found = keys_.find(code);
        if (found == keys_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::uint16_t, std::string> keys_;
};

TEST(KeyNamesTests, FixedNamesComeBeforeTheLayout) {
    // The layout has its own text for 49 and 76, so these two cases fail if the layout is asked
    // before the fixed names.
    const MapKeyboardLayout layout({{49, " "}, {76, "\n"}, {6, "z"}});
    const struct {
        std::uint16_t code;
        const char* name;
    } cases[] = {
        {49, "␣"}, {76, "↩\u20E3"}, {36, "↩"}, {122, "F1"}, {90, "F20"}, {114, "?\u20DD"}, {71, "☒\u20E3"},
        {91, "8\u20E3"}, {53, "⎋"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyNames::humanReadableKeyName(c.code, &layout), c.name) << c.code;
}

TEST(KeyNamesTests, OtherKeysAreWhatTheLayoutTypes) {
    const MapKeyboardLayout us({{6, "z"}, {16, "y"}, {0, "a"}});
    const MapKeyboardLayout german({{6, "y"}, {16, "z"}, {0, "a"}});
    EXPECT_EQ(KeyNames::humanReadableKeyName(6, &us), "z");
    EXPECT_EQ(KeyNames::humanReadableKeyName(6, &german), "y");
    EXPECT_EQ(KeyNames::humanReadableKeyName(16, &german), "z");
    // Code 5 is absent from the map. A null layout is allowed too: the letter key then has no
    // name, while the space bar keeps its fixed one.
    EXPECT_EQ(KeyNames::humanReadableKeyName(5, &us), std::nullopt);
    EXPECT_EQ(KeyNames::humanReadableKeyName(0, nullptr), std::nullopt);
    EXPECT_EQ(KeyNames::humanReadableKeyName(49, nullptr), "␣");
}

TEST(KeyNamesTests, XkbLayoutsTypeByKeyPosition) {
    const auto us = XkbKeyboardLayout::fromNames("us");
    const auto german = XkbKeyboardLayout::fromNames("de");
    // fromNames gives null for a layout it cannot load, so the test must end here, before us is
    // dereferenced below.
    ASSERT_NE(us, nullptr);
    ASSERT_NE(german, nullptr);
    const struct {
        std::uint16_t code;
        const char* us;
        const char* german;
    } cases[] = {
        {0, "a", "a"}, {6, "z", "y"}, {16, "y", "z"}, {41, ";", "ö"}, {27, "-", "ß"}, {18, "1", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyNames::humanReadableKeyName(c.code, us.get()), c.us) << c.code;
        EXPECT_EQ(KeyNames::humanReadableKeyName(c.code, german.get()), c.german) << c.code;
    }
    // Unplaced codes have no name.
    EXPECT_EQ(us->unmodifiedText(52), std::nullopt);
    EXPECT_EQ(XkbKeyboardLayout::fromNames("no-such-layout"), nullptr);
}

TEST(KeyNamesTests, KeyPositionsRoundTripThroughX11KeyCodes) {
    // The A key is evdev 30, X11 38; the space bar evdev 57, X11 65.
    EXPECT_EQ(VirtualKeyCodes::toX11Keycode(0), 38u);
    EXPECT_EQ(VirtualKeyCodes::fromX11Keycode(65), 49);
    // X11 key codes start at 8, eight above evdev's, so 3 belongs to no key.
    EXPECT_EQ(VirtualKeyCodes::fromX11Keycode(3), std::nullopt);
    for (std::uint16_t code = 0; code < 128; ++code) {
        // Codes without an X11 counterpart are skipped. For the rest the way back must give the
        // same code, so no two of them can share an X11 code.
        if (const auto x11 = VirtualKeyCodes::toX11Keycode(code)) {
            EXPECT_EQ(VirtualKeyCodes::fromX11Keycode(*x11), code);
        }
    }
}

}  // namespace
}  // namespace lumenvale
