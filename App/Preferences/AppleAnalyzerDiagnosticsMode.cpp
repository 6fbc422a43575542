/*
 * Converts the diagnostics mode to and from its text; parsing searches with toString, so the
 * switch is the one place that holds the spellings.
 */
#include "App/Preferences/AppleAnalyzerDiagnosticsMode.hpp"

namespace lumenvale {

std::string_view toString(AppleAnalyzerDiagnosticsMode mode) {
    switch (mode) {
        case AppleAnalyzerDiagnosticsMode::summary:
            return "summary";
        case AppleAnalyzerDiagnosticsMode::fullRaw:
            return "fullRaw";
        case AppleAnalyzerDiagnosticsMode::off:
            return "off";
    }
    // Reached only by a value outside the enumerators, such as a bad cast.
    return "summary";
}

std::optional<AppleAnalyzerDiagnosticsMode> appleAnalyzerDiagnosticsModeFromString(std::string_view raw) {
    for (const auto mode : allAppleAnalyzerDiagnosticsModes) {
        if (toString(mode) == raw) return mode;
    }
    return std::nullopt;
}

}  // namespace lumenvale
