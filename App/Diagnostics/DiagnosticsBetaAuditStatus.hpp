#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// The internal beta audit verdict that a run's JSON report carries.
struct DiagnosticsBetaAuditStatus {
    enum class Severity { pass, warning, failure, unknown };

    // As the report wrote it; "-" when missing or unusable.
    std::string status = "-";
    int failureCount = 0;
    int warningCount = 0;
    std::optional<std::int64_t> ghostLeakCount;
    // Names of the failed and warned checks that have a text name, in report order.
    std::vector<std::string> failedChecks;
    std::vector<std::string> warningChecks;

    // The status compared without regard to case.
    Severity severity() const;

    friend bool operator==(const DiagnosticsBetaAuditStatus&, const DiagnosticsBetaAuditStatus&) = default;
};

}  // namespace lumenvale
