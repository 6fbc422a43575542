#pragma once
#include <string_view>

namespace lumenvale {

// Writes all of `bytes` to the descriptor at its current position, going on after a signal or a short write.
// Returns 0, or the errno of the write that failed (part of the bytes may be written by then).
[[nodiscard]] int writeAll(int descriptor, std::string_view bytes);

}  // namespace lumenvale
