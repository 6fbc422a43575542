#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumenvale {

// Reads an apertium mode file (a pipeline written as one shell line) into argument vectors, so the programs can
// be started directly, without a shell, each in null-flush mode.
namespace ApertiumModeFile {

using Stage = std::vector<std::string>;  // program name first

struct ParseError {
    std::string message;
};

// `$1` becomes generationOption, `$2` is dropped, "-z" is added to every stage. Only the known apertium programs
// may appear, and nothing the shell would expand or redirect is accepted.
std::variant<std::vector<Stage>, ParseError> parse(std::string_view modeText, std::string_view generationOption);

}  // namespace ApertiumModeFile

}  // namespace lumenvale
