#pragma once

namespace lumenvale {

// Time in seconds. wallNow() is seconds since 1970-01-01 UTC (it may jump); monotonicNow() only moves forward
// and is what durations and deadlines are measured with.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double wallNow() const = 0;
    virtual double monotonicNow() const = 0;
};

}  // namespace lumenvale
