#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "App/Diagnostics/DiagnosticsArtifactStatus.hpp"
#include "App/Diagnostics/DiagnosticsBetaAuditStatus.hpp"
#include "App/Diagnostics/DiagnosticsCatalog.hpp"

namespace lumenvale {

// What one run folder holds, read from the file system on every call (nothing is cached) and never failing: a
// missing, unreadable or malformed file gives the empty, absent or false answer. The manifest and the report are
// read through the bounded reader, so a FIFO or an oversized file planted there reads as unreadable at once.
// Blocking file-system reads: call them off the GUI thread.
namespace DiagnosticsRunProbes {

using Run = DiagnosticsCatalog::Run;

// A run that writes no more than this is not ours; the tools' reports can be large.
inline constexpr std::uint64_t maxManifestBytes = 4ull << 20;
inline constexpr std::uint64_t maxReportBytes = 64ull << 20;
// A report this much older than the newest input file is stale.
inline constexpr double staleTolerance = 0.5;

inline constexpr const char* reportMarkdownPath = "report/diagnostics-report.md";
inline constexpr const char* reportJsonPath = "report/diagnostics-report.json";

// Something exists at the run-relative path, whatever its kind.
bool exists(const Run& run, const std::filesystem::path& relative);

// Three: manifest, then settings and lifecycle for a core-only run, timeline and perf for any other.
std::vector<DiagnosticsArtifactStatus> coreArtifactStatuses(const Run& run);
// None for a core-only run; otherwise source and bilingual.
std::vector<DiagnosticsArtifactStatus> contentArtifactStatuses(const Run& run);
bool hasTranslationEvents(const Run& run);
bool hasLifecycleEvents(const Run& run);
// A manifest of the core kind, or one whose "capturesFullDiagnostics" is false. No manifest: a full run.
bool isCoreOnlyRun(const Run& run);
// The manifest when it parses as a JSON object.
std::optional<nlohmann::json> manifestObject(const Run& run);

bool hasReport(const Run& run);
bool hasCompleteReport(const Run& run);
// The Markdown report when it exists, else the JSON report, else nothing.
std::optional<std::filesystem::path> reportURLForOpening(const Run& run);
// Seconds since 1970 of the newest report input file.
std::optional<double> reportInputModifiedAt(const Run& run);
// The older report file lies more than staleTolerance before the newest input.
bool isReportStale(const Run& run);
// The "betaAudit" object of the JSON report.
std::optional<DiagnosticsBetaAuditStatus> betaAuditStatus(const Run& run);

}  // namespace DiagnosticsRunProbes

}  // namespace lumenvale
