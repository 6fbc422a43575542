#pragma once
#include <string>

namespace lumenvale {

// One expected file of a diagnostics run and whether the run holds it.
struct DiagnosticsArtifactStatus {
    std::string label;
    bool isPresent = false;

    friend bool operator==(const DiagnosticsArtifactStatus&, const DiagnosticsArtifactStatus&) = default;
};

}  // namespace lumenvale
