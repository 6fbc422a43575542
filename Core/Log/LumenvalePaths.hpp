#pragma once
#include <filesystem>
#include <optional>

namespace lumenvale {

// The base directory under which every persisted file of the application lives.
namespace LumenvalePaths {

// Set by embedding code (tests) before the first file is written; the application never sets it.
void setAppSupportBaseOverride(std::optional<std::filesystem::path> directory);
std::optional<std::filesystem::path> appSupportBaseOverride();

// The override unchanged when set; otherwise ${XDG_DATA_HOME:-~/.local/share}/Lumenvale. Computed on every read;
// neither created nor checked here.
std::filesystem::path appSupportBase();

}  // namespace LumenvalePaths

}  // namespace lumenvale
