/*
 * Folds a result's runs into one aggregate in a single pass. Timing and confidence are tested
 * independently, so a run may count for one and not the other. Values that are absent, NaN or
 * infinite are skipped.
 */
#include "Core/Speech/RecogniserResultMapping.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale::RecogniserResultMapping {

namespace {

bool isFinite(const std::optional<double>& value) { return value && std::isfinite(*value); }

}  // namespace

RunAggregate aggregate(const std::vector<RunTiming>& runs) {
    RunAggregate result;
    result.runCount = static_cast<int>(runs.size());
    double confidenceSum = 0;
    for (const auto& run : runs) {
        if (isFinite(run.audioStart) && isFinite(run.audioEnd)) {
            ++result.timedRunCount;
            result.audioStart = result.audioStart ? std::min(*result.audioStart, *run.audioStart) : *run.audioStart;
            result.audioEnd = result.audioEnd ? std::max(*result.audioEnd, *run.audioEnd) : *run.audioEnd;
        }
        if (isFinite(run.confidence)) {
            ++result.confidenceRunCount;
            confidenceSum += *run.confidence;
            result.minConfidence =
                result.minConfidence ? std::min(*result.minConfidence, *run.confidence) : *run.confidence;
        }
    }
    // Divides by the runs that had a confidence, not by all runs: 0.9, none and 0.5 average to
    // 0.7. With no such run the average stays absent.
    if (result.confidenceRunCount > 0) result.avgConfidence = confidenceSum / result.confidenceRunCount;
    return result;
}

}  // namespace lumenvale::RecogniserResultMapping
