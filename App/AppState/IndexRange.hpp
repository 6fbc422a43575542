#pragma once

namespace lumenvale {

// Positions lowerBound..<upperBound of a list: lowerBound included, upperBound not.
struct IndexRange {
    int lowerBound = 0;
    int upperBound = 0;

    int count() const { return upperBound - lowerBound; }
    bool isEmpty() const { return upperBound <= lowerBound; }

    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

}  // namespace lumenvale
