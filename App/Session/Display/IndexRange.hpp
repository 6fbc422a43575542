#pragma once

namespace lumenvale {

// Positions lowerBound..<upperBound of a list: lowerBound included, upperBound not.
struct IndexRange {
    int lowerBound = 0;
    int upperBound = 0;

    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

}  // namespace lumenvale
