#include "App/Launch/LumenvaleCommandLineMode.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "Core/Replay/ReplayCLI.hpp"

namespace lumenvale::LumenvaleCommandLineMode {
namespace {

constexpr std::array<std::string_view, 2> kRetiredSelfTestFlags = {"--segmenter-selftest", "--coordinator-selftest"};

constexpr std::array<std::string_view, 5> kInternalToolsPolicy = {
    "buildConfiguration=release", "defaultEnabled=false", "isEnabled=false", "defaultShowOnLaunch=false",
    "showOnLaunch=false"};

bool contains(const std::vector<std::string>& arguments, std::string_view value) {
    return std::find(arguments.begin(), arguments.end(), value) != arguments.end();
}

}  // namespace

std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out) {
    if (contains(arguments, "--replay")) return ReplayCLI::run(arguments, out);

    if (contains(arguments, "--internal-tools-policy")) {
        for (const auto line : kInternalToolsPolicy) out << line << '\n';
        return 0;
    }

    std::vector<std::string> flags;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--")) flags.push_back(arguments[i]);
    }
    for (const auto& flag : flags) {
        if (std::find(kRetiredSelfTestFlags.begin(), kRetiredSelfTestFlags.end(), flag) != kRetiredSelfTestFlags.end()) {
            out << "Lumenvale: " << flag
                << " was retired when the self-tests moved into the unit-test suites; run scripts/test in the source "
                   "tree instead.\n";
            return 64;
        }
    }
    if (!flags.empty()) {
        out << "Lumenvale: unknown command-line flag " << flags.front()
            << ".\nRefusing to launch the GUI from a CLI-looking invocation; start lumenvale without arguments for "
               "the interactive app.\n";
        return 64;
    }
    return std::nullopt;
}

void runIfRequested(const std::vector<std::string>& arguments) {
    const auto status = run(arguments, std::cout);
    if (!status) return;
    std::cout.flush();
    std::exit(*status);
}

}  // namespace lumenvale::LumenvaleCommandLineMode
