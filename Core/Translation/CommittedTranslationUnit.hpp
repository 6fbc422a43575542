#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// A run of committed segments translated together. Its translation shows under `resultSegmentID`.
struct CommittedTranslationUnit {
    Uuid translationUnitID;
    std::vector<Uuid> segmentIDs;  // every segment of the run, blank ones included, in order
    Uuid resultSegmentID;
    std::string sourceText;  // trimmed texts of the non-blank segments joined with one space
    std::optional<double> committedAt;  // seconds since 1970

    friend bool operator==(const CommittedTranslationUnit&, const CommittedTranslationUnit&) = default;
};

}  // namespace lumenvale
