/*
 * Writes translation outcomes into caption segments and takes them out again. applySuccess and
 * applyFailure share applyToUnit, which finds the unit's segments by identifier and stamps them
 * with the unit's identity. Having a translation or an error is what takes a segment out of the
 * pending state, so the clearing functions put work back in the queue simply by removing those
 * fields. Changes go through edit(index), called only for segments that are to be modified.
 */
#include "Core/Translation/TranslationSegmentMutator.hpp"

#include <algorithm>
#include <set>

namespace lumenvale::TranslationSegmentMutator {

namespace {

bool isPending(const CaptionSegment& segment) {
    return !segment.translatedText.has_value() && !segment.translationError.has_value();
}

// The unit's identity goes with the error, since a retry may group the segments differently.
// translatedText is left alone.
void clearErrorFields(CaptionSegment& segment) {
    segment.translationError.reset();
    segment.translationUnitID.reset();
    segment.translationResultSegmentID.reset();
    segment.translationUnitIndex.reset();
    segment.translationUnitCount.reset();
}

// Writes the unit's identity into each of its segments, then lets `write` set the outcome.
template <class Write>
bool applyToUnit(const Uuid& translationUnitID, const std::vector<Uuid>& segmentIDs, const Uuid& resultSegmentID,
                 SegmentList& segments, Write write) {
    // The set serves quick lookup; the vector is still needed for the order. Identifiers with no
    // segment in the list are ignored, and the result is false if none is found.
    const std::set<Uuid> members(segmentIDs.begin(), segmentIDs.end());
    bool changed = false;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (!members.contains(segments[index].id)) continue;
        CaptionSegment& segment = segments.edit(index);
        write(segment);
        segment.translationUnitID = translationUnitID;
        segment.translationResultSegmentID = resultSegmentID;
        // Position within the unit, from zero: in a unit A, B, C, segment B gets index 1 and count
        // 3. The count is the full unit size even if some of its segments are gone from the list.
        segment.translationUnitIndex =
            static_cast<int>(std::find(segmentIDs.begin(), segmentIDs.end(), segment.id) - segmentIDs.begin());
        segment.translationUnitCount = static_cast<int>(segmentIDs.size());
        changed = true;
    }
    return changed;
}

}  // namespace

std::optional<std::size_t> nextPendingIndex(const SegmentList& segments) {
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (isPending(segments[index])) return index;
    }
    return std::nullopt;
}

bool applySuccess(const Uuid& translationUnitID, const std::vector<Uuid>& segmentIDs, const Uuid& resultSegmentID,
                  const std::string& translatedText, SegmentList& segments) {
    return applyToUnit(translationUnitID, segmentIDs, resultSegmentID, segments, [&](CaptionSegment& segment) {
        // The empty string marks the other segments as done. Left without a value, they would stay
        // pending and be picked up again.
        segment.translatedText = segment.id == resultSegmentID ? translatedText : std::string();
        segment.translationError.reset();
    });
}

// Every segment of the unit gets the error, so none of them stays pending. An existing translation
// is not removed.
bool applyFailure(const Uuid& translationUnitID, const std::vector<Uuid>& segmentIDs, const Uuid& resultSegmentID,
                  const std::string& error, SegmentList& segments) {
    return applyToUnit(translationUnitID, segmentIDs, resultSegmentID, segments,
                       [&](CaptionSegment& segment) { segment.translationError = error; });
}

void clearResults(SegmentList& segments) {
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const CaptionSegment& segment = segments[index];
        // Segments with nothing to clear are passed over without calling edit.
        if (isPending(segment) && !segment.translationUnitID && !segment.translationResultSegmentID &&
            !segment.translationUnitIndex && !segment.translationUnitCount) {
            continue;
        }
        CaptionSegment& edited = segments.edit(index);
        edited.translatedText.reset();
        clearErrorFields(edited);
    }
}

// A segment whose error is removed becomes pending again, provided it has no translation.
void clearErrors(SegmentList& segments) {
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (segments[index].translationError) clearErrorFields(segments.edit(index));
    }
}

bool clearErrors(SegmentList& segments, const std::function<bool(std::string_view)>& matching,
                 const std::function<void(const CaptionSegment&)>& onClear) {
    bool cleared = false;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const CaptionSegment& segment = segments[index];
        if (!segment.translationError || !matching(*segment.translationError)) continue;
        // Must run before the fields are cleared, so that the callback can still read the error
        // and the unit's identity. It is optional, whereas `matching` must be callable as soon as
        // any segment has an error.
        if (onClear) onClear(segment);
        clearErrorFields(segments.edit(index));
        cleared = true;
    }
    return cleared;
}

}  // namespace lumenvale::TranslationSegmentMutator
