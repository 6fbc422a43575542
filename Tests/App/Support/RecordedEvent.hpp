#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace lumenvale::testing {

// One runtime event as a test's sink kept it.
struct RecordedEvent {
    std::string name;
    nlohmann::json fields;
    bool important = false;
};

}  // namespace lumenvale::testing
