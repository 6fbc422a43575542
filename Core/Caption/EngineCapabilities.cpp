/*
 * Adapts a recogniser's capability record to a locale by changing the counting unit and limit in a
 * copy, leaving the original record untouched.
 */
#include "Core/Caption/EngineCapabilities.hpp"

namespace lumenvale {

bool EngineCapabilities::countsCharacters(std::string_view localeIdentifier) {
    // Locale identifiers are ASCII, so a byte-wise lower-casing is exact here.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test must come first, since indexing past the end of a string_view is undefined.
    return localeIdentifier.size() >= 2 && lower(localeIdentifier[0]) == 'z' && lower(localeIdentifier[1]) == 'h';
}

EngineCapabilities EngineCapabilities::localized(std::string_view localeIdentifier) const {
    EngineCapabilities copy = *this;
    if (countsCharacters(localeIdentifier)) {
        copy.boundaryUnit = BoundaryUnit::characters;
        copy.maxUnpunctuatedUnits = defaultMaxUnpunctuatedCharacters;
    }
    return copy;
}

}  // namespace lumenvale
