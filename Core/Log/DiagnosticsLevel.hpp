#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// How much the application records about itself; one process-wide value (LumenvaleLog), ordered by raw value.
enum class DiagnosticsLevel : int { off = 0, core = 1, standard = 2, verbose = 3, trace = 4 };

// The order the settings window offers them in.
inline constexpr std::array<DiagnosticsLevel, 5> allDiagnosticsLevels = {
    DiagnosticsLevel::off, DiagnosticsLevel::core, DiagnosticsLevel::standard, DiagnosticsLevel::verbose,
    DiagnosticsLevel::trace};

constexpr int rawValue(DiagnosticsLevel level) { return static_cast<int>(level); }

// The persisted text: the case name.
std::string_view storageName(DiagnosticsLevel level);
// Exact, case-sensitive match of a storage name; anything else is no level.
std::optional<DiagnosticsLevel> diagnosticsLevelFromStorageName(std::string_view text);
// 0 to 4; anything else is no level.
std::optional<DiagnosticsLevel> diagnosticsLevelFromRawValue(int value);

// Localised label and explanation shown in the settings window. The explanation is not called `detail` so that it
// cannot hide the toolkit's `detail` namespace.
std::string title(DiagnosticsLevel level);
std::string detailText(DiagnosticsLevel level);

// Whether a session opens a diagnostics run at all.
constexpr bool writesCoreSessionRun(DiagnosticsLevel level) { return level != DiagnosticsLevel::off; }
// Whether that run is a full one.
constexpr bool writesSessionDiagnostics(DiagnosticsLevel level) { return level >= DiagnosticsLevel::standard; }
// Whether runtime events not marked important are written.
constexpr bool writesRoutineBreadcrumbs(DiagnosticsLevel level) { return level >= DiagnosticsLevel::verbose; }
// Whether the recogniser's complete raw result stream is recorded.
constexpr bool expandsRecogniserRaw(DiagnosticsLevel level) { return level == DiagnosticsLevel::trace; }

}  // namespace lumenvale
