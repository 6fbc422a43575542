#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// One card of the usage metric grid.
struct UsageMetric {
    std::string label;
    std::string value;
    std::optional<std::string> detail;

    friend bool operator==(const UsageMetric&, const UsageMetric&) = default;
};

}  // namespace lumenvale
