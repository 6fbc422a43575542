#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The apertium language pairs Debian ships between languages the application offers. Only mode names from this
// table are ever looked up or run, so an outside language identifier can never reach a file name or an argument.
namespace ApertiumPairCatalog {

struct Pair {
    std::string_view modeName;  // file name of the mode, without ".mode"
    std::string_view package;   // the Debian package that installs it
};

// The pair for two platform language identifiers ("en-US", "es-ES", "pt-BR"), or none when Debian has no such pair.
std::optional<Pair> pair(std::string_view sourceIdentifier, std::string_view targetIdentifier);

}  // namespace ApertiumPairCatalog

}  // namespace lumenvale
