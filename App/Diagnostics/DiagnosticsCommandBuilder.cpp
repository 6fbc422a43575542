/*
 * Builds command lines as text in two parts: a prefix that changes into the scripts folder, and an
 * npm call with quoted paths. repoRoot() picks the folder for the prefix from an environment
 * variable, using findAncestor() to climb to the build manifest; without a result the prefix stays
 * relative. The environment is passed in as a function, so a caller can supply its own values.
 */
#include "App/Diagnostics/DiagnosticsCommandBuilder.hpp"

#include <stdlib.h>
#include <sys/stat.h>

namespace lumenvale {

namespace fs = std::filesystem;

namespace {

// stat follows links, so a link whose target is gone counts as absent.
bool commandBuilderExists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool commandBuilderHasScripts(const fs::path& root) {
    return commandBuilderExists(root / DiagnosticsCommandBuilder::scriptsFolder / "package.json");
}

}  // namespace

DiagnosticsCommandBuilder::EnvironmentLookup DiagnosticsCommandBuilder::processEnvironment() {
    // getenv needs a null-terminated name, which a view does not promise. The value is copied
    // because a later change to the environment may invalidate the pointer.
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = ::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::string DiagnosticsCommandBuilder::shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A shell has no escape inside single quotes, so the quoting is closed, an escaped
            // quote added and the quoting reopened: it's becomes 'it'\''s'. Empty text still gives
            // '', which keeps its place as an argument.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::optional<fs::path> DiagnosticsCommandBuilder::findAncestor(std::string_view name, const fs::path& start) {
    fs::path directory = start;
    struct stat info {};
    // A path that does not exist is treated as a folder, and the climb starts at the path itself.
    if (::stat(start.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) directory = start.parent_path();
    for (int examined = 0; examined < 64; ++examined) {
        if (commandBuilderExists(directory / name)) return directory;
        const fs::path parent = directory.parent_path();
        // The root is its own parent, and a relative path ends in an empty one; both end the
        // climb.
        if (parent == directory || parent.empty()) return std::nullopt;
        directory = parent;
    }
    return std::nullopt;
}

std::optional<fs::path> DiagnosticsCommandBuilder::repoRoot(const EnvironmentLookup& lookup) {
    const std::optional<std::string> value = lookup ? lookup(repoRootVariable) : std::nullopt;
    if (!value || value->empty()) return std::nullopt;
    // A relative value would make the pasted line depend on where it is pasted.
    fs::path candidate = fs::path(*value).lexically_normal();
    if (!candidate.is_absolute()) return std::nullopt;
    // Normalising keeps a trailing slash: "/a/b/" has no file name and becomes "/a/b", while "/"
    // stays.
    if (candidate.has_filename() == false && candidate != candidate.root_path()) candidate = candidate.parent_path();
    if (const auto ancestor = findAncestor(packageManifestName, candidate)) {
        if (commandBuilderHasScripts(*ancestor)) return ancestor;
    }
    if (commandBuilderExists(candidate / packageManifestName) && commandBuilderHasScripts(candidate)) return candidate;
    return std::nullopt;
}

std::string DiagnosticsCommandBuilder::directoryPrefix(const std::optional<fs::path>& root) {
    if (!root) return std::string(relativePrefix);
    return "cd " + shellQuoted((*root / scriptsFolder).string()) + " &&";
}

std::string DiagnosticsCommandBuilder::reportCommand(const fs::path& runDir, const EnvironmentLookup& lookup) {
    // npm hands what follows the bare -- to the script instead of reading it as its own options.
    return directoryPrefix(repoRoot(lookup)) + " npm run report -- " + shellQuoted(runDir.string());
}

std::string DiagnosticsCommandBuilder::manifestRowCommand(const fs::path& runDir, const EnvironmentLookup& lookup) {
    return directoryPrefix(repoRoot(lookup)) + " npm run manifest:row -- " + shellQuoted(runDir.string());
}

std::string DiagnosticsCommandBuilder::segmentationArenaCommand(const fs::path& timeline,
                                                                const EnvironmentLookup& lookup) {
    const fs::path reference = timeline.parent_path() / "reference.json";
    // The output path is relative, so it lands below the scripts folder that the prefix changes
    // into.
    return directoryPrefix(repoRoot(lookup)) + " npm run segmentation:arena -- " + shellQuoted(timeline.string()) +
           " " + shellQuoted(reference.string()) + " --source all --out out/live-segmentation-arena";
}

}  // namespace lumenvale
