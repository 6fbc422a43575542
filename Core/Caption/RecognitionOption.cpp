/*
 * Derives an option's capabilities from its engine and builds its menu label.
 */
#include "Core/Caption/RecognitionOption.hpp"

namespace lumenvale {

EngineCapabilities RecognitionOption::capabilities() const {
    EngineCapabilities caps = engine.capabilities();
    // Set before localized() runs, so it starts from these values whatever the engine reported.
    caps.boundaryUnit = BoundaryUnit::words;
    caps.maxUnpunctuatedUnits = EngineCapabilities::defaultMaxUnpunctuatedWords;
    return caps.localized(localeIdentifier);
}

std::string RecognitionOption::menuTitle() const { return "English(" + flag + ")"; }

}  // namespace lumenvale
