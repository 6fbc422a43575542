#pragma once
#include <cstdint>
#include <string>

namespace lumenvale {

// One bar of the usage chart: a day, a month or a year.
struct UsageBucket {
    std::string label;
    std::int64_t minutes = 0;  // the minutes of its records
    std::int64_t count = 0;    // the number of its records

    friend bool operator==(const UsageBucket&, const UsageBucket&) = default;
};

}  // namespace lumenvale
