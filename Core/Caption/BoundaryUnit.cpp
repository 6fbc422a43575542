/*
 * Maps the counting unit of length limits to its text and back, rejecting other texts with
 * nullopt.
 */
#include "Core/Caption/BoundaryUnit.hpp"

namespace lumenvale {

std::string_view toString(BoundaryUnit unit) {
    switch (unit) {
        case BoundaryUnit::words:
            return "words";
        case BoundaryUnit::characters:
            return "characters";
    }
    // A value outside the enumerators reads as "words".
    return "words";
}

std::string_view diagnosticLabel(BoundaryUnit unit) { return toString(unit); }

std::optional<BoundaryUnit> boundaryUnitFromString(std::string_view text) {
    if (text == "words") return BoundaryUnit::words;
    if (text == "characters") return BoundaryUnit::characters;
    return std::nullopt;
}

}  // namespace lumenvale
