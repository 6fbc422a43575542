#pragma once
#include <string>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Shows clause-sized pieces of the unfinished tail early: a piece that keeps its stability key at the same
// position for the stable time becomes a visible soft caption. Matching is by position only.
struct SoftCaptionTracker {
    struct Row {
        Uuid id;  // becomes the id of the row's segment
        std::string text;        // the piece as last offered, trimmed
        std::string normalized;  // its stability key
        double firstSeenAt = 0;
        double stableSince = 0;
        bool visible = false;  // once true, true for the row's life

        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Advance {
        std::vector<CaptionSegment> segments;  // the visible soft captions, in order
        bool changed = false;                  // the visible keys differ from the last advance
    };

    std::vector<Row> rows;
    std::vector<std::string> visibleSnapshot;  // keys of the visible rows after the last advance

    Advance advance(const std::vector<std::string>& candidates, bool enabled, double stableSeconds, double now,
                    int revision);

    // Rows or visible keys are held.
    bool holdsAnything() const { return !rows.empty() || !visibleSnapshot.empty(); }
    void clear();
};

}  // namespace lumenvale
