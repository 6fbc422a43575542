#pragma once

namespace lumenvale {

// How Json's writers spell strings.
struct JsonOptions {
    // Write "/" as "\/" (for files whose readers expect the escaped form).
    bool escapeSlashes = false;
};

}  // namespace lumenvale
