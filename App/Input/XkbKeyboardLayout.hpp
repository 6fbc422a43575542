#pragma once
#include <memory>
#include <string>

#include "App/Input/KeyboardLayout.hpp"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace lumenvale {

// A keyboard layout compiled by xkbcommon: either the X server's keymap in its current group (QtKeyboardLayout
// makes that one) or a layout named by its rules (an empty name takes the system default, normally "us").
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    // Takes over all three; the state fixes the group, and its modifiers are ignored.
    XkbKeyboardLayout(xkb_context* context, xkb_keymap* keymap, xkb_state* state);
    ~XkbKeyboardLayout() override;
    XkbKeyboardLayout(const XkbKeyboardLayout&) = delete;
    XkbKeyboardLayout& operator=(const XkbKeyboardLayout&) = delete;

    // None when xkbcommon has no such layout.
    static std::unique_ptr<XkbKeyboardLayout> fromNames(const std::string& layout, const std::string& variant = {});

    std::optional<std::string> unmodifiedText(std::uint16_t virtualKeyCode) const override;

private:
    xkb_context* context_;
    xkb_keymap* keymap_;
    xkb_state* state_;
};

}  // namespace lumenvale
