/*
 * Builds a handful of recogniser runs with missing, NaN and infinite values and checks the totals
 * drawn from them. A second call, with a run that carries nothing, shows which results then stay
 * unset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Speech/RecogniserResultMapping.hpp"

namespace lumenvale {
namespace {

using RecogniserResultMapping::RunTiming;

TEST(RecogniserResultMapping, AggregateCountsOnlyFiniteTimesAndConfidences) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto aggregate = RecogniserResultMapping::aggregate({
        RunTiming{1.5, 2.0, 0.9},
        RunTiming{std::nullopt, std::nullopt, 0.3},
        RunTiming{0.5, 1.0, nan},
        RunTiming{2.0, inf, std::nullopt},
        RunTiming{3.0, 2.5, 0.6},  // ends before it starts: still timed, its end still counts
    });
    EXPECT_EQ(aggregate.runCount, 5);
    // Both times must be finite: runs one, three and five qualify, while the run ending at
    // infinity is left out.
    EXPECT_EQ(aggregate.timedRunCount, 3);
    EXPECT_EQ(aggregate.audioStart, 0.5);
    EXPECT_EQ(aggregate.audioEnd, 2.5);
    EXPECT_EQ(aggregate.confidenceRunCount, 3);
    EXPECT_EQ(aggregate.minConfidence, 0.3);
    // (0.9 + 0.3 + 0.6) / 3; a single NaN let into the sum would make the mean NaN. Summing may
    // round, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(*aggregate.avgConfidence, 0.6);

    const auto none = RecogniserResultMapping::aggregate({RunTiming{}});
    EXPECT_EQ(none, (RecogniserResultMapping::RunAggregate{1, 0, 0, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt}));
}

}  // namespace
}  // namespace lumenvale
