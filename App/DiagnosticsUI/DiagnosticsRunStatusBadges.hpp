#pragma once
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticsBetaAuditStatus.hpp"
#include "App/Diagnostics/DiagnosticsCatalog.hpp"

namespace lumenvale {

// The three badge rows that sum up one diagnostics run: its core files, its content files, then its event logs,
// report and audit. Read from the run folder when made (blocking); without a run every row is empty.
struct DiagnosticsRunStatusBadges {
    enum class Tone { pass, warning, failure, neutral };

    struct Badge {
        std::string label;
        Tone tone = Tone::neutral;
        friend bool operator==(const Badge&, const Badge&) = default;
    };

    std::vector<Badge> coreRow;
    std::vector<Badge> contentRow;
    std::vector<Badge> eventRow;

    static DiagnosticsRunStatusBadges make(const std::optional<DiagnosticsCatalog::Run>& run);
    // With the run's audit already read, so that a caller showing it too parses the report once.
    static DiagnosticsRunStatusBadges make(const std::optional<DiagnosticsCatalog::Run>& run,
                                           const std::optional<DiagnosticsBetaAuditStatus>& audit);

    // Badge fills and borders, as opacities of the tone's colour (white for neutral).
    static constexpr double toneFillOpacity = 0.1;
    static constexpr double toneBorderOpacity = 0.18;
    static constexpr double neutralFillOpacity = 0.025;

    friend bool operator==(const DiagnosticsRunStatusBadges&, const DiagnosticsRunStatusBadges&) = default;
};

}  // namespace lumenvale
