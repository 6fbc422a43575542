#pragma once
#include <optional>
#include <vector>

namespace lumenvale {

// What the live transcriber reads off a result's runs: their audio times and confidences, and the aggregate the
// reconcile candidate and the summary record carry. Times are seconds of the analyser's clock.
namespace RecogniserResultMapping {

struct RunTiming {
    std::optional<double> audioStart;  // both present, or both absent
    std::optional<double> audioEnd;
    std::optional<double> confidence;
    friend bool operator==(const RunTiming&, const RunTiming&) = default;
};

struct RunAggregate {
    int runCount = 0;
    int timedRunCount = 0;       // runs with a finite start and end
    int confidenceRunCount = 0;  // runs with a finite confidence
    std::optional<double> minConfidence;
    std::optional<double> avgConfidence;
    std::optional<double> audioStart;  // earliest start of the timed runs
    std::optional<double> audioEnd;    // latest end of the timed runs
    friend bool operator==(const RunAggregate&, const RunAggregate&) = default;
};

RunAggregate aggregate(const std::vector<RunTiming>& runs);

}  // namespace RecogniserResultMapping

}  // namespace lumenvale
