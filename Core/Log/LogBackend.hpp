#pragma once
#include <string_view>

#include "Core/Log/LogMessageType.hpp"

namespace lumenvale {

// Where admitted log messages go: the system journal in the application, a recording fake in tests.
// Called from any thread; implementations are thread-safe.
class LogBackend {
public:
    virtual ~LogBackend() = default;

    // A disabled type drops the message before it is built.
    virtual bool isEnabled(LogMessageType type, std::string_view category) const = 0;
    virtual void write(LogMessageType type, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;
};

}  // namespace lumenvale
