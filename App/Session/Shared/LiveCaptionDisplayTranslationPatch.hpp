#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One committed translation result, as written into the committed segments, handed to the display refresh so the
// display can write it into its rows without rebuilding them.
struct LiveCaptionDisplayTranslationPatch {
    Uuid translationUnitID;
    std::vector<Uuid> segmentIDs;  // the unit's committed segments, in unit order
    Uuid resultSegmentID;          // the segment that carries the unit's translation
    std::optional<std::string> translatedText;  // none when the unit failed

    friend bool operator==(const LiveCaptionDisplayTranslationPatch&, const LiveCaptionDisplayTranslationPatch&) = default;
};

}  // namespace lumenvale
