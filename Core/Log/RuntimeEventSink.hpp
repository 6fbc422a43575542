#pragma once
#include <functional>
#include <source_location>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumenvale {

// Where a component reports one structured runtime event: a dotted lower-camel-case name, its fields and whether
// it is important. The application hands in the daily runtime event log, which applies the level gate; tests hand
// in a recorder.
using RuntimeEventSink =
    std::function<void(std::string_view name, const nlohmann::json& fields, bool important, std::source_location site)>;

}  // namespace lumenvale
