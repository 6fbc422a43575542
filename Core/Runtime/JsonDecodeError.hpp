#pragma once
#include <stdexcept>
#include <string>

namespace lumenvale {

// Thrown by Json's strict readers inside a decode function; Json::decodeRecord turns it into a failed record.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumenvale
