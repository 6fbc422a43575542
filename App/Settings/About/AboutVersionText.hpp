#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// The about pane's version line from the short version and the build ("0.1" and "1" when missing): "版本 v（b)", or
// with a space in the build "版本 v（first) rest", the rest joined again with single spaces.
std::string aboutVersionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);

}  // namespace lumenvale
