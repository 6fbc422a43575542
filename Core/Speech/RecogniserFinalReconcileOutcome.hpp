#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"

namespace lumenvale {

// What the live transcriber does with one final result.
struct RecogniserFinalReconcileOutcome {
    std::string text;  // to emit; empty for a dropped final
    std::optional<double> selectedAudioStartSeconds;
    std::optional<double> selectedAudioEndSeconds;
    bool shouldKeepFinalWordTimings = false;  // the text is the final's own, so its word timings apply
    // With the last partial's text: for each of its words, the final's word it agrees with, whose timing it takes.
    std::vector<std::optional<std::size_t>> agreeingFinalWords;
    RecogniserFinalReconcileDecisionRecord record;

    friend bool operator==(const RecogniserFinalReconcileOutcome&, const RecogniserFinalReconcileOutcome&) = default;
};

}  // namespace lumenvale
