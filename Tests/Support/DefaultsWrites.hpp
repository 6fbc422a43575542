#pragma once
#include <string_view>
#include <vector>

#include "Platform/System/InMemoryDefaultsStore.hpp"

namespace lumenvale {

// Every value written under key, in order.
inline std::vector<DefaultsValue> writesTo(const InMemoryDefaultsStore& defaults, std::string_view key) {
    std::vector<DefaultsValue> values;
    for (const auto& [writtenKey, value] : defaults.writes()) {
        if (writtenKey == key) values.push_back(value);
    }
    return values;
}

}  // namespace lumenvale
