#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// One change or reset of the soft captions, for diagnostics.
struct SoftCaptionObservation {
    enum class Phase { partial, reset, hardLock, engineFinal, seal };

    Phase phase = Phase::partial;
    double t = 0;  // the caption core's clock
    bool enabled = true;
    double stableSeconds = 0.3;
    int candidateCount = 0;  // soft pieces offered by the boundary engine; 0 for resets
    int visibleCount = 0;    // soft captions shown after this step; 0 for resets
    bool changed = false;    // the visible set changed; for a reset, something was there to clear
    std::optional<std::string> resetReason;
    std::string sample;

    friend bool operator==(const SoftCaptionObservation&, const SoftCaptionObservation&) = default;

    // At most 120 characters are kept; a longer text is cut there and "..." appended.
    static std::string cutSample(std::string_view text);
};

// "partial", "reset", "hardLock", "engineFinal", "seal".
std::string_view toString(SoftCaptionObservation::Phase phase);
std::optional<SoftCaptionObservation::Phase> softCaptionObservationPhaseFromString(std::string_view text);

}  // namespace lumenvale
