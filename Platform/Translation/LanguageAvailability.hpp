#pragma once
#include <string>

#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// The platform's answer to whether a language pair can be translated on this device.
class LanguageAvailability {
public:
    // A newer platform may answer a value not listed here; callers treat any such value as unsupported.
    enum class Status : int { installed = 0, supported = 1, unsupported = 2 };

    virtual ~LanguageAvailability() = default;
    // `from` and `to` are platform language identifiers ("en-US", "zh-Hans").
    virtual Task<Status> status(std::string from, std::string to) = 0;
};

}  // namespace lumenvale
