#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace lumenvale {

// The legacy detail level of the recogniser's diagnostics records, kept in step with the diagnostics level.
enum class RecogniserDiagnosticsMode { summary, fullRaw, off };

inline constexpr std::array<RecogniserDiagnosticsMode, 3> allRecogniserDiagnosticsModes = {
    RecogniserDiagnosticsMode::summary, RecogniserDiagnosticsMode::fullRaw, RecogniserDiagnosticsMode::off};

// "summary", "fullRaw" or "off".
std::string_view toString(RecogniserDiagnosticsMode mode);
// Exact, case-sensitive.
std::optional<RecogniserDiagnosticsMode> recogniserDiagnosticsModeFromString(std::string_view raw);

}  // namespace lumenvale
