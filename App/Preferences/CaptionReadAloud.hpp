#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// What a screen reader reads aloud of each live caption: the original sentence, its translation, or both. Without a
// translation the originals are read whatever the choice.
enum class CaptionReadAloud { original, translation, both };

inline constexpr std::array<CaptionReadAloud, 3> allCaptionReadAloud = {
    CaptionReadAloud::both, CaptionReadAloud::original, CaptionReadAloud::translation};

// The raw text stored in settings: "original", "translation" or "both".
std::string_view toString(CaptionReadAloud choice);
// Exact, case-sensitive.
std::optional<CaptionReadAloud> captionReadAloudFromString(std::string_view raw);
// The localised display name.
std::string title(CaptionReadAloud choice);

}  // namespace lumenvale
