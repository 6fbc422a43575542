/*
 * Turns a virtual key code into display text, trying a fixed table first and the keyboard layout
 * only when the table has no entry. The table is built once, on first use, from names kept as
 * written and keypad bases that get a combining mark appended. Lookups return copies, so callers
 * cannot alter the shared table.
 */
#include "App/Input/KeyNames.hpp"

#include <string_view>
#include <unordered_map>

namespace lumenvale {

namespace {

const std::unordered_map<std::uint16_t, std::string>& keyNamesTable() {
    static const std::unordered_map<std::uint16_t, std::string> table = [] {
        constexpr std::string_view keycap = "\u20E3";
        std::unordered_map<std::uint16_t, std::string> names = {
            {36, "↩"}, {53, "⎋"}, {116, "⇞"}, {51, "⌫"}, {114, "?\u20DD"}, {121, "⇟"}, {117, "⌦"},
            {115, "↖"}, {126, "↑"}, {119, "↘"}, {49, "␣"}, {124, "→"}, {48, "⇥"}, {125, "↓"}, {123, "←"},
            {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"},
            {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"}, {113, "F15"},
            {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
        };
        const std::pair<std::uint16_t, std::string_view> keypad[] = {
            {82, "0"}, {83, "1"}, {84, "2"}, {85, "3"}, {86, "4"}, {87, "5"}, {88, "6"}, {89, "7"}, {91, "8"},
            {92, "9"}, {71, "☒"}, {65, "."}, {75, "/"}, {76, "↩"}, {81, "="}, {78, "-"}, {67, "*"}, {69, "+"},
        };
        // The suffix keeps keypad keys apart from their twins: code 76 becomes "↩" plus U+20E3,
        // while code 36 stays a bare "↩". The two lists share no code; if they did, this
        // assignment would replace the earlier name.
        for (const auto& [code, base] : keypad) names[code] = std::string(base) + std::string(keycap);
        return names;
    }();
    return table;
}

}  // namespace

std::optional<std::string> KeyNames::fixedName(std::uint16_t virtualKeyCode) {
    const auto& table = keyNamesTable();
    const auto found = table.find(virtualKeyCode);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> KeyNames::humanReadableKeyName(std::uint16_t virtualKeyCode, const KeyboardLayout* layout) {
    if (auto name = fixedName(virtualKeyCode)) return name;
    // Checked after the table, so fixed keys get their name even without a layout.
    if (layout == nullptr) return std::nullopt;
    return layout->unmodifiedText(virtualKeyCode);
}

}  // namespace lumenvale
