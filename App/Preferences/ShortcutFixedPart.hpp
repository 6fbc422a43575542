#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

// What every shortcut keeps whatever the user records: its modifiers and, for the toggle-record shortcut, its key.
// The load and the shortcuts pane both impose these, in the pane's row order.
struct ShortcutFixedPart {
    std::string_view rowId;
    AppSettings::Option<std::uint64_t> AppSettings::*modifiers;
    AppSettings::Option<std::uint16_t> AppSettings::*keyCode;
    std::uint64_t lockedModifiers;
    std::optional<std::uint16_t> lockedKeyCode;

    // Writes what differs from the fixed parts; assigns nothing when the stored values already agree.
    void impose(AppSettings& settings) const {
        auto& storedModifiers = settings.*modifiers;
        if (storedModifiers.get() != lockedModifiers) storedModifiers = lockedModifiers;
        auto& storedKey = settings.*keyCode;
        if (lockedKeyCode && storedKey.get() != *lockedKeyCode) storedKey = *lockedKeyCode;
    }
};

inline constexpr std::uint64_t shortcutCommandOnly = AppSettings::commandModifier;
inline constexpr std::uint64_t shortcutOptionCommand = AppSettings::optionModifier | AppSettings::commandModifier;

inline const std::array<ShortcutFixedPart, 9> shortcutFixedParts = {{
    {"lyricsLayout", &AppSettings::shortcutLyricsLayoutModifiers, &AppSettings::shortcutLyricsLayoutKeyCode,
     shortcutCommandOnly, std::nullopt},
    {"swapLayout", &AppSettings::shortcutSwapLayoutModifiers, &AppSettings::shortcutSwapLayoutKeyCode,
     shortcutCommandOnly, std::nullopt},
    {"copyBilingual", &AppSettings::shortcutCopyModifiers, &AppSettings::shortcutCopyKeyCode, shortcutCommandOnly,
     std::nullopt},
    {"copyOriginal", &AppSettings::shortcutCopyOriginalModifiers, &AppSettings::shortcutCopyOriginalKeyCode,
     shortcutOptionCommand, std::nullopt},
    {"clearSubtitles", &AppSettings::shortcutClearModifiers, &AppSettings::shortcutClearKeyCode, shortcutCommandOnly,
     std::nullopt},
    {"pinWindow", &AppSettings::shortcutPinModifiers, &AppSettings::shortcutPinKeyCode, shortcutCommandOnly,
     std::nullopt},
    {"showHistory", &AppSettings::shortcutHistoryModifiers, &AppSettings::shortcutHistoryKeyCode, shortcutCommandOnly,
     std::nullopt},
    {"toggleWindow", &AppSettings::shortcutToggleWindowModifiers, &AppSettings::shortcutToggleWindowKeyCode,
     shortcutCommandOnly, std::nullopt},
    {"toggleRecord", &AppSettings::shortcutToggleRecordModifiers, &AppSettings::shortcutToggleRecordKeyCode, 0,
     std::uint16_t{49}},
}};

}  // namespace lumenvale
