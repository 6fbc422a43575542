#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "App/DiagnosticsUI/DiagnosticsRunStatusBadges.hpp"

namespace lumenvale {

// Everything the diagnostics storage rows show about the newest run, read in one go off the GUI thread (blocking:
// lists the runs, probes the files, parses the report) and applied on it.
struct DiagnosticsStorageSnapshot {
    enum class Tone { pass, warning, failure, neutral };

    // The audit pill's word, the row's second line and the pill's tone.
    struct AuditSummary {
        std::string text;
        std::string subtitle;
        Tone tone = Tone::neutral;
        friend bool operator==(const AuditSummary&, const AuditSummary&) = default;
    };

    struct Options {
        // ICU or BCP 47 locale of the run's date; empty: the application's locale.
        std::string locale;
        // Empty: the computer's zone.
        std::string timeZoneID;
    };

    std::optional<DiagnosticsCatalog::Run> latestRun;
    DiagnosticsRunStatusBadges badges;
    std::string latestRunSubtitle;
    std::string latestReportSubtitle;
    AuditSummary audit;

    static DiagnosticsStorageSnapshot make(const std::filesystem::path& appSupportBase, const Options& options);
    static DiagnosticsStorageSnapshot make(const std::optional<DiagnosticsCatalog::Run>& run, const Options& options);

    // "<prefix>：<names joined with 、, or ->。…"
    static std::string auditIssueSubtitle(const std::string& prefix, const std::vector<std::string>& names);

    friend bool operator==(const DiagnosticsStorageSnapshot&, const DiagnosticsStorageSnapshot&) = default;
};

}  // namespace lumenvale
