// A diagnostics run's manifest and JSON report, read as the settings window and the developer hand-off read them.
// The input is the manifest, then a NUL byte, then the report (no NUL: the same bytes serve as both).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "App/Diagnostics/DiagnosticsRunProbes.hpp"
#include "App/DiagnosticsUI/DiagnosticsRunStatusBadges.hpp"
#include "App/DiagnosticsUI/DiagnosticsWorkspaceActions.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto split = bytes.find('\0');
    const std::string_view manifest = bytes.substr(0, split);
    const std::string_view report = split == std::string_view::npos ? bytes : bytes.substr(split + 1);

    FuzzSupport::clearScratchFolder();
    const std::filesystem::path run = FuzzSupport::scratchFolder() / "Diagnostics" / "Live-2026-03-01-10-15-00";
    FuzzSupport::writeScratchFile("Diagnostics/Live-2026-03-01-10-15-00/manifest.json", manifest);
    FuzzSupport::writeScratchFile("Diagnostics/Live-2026-03-01-10-15-00/report/diagnostics-report.json", report);
    const DiagnosticsCatalog::Run probed{run, 0};

    FuzzSupport::require(DiagnosticsRunProbes::coreArtifactStatuses(probed).size() == 3, "not three core files");
    if (const auto audit = DiagnosticsRunProbes::betaAuditStatus(probed)) {
        // An empty status is one the run may state ("text unchanged"): its badge still says "audit ".
        FuzzSupport::require(audit->failedChecks.size() <= static_cast<std::size_t>(audit->failureCount) &&
                                 audit->warningChecks.size() <= static_cast<std::size_t>(audit->warningCount),
                             "more named checks than counted");
        const auto badges = DiagnosticsRunStatusBadges::make(probed, audit);
        FuzzSupport::require(!badges.eventRow.empty() && badges.eventRow.back().label == "audit " + audit->status,
                             "the audit badge does not carry the status");
    }

    // Whatever the manifest says, the commands offered are the seven defaults and run nothing but npm.
    const std::string text =
        DiagnosticsWorkspaceActions::handoffText(probed, [](std::string_view) { return std::nullopt; });
    const auto commands = text.find("\nanalysisCommands:\n");
    FuzzSupport::require(commands != std::string::npos, "the hand-off has no commands");
    const std::string_view block = std::string_view(text).substr(commands + 1);
    FuzzSupport::require(std::count(block.begin(), block.end(), '\n') == 7, "the commands are not the seven defaults");
    return 0;
}
