#pragma once
#include <cstdint>

namespace lumenvale {

class AppSettings;

// The options the subtitle window's body draws with, copied from the settings store.
struct SubtitleWindowSettingsViewState {
    bool keepOnTop = false;
    std::uint32_t bgColorHex = 0;  // 0xRRGGBB
    std::int64_t bgOpacity = 100;  // percent

    static SubtitleWindowSettingsViewState capture(const AppSettings& settings);
    friend bool operator==(const SubtitleWindowSettingsViewState&, const SubtitleWindowSettingsViewState&) = default;
};

}  // namespace lumenvale
