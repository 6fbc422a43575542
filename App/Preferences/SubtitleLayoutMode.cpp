/*
 * Gives each layout its stored text and its display name; parsing searches the listed modes
 * through toString, so both directions share one spelling.
 */
#include "App/Preferences/SubtitleLayoutMode.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string_view toString(SubtitleLayoutMode mode) {
    switch (mode) {
        case SubtitleLayoutMode::lyrics:
            return "lyrics";
        case SubtitleLayoutMode::bilingualCompare:
            return "bilingualCompare";
    }
    return "bilingualCompare";
}

std::optional<SubtitleLayoutMode> subtitleLayoutModeFromString(std::string_view raw) {
    for (const auto mode : allSubtitleLayoutModes) {
        if (toString(mode) == raw) return mode;
    }
    return std::nullopt;
}

// Every mode but lyrics takes the second title, so an added mode needs its own case.
std::string title(SubtitleLayoutMode mode) {
    return localized(mode == SubtitleLayoutMode::lyrics ? "分区布局" : "双语对照");
}

}  // namespace lumenvale
