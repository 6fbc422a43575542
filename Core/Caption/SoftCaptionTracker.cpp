/*
 * Turns each round of candidate pieces into visible soft captions. Rows are rebuilt by position,
 * reusing an old row where the key still matches, and the keys of the visible rows are then
 * compared with the stored snapshot to report a change. Rows live on between calls, so `now` must
 * come from one clock.
 */
#include "Core/Caption/SoftCaptionTracker.hpp"

#include "Core/Caption/SentenceStabilityKey.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

CaptionSegment softCaptionSegment(const SoftCaptionTracker::Row& row, int revision) {
    CaptionSegment segment;
    segment.id = row.id;
    segment.sourceText = row.text;
    segment.revision = revision;
    segment.state = CaptionSegmentState::final;
    segment.freezeKind = FreezeKind::soft;
    segment.startedAt = row.firstSeenAt;
    segment.firstSeenAt = row.firstSeenAt;
    return segment;
}

}  // namespace

SoftCaptionTracker::Advance SoftCaptionTracker::advance(const std::vector<std::string>& candidates, bool enabled,
                                                        double stableSeconds, double now, int revision) {
    if (!enabled) {
        // Read before clear(), which empties both lists that the answer depends on.
        const bool changed = holdsAnything();
        clear();
        return {{}, changed};
    }

    std::vector<Row> next;
    next.reserve(candidates.size());
    for (const std::string& candidate : candidates) {
        const std::string_view text = UnicodeText::trimmed(candidate);
        if (text.empty()) continue;
        // Counts kept pieces, not candidates: in "a", " ", "b" the last one has position 1.
        const std::size_t position = next.size();
        std::string key = SentenceStabilityKey::normalize(text);
        if (position < rows.size() && rows[position].normalized == key) {
            Row kept = std::move(rows[position]);
            kept.text = std::string(text);
            // With a stable time of 0.5 and a row stable since 10.0, a call at 10.4 leaves it
            // hidden and one at 10.5 shows it.
            if (now - kept.stableSince >= stableSeconds) kept.visible = true;
            next.push_back(std::move(kept));
        } else {
            next.push_back(Row{Uuid::random(), std::string(text), std::move(key), now, now, stableSeconds <= 0});
        }
    }
    rows = std::move(next);

    Advance result;
    std::vector<std::string> visibleKeys;
    for (const Row& row : rows) {
        if (!row.visible) continue;
        visibleKeys.push_back(row.normalized);
        result.segments.push_back(softCaptionSegment(row, revision));
    }
    // Keys are compared, not texts, so a change of punctuation alone refreshes the segments
    // without reporting a change.
    if (visibleKeys != visibleSnapshot) {
        result.changed = true;
        visibleSnapshot = std::move(visibleKeys);
    }
    return result;
}

void SoftCaptionTracker::clear() {
    rows.clear();
    visibleSnapshot.clear();
}

}  // namespace lumenvale
