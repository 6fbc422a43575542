#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Diagnostics/TranslationAttemptFields.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One event of one translation attempt: the start, success or failure of a committed unit's translation or of a
// preview ("ghost") translation of the live tail. The attempt-diagnostics copies are set for committed attempts only.
struct TranslationObservation : TranslationAttemptFields {
    enum class Phase { start, success, failure };
    enum class Scope { committed, ghost };

    Phase phase = Phase::start;
    Scope scope = Scope::committed;
    double t = 0;  // wall-clock seconds since 1970
    std::optional<Uuid> translationUnitID;
    Uuid segmentID;
    std::vector<Uuid> segmentIDs;
    std::optional<Uuid> resultSegmentID;

    friend bool operator==(const TranslationObservation&, const TranslationObservation&) = default;
};

// "start", "success", "failure".
std::string_view toString(TranslationObservation::Phase phase);
// "committed", "ghost".
std::string_view toString(TranslationObservation::Scope scope);

}  // namespace lumenvale
