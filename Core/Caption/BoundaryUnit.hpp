#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The unit in which length limits of unpunctuated text are counted.
enum class BoundaryUnit { words, characters };

std::string_view toString(BoundaryUnit unit);
// Same text as toString; kept apart because diagnostics read it under this name.
std::string_view diagnosticLabel(BoundaryUnit unit);
// Accepts exactly "words" or "characters" (case-sensitive).
std::optional<BoundaryUnit> boundaryUnitFromString(std::string_view text);

}  // namespace lumenvale
