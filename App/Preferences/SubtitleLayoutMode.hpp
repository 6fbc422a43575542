#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// How the subtitle window arranges captions: source and translation in separate areas, or each sentence with its
// translation.
enum class SubtitleLayoutMode { lyrics, bilingualCompare };

inline constexpr std::array<SubtitleLayoutMode, 2> allSubtitleLayoutModes = {SubtitleLayoutMode::lyrics,
                                                                               SubtitleLayoutMode::bilingualCompare};

// The raw text stored in settings: "lyrics" or "bilingualCompare".
std::string_view toString(SubtitleLayoutMode mode);
// Exact, case-sensitive.
std::optional<SubtitleLayoutMode> subtitleLayoutModeFromString(std::string_view raw);
// The localised display name.
std::string title(SubtitleLayoutMode mode);

}  // namespace lumenvale
