#pragma once

namespace lumenvale {

// The accent stripe along the leading edge of a caption row: strong on the followed row, faint on every other row
// and on every row while the user reviews older lines.
struct CaptionHighlightStripe {
    static constexpr double currentOpacity = 0.52;
    static constexpr double faintOpacity = 0.32;
    static constexpr double verticalInset = 3;

    static constexpr double opacity(bool isCurrentCandidate, bool reviewing) {
        return isCurrentCandidate && !reviewing ? currentOpacity : faintOpacity;
    }
};

}  // namespace lumenvale
