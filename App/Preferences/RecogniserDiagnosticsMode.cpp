/*
 * Converts the mode to its text and back; the parser compares against toString for each listed
 * mode, so the spellings stand in one place.
 */
#include "App/Preferences/RecogniserDiagnosticsMode.hpp"

namespace lumenvale {

std::string_view toString(RecogniserDiagnosticsMode mode) {
    switch (mode) {
        case RecogniserDiagnosticsMode::summary:
            return "summary";
        case RecogniserDiagnosticsMode::fullRaw:
            return "fullRaw";
        case RecogniserDiagnosticsMode::off:
            return "off";
    }
    // Reached only by a value outside the enumerators.
    return "summary";
}

std::optional<RecogniserDiagnosticsMode> recogniserDiagnosticsModeFromString(std::string_view raw) {
    for (const auto mode : allRecogniserDiagnosticsModes) {
        if (toString(mode) == raw) return mode;
    }
    return std::nullopt;
}

}  // namespace lumenvale
