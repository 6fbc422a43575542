#include "App/Diagnostics/DiagnosticsBetaAuditStatus.hpp"

#include <algorithm>

namespace lumenvale {

DiagnosticsBetaAuditStatus::Severity DiagnosticsBetaAuditStatus::severity() const {
    std::string lower = status;
    // ASCII only: every word that means something here is ASCII, and a non-ASCII status is unknown either way.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (lower == "pass") return Severity::pass;
    if (lower == "warn" || lower == "warning") return Severity::warning;
    if (lower == "fail" || lower == "failure" || lower == "failed") return Severity::failure;
    return Severity::unknown;
}

}  // namespace lumenvale
