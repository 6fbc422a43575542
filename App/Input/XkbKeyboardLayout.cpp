#include "App/Input/XkbKeyboardLayout.hpp"

#include <xkbcommon/xkbcommon.h>

#include <array>

#include "App/Input/VirtualKeyCodes.hpp"

namespace lumenvale {

XkbKeyboardLayout::XkbKeyboardLayout(xkb_context* context, xkb_keymap* keymap, xkb_state* state)
    : context_(context), keymap_(keymap), state_(state) {}

XkbKeyboardLayout::~XkbKeyboardLayout() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const std::string& layout, const std::string& variant) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return nullptr;
    // An unknown layout is answered with none; the library's own report of it would only go to stderr.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    xkb_rule_names names{};
    names.layout = layout.empty() ? nullptr : layout.c_str();
    names.variant = variant.empty() ? nullptr : variant.c_str();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return nullptr;
    }
    return std::make_unique<XkbKeyboardLayout>(context, keymap, state);
}

std::optional<std::string> XkbKeyboardLayout::unmodifiedText(std::uint16_t virtualKeyCode) const {
    const auto keycode = VirtualKeyCodes::toX11Keycode(virtualKeyCode);
    if (!keycode || xkb_keymap_key_get_name(keymap_, *keycode) == nullptr) return std::nullopt;
    const xkb_layout_index_t group = xkb_state_key_get_layout(state_, *keycode);
    if (group == XKB_LAYOUT_INVALID) return std::nullopt;
    // The first shift level of the current group: the key as typed without modifiers.
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, *keycode, group, 0, &symbols);
    if (count <= 0) return std::string();
    std::array<char, 16> buffer{};
    const int length = xkb_keysym_to_utf8(symbols[0], buffer.data(), buffer.size());
    if (length <= 0) return std::string();
    // The length counts the terminating zero.
    std::string text(buffer.data(), static_cast<std::size_t>(length - 1));
    // Control characters (Tab, Return on keys the table does not name) have no printable form.
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x20) return std::string();
    return text;
}

}  // namespace lumenvale
