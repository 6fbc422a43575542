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

// The user's configuration folder, ${XDG_CONFIG_HOME:-~/.config}, read on every call (defaults and the autostart
// entry live below it). Not the application's own folder, and not affected by the override.
std::filesystem::path userConfigHome();

}  // namespace LumenvalePaths

}  // namespace lumenvale
