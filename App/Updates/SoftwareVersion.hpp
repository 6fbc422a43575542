#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumenvale {

// Release versions as the update feed and the build write them: numbers separated by dots ("0.1.0", "2.10").
namespace SoftwareVersion {

// The numbers of a version, or nothing when the text is not one (empty, a part that is not 1 to 9 digits, more
// than 8 parts).
std::optional<std::vector<std::uint32_t>> parts(std::string_view text);

// True when both are versions and `candidate` is newer, compared part by part as numbers; missing parts count as
// zero, so "1.2" and "1.2.0" are the same version.
bool isNewer(std::string_view candidate, std::string_view current);

}  // namespace SoftwareVersion

}  // namespace lumenvale
