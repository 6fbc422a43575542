#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The shell lines a developer pastes to analyse a diagnostics run with the repository's scripts, and the search
// for that repository. Text only: nothing here runs a command. Every path is single-quoted, so whatever a folder
// name holds, a pasted line runs exactly the command written.
namespace DiagnosticsCommandBuilder {

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
EnvironmentLookup processEnvironment();

inline constexpr std::string_view repoRootVariable = "LUMENVALE_REPO_ROOT";
// The repository's build manifest, the mark of its root.
inline constexpr std::string_view packageManifestName = "CMakeLists.txt";
inline constexpr std::string_view scriptsFolder = "scripts/arena-score";
// Used when no repository is found: for a developer who already stands in it.
inline constexpr std::string_view relativePrefix = "cd scripts/arena-score &&";

// Wraps `text` in single quotes; each single quote inside becomes '\''.
std::string shellQuoted(std::string_view text);

// The nearest of `start` (its folder when it is a file) and up to 63 ancestors that holds an entry named `name`.
std::optional<std::filesystem::path> findAncestor(std::string_view name, const std::filesystem::path& start);

// The repository named by LUMENVALE_REPO_ROOT (set, not empty, absolute) or an ancestor of it: the first folder
// upwards with the build manifest, provided it holds scripts/arena-score/package.json. The current directory and
// the program's folder are never searched: the root decides which scripts a pasted line runs.
std::optional<std::filesystem::path> repoRoot(const EnvironmentLookup& lookup);

// "cd '<root>/scripts/arena-score' &&", or relativePrefix without a root.
std::string directoryPrefix(const std::optional<std::filesystem::path>& root);

std::string reportCommand(const std::filesystem::path& runDir, const EnvironmentLookup& lookup);
std::string manifestRowCommand(const std::filesystem::path& runDir, const EnvironmentLookup& lookup);
// With the reference.json beside the timeline, which need not exist yet.
std::string segmentationArenaCommand(const std::filesystem::path& timeline, const EnvironmentLookup& lookup);

}  // namespace DiagnosticsCommandBuilder

}  // namespace lumenvale
