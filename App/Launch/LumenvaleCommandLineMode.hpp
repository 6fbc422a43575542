#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumenvale {

// Decides, before any window or service exists, whether this process is a command-line run: the caption replay
// ("--replay"), the internal-tools policy print-out, or a refusal of a retired or unknown "--" flag.
namespace LumenvaleCommandLineMode {

// The exit status of the command-line run the arguments (program path first) ask for, after printing its output
// to `out`; nullopt when the windowed application should start.
std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out);

// Serves a command-line run on standard output and ends the process with its status; returns only when the
// windowed application should start.
void runIfRequested(const std::vector<std::string>& arguments);

}  // namespace LumenvaleCommandLineMode

}  // namespace lumenvale
