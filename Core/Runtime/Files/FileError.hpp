#pragma once
#include <string>
#include <system_error>

namespace lumenvale {

// A failed file operation: the system error and a short text naming the step and the path, for logs.
struct FileError {
    std::error_code code;
    std::string message;
};

}  // namespace lumenvale
