#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace lumenvale {

// The bytes of a file, or nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace lumenvale
