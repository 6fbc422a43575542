#pragma once
#include <string_view>

namespace lumenvale {

// The unified log's message types, lowest to highest; `notice` is the log's default type.
enum class LogMessageType { debug, info, notice, error, fault };

std::string_view toString(LogMessageType type);

}  // namespace lumenvale
