/*
 * Maps the read-aloud choice to its raw text and back, and to a localised title for display.
 */
#include "App/Preferences/CaptionReadAloud.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string_view toString(CaptionReadAloud choice) {
    switch (choice) {
        case CaptionReadAloud::original: return "original";
        case CaptionReadAloud::translation: return "translation";
        case CaptionReadAloud::both: return "both";
    }
    return "both";
}

std::optional<CaptionReadAloud> captionReadAloudFromString(std::string_view raw) {
    for (const auto choice : allCaptionReadAloud) {
        // A mode missing from allCaptionReadAloud would never parse, and "Both" or empty text
        // matches nothing and gives nullopt.
        if (toString(choice) == raw) return choice;
    }
    return std::nullopt;
}

std::string title(CaptionReadAloud choice) {
    switch (choice) {
        case CaptionReadAloud::original: return localized("原文");
        case CaptionReadAloud::translation: return localized("译文");
        case CaptionReadAloud::both: return localized("原文和译文");
    }
    // An out-of-range value gets the title of both, matching the toString fallback.
    return localized("原文和译文");
}

}  // namespace lumenvale
