#pragma once
#include <optional>
#include <string_view>

#include "Core/Caption/BoundaryUnit.hpp"

namespace lumenvale {

// What a recogniser does by itself; the caption engine does the rest.
struct EngineCapabilities {
    bool punctuatesNatively = false;
    bool selfSegments = false;
    bool streamsWordByWord = false;
    bool providesWordTimestamps = false;
    bool isOnline = false;
    std::optional<int> preferredCaptureSampleRate;
    BoundaryUnit boundaryUnit = BoundaryUnit::words;
    int maxUnpunctuatedUnits = 28;

    static constexpr int defaultMaxUnpunctuatedWords = 28;
    static constexpr int defaultMaxUnpunctuatedCharacters = 48;

    // Chinese locales count limits in characters (48); every other locale keeps this record's unit and limit.
    EngineCapabilities localized(std::string_view localeIdentifier) const;

    // True when the lower-cased locale identifier begins with "zh".
    static bool countsCharacters(std::string_view localeIdentifier);

    friend bool operator==(const EngineCapabilities&, const EngineCapabilities&) = default;
};

}  // namespace lumenvale
