#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace lumenvale {

// The legacy detail level of the recogniser's diagnostics records, kept in step with the diagnostics level.
enum class AppleAnalyzerDiagnosticsMode { summary, fullRaw, off };

inline constexpr std::array<AppleAnalyzerDiagnosticsMode, 3> allAppleAnalyzerDiagnosticsModes = {
    AppleAnalyzerDiagnosticsMode::summary, AppleAnalyzerDiagnosticsMode::fullRaw, AppleAnalyzerDiagnosticsMode::off};

// "summary", "fullRaw" or "off".
std::string_view toString(AppleAnalyzerDiagnosticsMode mode);
// Exact, case-sensitive.
std::optional<AppleAnalyzerDiagnosticsMode> appleAnalyzerDiagnosticsModeFromString(std::string_view raw);

}  // namespace lumenvale
