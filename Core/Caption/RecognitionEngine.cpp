/*
 * Describes what the recogniser can do as one fixed set of values.
 */
#include "Core/Caption/RecognitionEngine.hpp"

namespace lumenvale {

EngineCapabilities RecognitionEngine::capabilities() const {
    // With no default case, a compiler can warn here when a new kind is added without its own
    // capabilities.
    switch (kind) {
        case Kind::pocketSphinx:
            break;
    }
    EngineCapabilities caps;
    caps.punctuatesNatively = true;
    caps.selfSegments = true;
    caps.streamsWordByWord = false;
    caps.providesWordTimestamps = true;
    caps.isOnline = false;
    caps.preferredCaptureSampleRate = std::nullopt;
    caps.boundaryUnit = BoundaryUnit::words;
    caps.maxUnpunctuatedUnits = EngineCapabilities::defaultMaxUnpunctuatedWords;
    return caps;
}

}  // namespace lumenvale
