#pragma once
#include <functional>
#include <string>
#include <vector>

namespace lumenvale::testing {

// The messages written to the "asr" log category while `body` runs (at the default level). Kept in its own unit:
// the log facade's headers and the task kit's cannot share one yet.
std::vector<std::string> captureAsrMessages(const std::function<void()>& body);

}  // namespace lumenvale::testing
