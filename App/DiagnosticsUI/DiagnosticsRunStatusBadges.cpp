/*
 * Reads one run's folder through the probes and turns the answers into three rows of badges. Files
 * map to pass or neutral, so a missing file is shown without alarm; warning and failure tones come
 * from the audit's severity alone. The one-argument make reads the audit first and hands it to the
 * other overload, which fills the rows in order.
 */
#include "App/DiagnosticsUI/DiagnosticsRunStatusBadges.hpp"

#include "App/Diagnostics/DiagnosticsRunProbes.hpp"

namespace lumenvale {

namespace {

using RunBadge = DiagnosticsRunStatusBadges::Badge;
using RunBadgeTone = DiagnosticsRunStatusBadges::Tone;

RunBadge runBadgeForFile(const DiagnosticsArtifactStatus& status) {
    return {status.label, status.isPresent ? RunBadgeTone::pass : RunBadgeTone::neutral};
}

RunBadgeTone runBadgeToneForAudit(DiagnosticsBetaAuditStatus::Severity severity) {
    switch (severity) {
        case DiagnosticsBetaAuditStatus::Severity::pass: return RunBadgeTone::pass;
        case DiagnosticsBetaAuditStatus::Severity::warning: return RunBadgeTone::warning;
        case DiagnosticsBetaAuditStatus::Severity::failure: return RunBadgeTone::failure;
        // Unknown leaves the switch and shares the neutral return below, which also covers a value
        // outside the listed ones.
        case DiagnosticsBetaAuditStatus::Severity::unknown: break;
    }
    return RunBadgeTone::neutral;
}

}  // namespace

DiagnosticsRunStatusBadges DiagnosticsRunStatusBadges::make(const std::optional<DiagnosticsCatalog::Run>& run) {
    return make(run, run ? DiagnosticsRunProbes::betaAuditStatus(*run) : std::nullopt);
}

DiagnosticsRunStatusBadges DiagnosticsRunStatusBadges::make(const std::optional<DiagnosticsCatalog::Run>& run,
                                                            const std::optional<DiagnosticsBetaAuditStatus>& audit) {
    namespace Probes = DiagnosticsRunProbes;
    DiagnosticsRunStatusBadges badges;
    if (!run) return badges;
    for (const auto& status : Probes::coreArtifactStatuses(*run)) badges.coreRow.push_back(runBadgeForFile(status));
    for (const auto& status : Probes::contentArtifactStatuses(*run)) {
        badges.contentRow.push_back(runBadgeForFile(status));
    }
    // A core-only run skips these three badges instead of showing them as absent, but the audit
    // check below still applies to it.
    if (!Probes::isCoreOnlyRun(*run)) {
        badges.eventRow.push_back(runBadgeForFile({"boundary", Probes::exists(*run, "events/boundary.ndjson")}));
        badges.eventRow.push_back(runBadgeForFile({"translation", Probes::hasTranslationEvents(*run)}));
        badges.eventRow.push_back(runBadgeForFile({"report", Probes::hasCompleteReport(*run)}));
    }
    // A supplied audit wins; "audit ?" marks a report file that exists while no audit was passed
    // in, and with neither the row gets no audit badge.
    if (audit) {
        badges.eventRow.push_back({"audit " + audit->status, runBadgeToneForAudit(audit->severity())});
    } else if (Probes::exists(*run, Probes::reportJsonPath)) {
        badges.eventRow.push_back({"audit ?", Tone::neutral});
    }
    return badges;
}

}  // namespace lumenvale
