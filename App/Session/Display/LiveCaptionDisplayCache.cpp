/*
 * Keeps the caption rows for display in step with the session's segments while redoing as little
 * as it can. An update runs in a fixed order: source rows from the committed segments, the live
 * tail, the partial, then the translations, and the later steps look up what the earlier ones
 * left. Each step compares a signature of its input with the last one and stops when nothing
 * changed; the committed rows and translations otherwise try a patch or an append before a full
 * rebuild. The ID-to-position maps, and the spans that run parallel to the merged rows, must
 * change together with their lists. Two revision numbers move when rows change, and a frame
 * carries them with copies of the lists.
 */
#include "App/Session/Display/LiveCaptionDisplayCache.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"

namespace lumenvale {

namespace {

template <class T>
ChunkedList<T> chunked(std::vector<T>&& values) {
    // The new list is filled entry by entry and shares no chunk with the list it replaces, so
    // every frame made before keeps its own rows.
    ChunkedList<T> list;
    for (T& value : values) list.push_back(std::move(value));
    return list;
}

// Replaces the entries first..<last with `replacement`. An equal-length replacement edits in place and leaves
// chunks whose entries did not change shared with the frames that hold them; otherwise the entries after `last`
// move, which for the grouping is the short stretch after the regrouped unit.
template <class T>
void replaceRange(ChunkedList<T>& list, std::size_t first, std::size_t last, std::vector<T>&& replacement) {
    if (replacement.size() == last - first) {
        for (std::size_t offset = 0; offset < replacement.size(); ++offset) {
            if (!(list[first + offset] == replacement[offset])) list.edit(first + offset) = std::move(replacement[offset]);
        }
        return;
    }
    // The entries behind the range are copied out before dropBack removes them. With 10 entries,
    // first 4, last 6 and 3 replacements, `after` holds 4 entries, dropBack(6) leaves 4, and the
    // list ends with 4 + 3 + 4 = 11.
    std::vector<T> after(list.begin() + static_cast<std::ptrdiff_t>(last), list.end());
    list.dropBack(list.size() - first);
    for (T& value : replacement) list.push_back(std::move(value));
    for (T& value : after) list.push_back(std::move(value));
}

// Leaves the translation fields out on purpose of the append check: patchSourceRows writes
// translations into the kept copies, and a difference there must not stop new rows from being
// appended.
bool sameSourceEdge(const CaptionSegment& a, const CaptionSegment& b) {
    return a.id == b.id && a.revision == b.revision && a.state == b.state && a.sourceText == b.sourceText;
}

}  // namespace

LiveCaptionDisplayCache::SourceSegmentEdgeSignature LiveCaptionDisplayCache::SourceSegmentEdgeSignature::of(
    const CaptionSegment& segment) {
    // Holds no translation, so a translation that arrives alone leaves the source signature equal.
    // updateSourceRows handles that case through the patch.
    return SourceSegmentEdgeSignature{segment.id, segment.revision, segment.sourceText, segment.state};
}

// Signs the length and the two ends, which costs the same for any session length. A change to a
// segment in the middle that keeps the count is not seen: with 100 segments, an edit at position
// 50 gives an equal signature. Such a change needs a patch or a reason that forces a rebuild.
LiveCaptionDisplayCache::SourceSegmentArraySignature LiveCaptionDisplayCache::SourceSegmentArraySignature::of(
    const SegmentList& segments) {
    SourceSegmentArraySignature signature;
    signature.count = static_cast<int>(segments.size());
    if (!segments.empty()) {
        signature.first = SourceSegmentEdgeSignature::of(segments.front());
        signature.last = SourceSegmentEdgeSignature::of(segments.back());
    }
    return signature;
}

LiveCaptionDisplayCache::SegmentEdgeSignature LiveCaptionDisplayCache::SegmentEdgeSignature::of(
    const CaptionSegment& segment) {
    // A missing translation and an empty one sign alike. Neither gives an entry in the translation
    // list, so going from one to the other is no change.
    return SegmentEdgeSignature{segment.id,
                                segment.revision,
                                segment.sourceText,
                                segment.translatedText.value_or(std::string()),
                                segment.translationUnitID,
                                segment.state};
}

// The cleared set is signed by its size, not its IDs. Unlike the source signature, the edges here
// include the translation, so a new translation on the first or last segment shows up as a change.
LiveCaptionDisplayCache::TranslationSignature LiveCaptionDisplayCache::TranslationSignature::of(
    const SegmentList& committedSegments, const ClearedSegmentIDs& cleared) {
    TranslationSignature signature;
    signature.committedCount = static_cast<int>(committedSegments.size());
    signature.clearedCount = static_cast<int>(cleared.size());
    if (!committedSegments.empty()) {
        signature.first = SegmentEdgeSignature::of(committedSegments.front());
        signature.last = SegmentEdgeSignature::of(committedSegments.back());
    }
    return signature;
}

LiveCaptionDisplayCache::LiveTailSegmentArraySignature LiveCaptionDisplayCache::LiveTailSegmentArraySignature::of(
    const std::vector<CaptionSegment>& segments) {
    // Signs every segment, unlike the committed lists, so a change in the middle of the tail is
    // seen too. The texts are copied on each update, which suits a short list.
    LiveTailSegmentArraySignature signature;
    signature.edges.reserve(segments.size());
    for (const CaptionSegment& segment : segments) signature.edges.push_back(SegmentEdgeSignature::of(segment));
    return signature;
}

void LiveCaptionDisplayCache::update(const SegmentList& committedSegments,
                                     const std::vector<CaptionSegment>& liveLeadingSentences,
                                     const std::vector<CaptionSegment>& softCaptionSegments,
                                     const CaptionSegment& currentPartial, const ClearedSegmentIDs& clearedSegmentIDs,
                                     std::string_view reason, const std::optional<Patch>& translationPatch) {
    const double sourceStart = clock_.monotonicNow();
    // Must run first: the tail and the partial leave out segments found in
    // stableSourceSegmentIndexByID_, and the translation patch looks up both ID maps that this
    // step keeps.
    updateSourceRows(committedSegments, clearedSegmentIDs, reason, translationPatch);
    updateLiveTailRows(liveLeadingSentences, softCaptionSegments, clearedSegmentIDs);
    // Whether the partial shows depends on the tail this pass left.
    updateLivePartial(currentPartial, clearedSegmentIDs);
    // One clock reading ends the source time and starts the translation time, so no moment is lost
    // or counted twice. The source time covers the tail and the partial as well.
    const double translationStart = clock_.monotonicNow();
    lastSourceUpdateElapsed_ = translationStart - sourceStart;
    updateTranslationRows(committedSegments, clearedSegmentIDs, translationPatch, reason);
    lastTranslationUpdateElapsed_ = clock_.monotonicNow() - translationStart;
}

bool LiveCaptionDisplayCache::shouldForceSourceRebuild(std::string_view reason) {
    // "settings.translationBackend" and "settings.translationTarget" change every translation; the preview switch
    // "settings.softTranslation" changes none of the committed ones. A phase change ("session.transition.*")
    // changes no row: the signatures see any change that came with it, so a long session's stop does not rebuild
    // every row twice.
    if (reason.starts_with("session.transition.")) return false;
    // The transition test above has to come first, since "session.transition." also begins with
    // "session." and would force a rebuild here. Clear, retry and init must match exactly, while
    // the other reasons match by prefix.
    return reason.starts_with("settings.translation") || reason == "caption.clear" || reason == "translation.retry" ||
           reason == "store.init" || reason.starts_with("session.") || reason.starts_with("listen.start");
}

void LiveCaptionDisplayCache::updateSourceRows(const SegmentList& committedSegments,
                                               const ClearedSegmentIDs& clearedSegmentIDs, std::string_view reason,
                                               const std::optional<Patch>& translationPatch) {
    SourceSignature signature{SourceSegmentArraySignature::of(committedSegments),
                              static_cast<int>(clearedSegmentIDs.size())};
    const bool force = shouldForceSourceRebuild(reason);
    // An equal signature still leaves work in two cases: a forcing reason rebuilds, and a patch is
    // written into the existing rows. The stored signature is already right, so it is not assigned
    // again.
    if (sourceSignature_ && *sourceSignature_ == signature) {
        if (force) {
            rebuildSourceRows(committedSegments, clearedSegmentIDs);
        } else if (translationPatch) {
            patchSourceRows(*translationPatch);
        }
        return;
    }
    // force is tested before the append is tried, because a successful append has already changed
    // the lists by the time it returns true.
    if (!force && appendSourceRowsIfPossible(committedSegments, clearedSegmentIDs)) {
        // The append leaves the rows it already had alone, and the patch's unit is usually among them: without
        // the patch, a bilingual row would miss its translation until the next rebuild.
        if (translationPatch) patchSourceRows(*translationPatch);
    } else {
        // Takes the translations the committed segments carry; the patch is not applied on top.
        rebuildSourceRows(committedSegments, clearedSegmentIDs);
    }
    sourceSignature_ = std::move(signature);
}

bool LiveCaptionDisplayCache::appendSourceRowsIfPossible(const SegmentList& committedSegments,
                                                         const ClearedSegmentIDs& clearedSegmentIDs) {
    // The edge check below compares position known - 1 in both lists, which needs them to line up
    // index for index. Filtering out cleared segments would shift them, so while anything is
    // cleared each change to the signature leads to a rebuild.
    if (!sourceSignature_ || !clearedSegmentIDs.empty()) return false;
    const std::size_t known = stableSourceSegments_.size();
    const std::size_t total = committedSegments.size();
    // An equal or smaller count means that segments were changed or removed, not added.
    if (total <= known) return false;
    // The edge at the old last position, not the list's last: that is where an earlier segment would have changed.
    if (known > 0 && (!sameSourceEdge(stableSourceSegments_.front(), committedSegments.front()) ||
                      !sameSourceEdge(stableSourceSegments_.back(), committedSegments[known - 1]))) {
        return false;
    }
    // Taken before the loop, this is the position of the first new row, where the regrouping has
    // to begin.
    const int oldRowCount = static_cast<int>(sourceTextRows_.size());
    for (std::size_t index = known; index < total; ++index) {
        const CaptionSegment& segment = committedSegments[index];
        stableSourceSegmentIndexByID_[segment.id] = static_cast<int>(stableSourceSegments_.size());
        stableSourceSegments_.push_back(segment);
        // A segment can yield no row. It then has a place in the stable list but none in the row
        // list, so the two maps may give different positions for one ID. If the second of three
        // segments has no row, the stable positions are 0, 1, 2 and the third segment's row is at
        // 1.
        if (auto row = LiveCaptionDisplaySegment::row(segment)) {
            sourceRowIndexByID_[row->id] = static_cast<int>(sourceTextRows_.size());
            sourceTextRows_.push_back(std::move(*row));
        }
    }
    patchMergedBilingualRowsAfterAppend(oldRowCount);
    // Moves even if none of the new segments gave a row.
    ++sourceRevision_;
    ++sourceAppendUpdateCount_;
    return true;
}

void LiveCaptionDisplayCache::rebuildSourceRows(const SegmentList& committedSegments,
                                                const ClearedSegmentIDs& clearedSegmentIDs) {
    if (clearedSegmentIDs.empty()) {
        stableSourceSegments_ = committedSegments;  // shares the engine's chunks
    } else {
        stableSourceSegments_.clear();
        for (const CaptionSegment& segment : committedSegments) {
            if (!clearedSegmentIDs.contains(segment.id)) stableSourceSegments_.push_back(segment);
        }
    }
    // Both maps are cleared and filled again because filtering can shift every position; an entry
    // left over would point at another segment's row.
    stableSourceSegmentIndexByID_.clear();
    stableSourceSegmentIndexByID_.reserve(stableSourceSegments_.size());
    for (std::size_t index = 0; index < stableSourceSegments_.size(); ++index) {
        stableSourceSegmentIndexByID_[stableSourceSegments_[index].id] = static_cast<int>(index);
    }
    sourceTextRows_ = LiveCaptionDisplaySegment::rows(stableSourceSegments_);
    sourceRowIndexByID_.clear();
    sourceRowIndexByID_.reserve(sourceTextRows_.size());
    for (std::size_t index = 0; index < sourceTextRows_.size(); ++index) {
        sourceRowIndexByID_[sourceTextRows_[index].id] = static_cast<int>(index);
    }
    // Reads sourceTextRows_, so it has to follow the assignment above.
    regroupAllSourceRows();
    ++sourceRevision_;
    ++sourceFullRebuildCount_;
}

// Writes one translation unit's outcome into the kept segments and their rows, without reading the
// committed list. The unit's text goes to the result segment alone and the other members get an
// empty text, so a merged row shows it once.
void LiveCaptionDisplayCache::patchSourceRows(const Patch& patch) {
    if (patch.segmentIDs.empty()) return;
    std::optional<std::string> text;
    // Stays nullopt when the patch has no translation, which means that the unit failed. A blank
    // translation gives an engaged empty string instead.
    if (patch.translatedText) text = std::string(UnicodeText::trimmed(*patch.translatedText));
    std::vector<int> affectedRows;
    for (const Uuid& segmentID : patch.segmentIDs) {
        const bool isResult = segmentID == patch.resultSegmentID;
        if (const auto stable = stableSourceSegmentIndexByID_.find(segmentID);
            stable != stableSourceSegmentIndexByID_.end()) {
            CaptionSegment& segment = stableSourceSegments_.edit(static_cast<std::size_t>(stable->second));
            segment.translationUnitID = patch.translationUnitID;
            segment.translationResultSegmentID = patch.resultSegmentID;
            // The position of the segment within the unit. For IDs a, b, c with c as the result,
            // the indices are 0, 1, 2, the count is 3, c gets the text, and a and b get empty
            // strings.
            segment.translationUnitIndex = static_cast<int>(
                std::find(patch.segmentIDs.begin(), patch.segmentIDs.end(), segmentID) - patch.segmentIDs.begin());
            segment.translationUnitCount = static_cast<int>(patch.segmentIDs.size());
            // On a failed unit the result segment ends with no translation at all, while the other
            // members still get an empty one.
            segment.translatedText = isResult ? text : std::optional<std::string>(std::string());
            // A failed patch leaves the error a segment already had.
            if (patch.translatedText) segment.translationError.reset();
        }
        if (const auto row = sourceRowIndexByID_.find(segmentID); row != sourceRowIndexByID_.end()) {
            LiveCaptionDisplaySegment& edited = sourceTextRows_.edit(static_cast<std::size_t>(row->second));
            edited.translationUnitID = patch.translationUnitID;
            // A row has a plain string, so a failed unit and a blank translation look the same
            // here.
            edited.translatedText = isResult && text ? *text : std::string();
            affectedRows.push_back(row->second);
        }
    }
    // The source revision stands for rows, so it stays put when only segments without a row were
    // edited.
    if (affectedRows.empty()) return;
    patchMergedBilingualRows(affectedRows);
    ++sourceRevision_;
}

bool LiveCaptionDisplayCache::canMergeSourceRows(int first, int second) const {
    const int count = static_cast<int>(sourceTextRows_.size());
    if (first < 0 || second < 0 || first >= count || second >= count) return false;
    const std::optional<Uuid>& unit = sourceTextRows_[static_cast<std::size_t>(first)].translationUnitID;
    // The unit must be set, since two empty optionals compare equal and rows without a unit would
    // otherwise merge. Whether the rows are neighbours is up to the caller.
    return unit && sourceTextRows_[static_cast<std::size_t>(second)].translationUnitID == unit;
}

// Finds the merged groups that overlap a range of source rows and returns their positions in the
// span list, not row positions. The spans must be sorted and must not overlap, as the search
// halves the list on their upper bounds.
std::optional<IndexRange> LiveCaptionDisplayCache::mergedSpanRange(IndexRange rows) const {
    const int spanCount = static_cast<int>(mergedBilingualSpans_.size());
    if (spanCount == 0) return std::nullopt;
    const auto span = [this](int position) { return mergedBilingualSpans_[static_cast<std::size_t>(position)]; };
    int low = 0;
    int high = spanCount;
    while (low < high) {
        // Looks for the first span that ends after the range begins. With spans 0..<2, 2..<3,
        // 3..<6 and rows 2..<4, mid 1 fits (2 < 3), mid 0 does not (2 < 2), so the first is 1. The
        // scan below then takes spans 1 and 2 and returns 1..<3.
        const int mid = (low + high) / 2;
        if (rows.lowerBound < span(mid).upperBound) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    const int first = low;
    // Either all spans end before the range, or the first that does not begins after it.
    if (first == spanCount || span(first).lowerBound >= rows.upperBound) return std::nullopt;
    int end = first;
    while (end < spanCount && span(end).lowerBound < rows.upperBound) ++end;
    return IndexRange{first, end};
}

void LiveCaptionDisplayCache::patchMergedBilingualRowsAfterAppend(int oldSourceRowCount) {
    const std::size_t rowCount = sourceTextRows_.size();
    // Equal counts mean that the new segments gave no rows, so the groups stand as they are.
    if (oldSourceRowCount < 0 || static_cast<std::size_t>(oldSourceRowCount) >= rowCount) return;
    // Earlier groups cannot grow by an append; only the last old row and the first new one can
    // meet. If the last group is 3..<5 and row 5 has row 4's unit, regrouping starts at row 3 and
    // replaces that group.
    if (oldSourceRowCount >= 1 && canMergeSourceRows(oldSourceRowCount - 1, oldSourceRowCount)) {
        if (const auto spans = mergedSpanRange(IndexRange{oldSourceRowCount - 1, oldSourceRowCount})) {
            // The first new row continues the last group: regroup from that group's start.
            const std::size_t start = static_cast<std::size_t>(mergedBilingualSpans_[static_cast<std::size_t>(spans->lowerBound)].lowerBound);
            auto merged = LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(sourceTextRows_, start, rowCount);
            const auto first = static_cast<std::size_t>(spans->lowerBound);
            replaceRange(mergedBilingualRows_, first, mergedBilingualRows_.size(), std::move(merged.rows));
            replaceRange(mergedBilingualSpans_, first, mergedBilingualSpans_.size(), std::move(merged.spans));
            return;
        }
    }
    // No join with the old rows, so the new rows are grouped alone and added behind. The spans are
    // stored as they come back, so they have to be positions in the whole row list, not counted
    // from the start of this stretch.
    auto merged = LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(
        sourceTextRows_, static_cast<std::size_t>(oldSourceRowCount), rowCount);
    for (auto& row : merged.rows) mergedBilingualRows_.push_back(std::move(row));
    for (const IndexRange& span : merged.spans) mergedBilingualSpans_.push_back(span);
}

// Regroups the neighbourhood of the patched rows. Where no usable range can be found, with no
// rows, a position outside the list or no overlapping span, it falls back to regrouping
// everything, which costs more but gives the same groups.
void LiveCaptionDisplayCache::patchMergedBilingualRows(const std::vector<int>& affectedSourceRowIndices) {
    const int rowCount = static_cast<int>(sourceTextRows_.size());
    if (affectedSourceRowIndices.empty()) {
        regroupAllSourceRows();
        return;
    }
    const auto [lowest, highest] = std::minmax_element(affectedSourceRowIndices.begin(), affectedSourceRowIndices.end());
    if (*lowest < 0 || *highest >= rowCount) {
        regroupAllSourceRows();
        return;
    }
    // Widen to whole units as they are after the patch.
    int start = *lowest;
    while (start > 0 && canMergeSourceRows(start - 1, start)) --start;
    // One past the highest row, as the range leaves its upper bound out.
    int end = *highest + 1;
    while (end < rowCount && canMergeSourceRows(end - 1, end)) ++end;
    const auto spans = mergedSpanRange(IndexRange{start, end});
    if (!spans) {
        regroupAllSourceRows();
        return;
    }
    // A patch can take rows out of a unit they shared with rows outside the widened range; the spans that
    // overlap it then reach beyond it, and regrouping only the range would lose those rows. Regroup the union.
    const IndexRange firstSpan = mergedBilingualSpans_[static_cast<std::size_t>(spans->lowerBound)];
    // The upper bound is one past the last overlapping span, hence the - 1.
    const IndexRange lastSpan = mergedBilingualSpans_[static_cast<std::size_t>(spans->upperBound - 1)];
    // Say rows 0 to 2 shared a unit and a patch puts rows 2 and 3 in a new one. The range is
    // 2..<4, the spans 0..<3 and 3..<4 overlap it, and the union is 0..<4. Regrouping gives 0..<2
    // and 2..<4, so rows 0 and 1 keep their merged row.
    start = std::min(start, firstSpan.lowerBound);
    end = std::max(end, lastSpan.upperBound);
    auto merged = LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(
        sourceTextRows_, static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    const auto first = static_cast<std::size_t>(spans->lowerBound);
    const auto last = static_cast<std::size_t>(spans->upperBound);
    // Merged rows and spans have one entry per group at the same position, so both lists take the
    // same range. Replacing just one would make later lookups hit the wrong row.
    replaceRange(mergedBilingualRows_, first, last, std::move(merged.rows));
    replaceRange(mergedBilingualSpans_, first, last, std::move(merged.spans));
}

void LiveCaptionDisplayCache::regroupAllSourceRows() {
    auto merged = LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(sourceTextRows_, 0, sourceTextRows_.size());
    mergedBilingualRows_ = chunked(std::move(merged.rows));
    mergedBilingualSpans_ = chunked(std::move(merged.spans));
}

void LiveCaptionDisplayCache::updateLiveTailRows(const std::vector<CaptionSegment>& liveLeadingSentences,
                                                 const std::vector<CaptionSegment>& softCaptionSegments,
                                                 const ClearedSegmentIDs& clearedSegmentIDs) {
    LiveTailSignature signature{LiveTailSegmentArraySignature::of(liveLeadingSentences),
                                LiveTailSegmentArraySignature::of(softCaptionSegments),
                                static_cast<int>(clearedSegmentIDs.size())};
    if (liveTailSignature_ && *liveTailSignature_ == signature) return;
    liveTailSignature_ = std::move(signature);
    liveTailSegments_.clear();
    // Shared by both passes below, so an ID is taken once over the two lists. Leading A, B and
    // soft B, C give A, B, C.
    std::unordered_set<Uuid> seen;
    // A soft caption that a leading sentence already shows keeps the leading sentence's place.
    const auto take = [&](const std::vector<CaptionSegment>& segments) {
        for (const CaptionSegment& segment : segments) {
            // The insert stands last in the condition, so an ID is marked as seen only when its
            // segment is really taken. A blank copy does not block a later one with text.
            if (UnicodeText::trimmed(segment.sourceText).empty() || clearedSegmentIDs.contains(segment.id) ||
                stableSourceSegmentIndexByID_.contains(segment.id) || !seen.insert(segment.id).second) {
                continue;
            }
            liveTailSegments_.push_back(segment);
        }
    };
    take(liveLeadingSentences);
    take(softCaptionSegments);
    liveTailRows_ = LiveCaptionDisplaySegment::rows(liveTailSegments_);
    // Grouped apart from the committed rows: a unit that reaches from those into the tail is not
    // merged across the border.
    mergedBilingualLiveTailRows_ = LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(liveTailRows_, 0).rows;
    ++sourceRevision_;
}

void LiveCaptionDisplayCache::updateLivePartial(const CaptionSegment& partial,
                                                const ClearedSegmentIDs& clearedSegmentIDs) {
    // The tail keeps no ID map, so this is a plain scan of it.
    const bool inTail = std::any_of(liveTailSegments_.begin(), liveTailSegments_.end(),
                                    [&partial](const CaptionSegment& segment) { return segment.id == partial.id; });
    const bool visible = !UnicodeText::trimmed(partial.sourceText).empty() &&
                         !stableSourceSegmentIndexByID_.contains(partial.id) &&
                         !clearedSegmentIDs.contains(partial.id) && !inTail;
    // Visibility is signed too, so a partial hidden by the tail comes back when the tail lets go of it.
    PartialSignature signature{SegmentEdgeSignature::of(partial), visible};
    if (partialSignature_ && *partialSignature_ == signature) return;
    partialSignature_ = std::move(signature);
    std::optional<LiveCaptionDisplaySegment> row;
    if (visible) row = LiveCaptionDisplaySegment::row(partial);
    // A visible partial may still give no row. Segment and row are then both empty, so
    // sourceSegments() and the frame agree on whether there is a partial.
    if (row) {
        livePartialSegment_ = partial;
    } else {
        livePartialSegment_.reset();
    }
    livePartialRow_ = std::move(row);
    ++sourceRevision_;
}

void LiveCaptionDisplayCache::updateTranslationRows(const SegmentList& committedSegments,
                                                    const ClearedSegmentIDs& clearedSegmentIDs,
                                                    const std::optional<Patch>& translationPatch,
                                                    std::string_view reason) {
    TranslationSignature signature = TranslationSignature::of(committedSegments, clearedSegmentIDs);
    const bool force = shouldForceSourceRebuild(reason);
    // A patch needs a list built before, which the stored signature stands for. A forcing reason
    // skips the patch, since every entry may be out of date.
    if (translationPatch && translationSignature_ && !force) {
        switch (patchTranslationRows(*translationPatch)) {
            case TranslationPatchOutcome::applied:
                // The patched segment may be the first or last one, whose translation is part of
                // the signature. Without storing the new one, the next update would take this
                // translation for a fresh change.
                translationSignature_ = std::move(signature);
                return;
            case TranslationPatchOutcome::outOfOrder:
                // A retried earlier sentence: appending would show its translation after later ones.
                rebuildTranslationRows(committedSegments, clearedSegmentIDs);
                translationSignature_ = std::move(signature);
                return;
            case TranslationPatchOutcome::notApplied:
                // This return also makes sure that the patch has a text before the stale check
                // below, which dereferences it.
                if (!translationPatch->translatedText) {
                    // A failed unit leaves every translation as it was.
                    translationSignature_ = std::move(signature);
                    return;
                }
                if (unappliedPatchLeavesTranslationRowsStale(*translationPatch)) {
                    rebuildTranslationRows(committedSegments, clearedSegmentIDs);
                    translationSignature_ = std::move(signature);
                    return;
                }
                // The patch has nothing to show in this list; the signature check below still
                // picks up segments committed in the same update.
                break;
        }
    }
    if (translationSignature_ && *translationSignature_ == signature && !force) return;
    // A commit changes the signature; its new segments carry no translation yet, so appending what they carry
    // gives the list a rebuild would, without walking the session.
    if (force || !translationSignature_ ||
        !appendTranslationRowsIfPossible(committedSegments, clearedSegmentIDs, signature)) {
        rebuildTranslationRows(committedSegments, clearedSegmentIDs);
    }
    translationSignature_ = std::move(signature);
}

// Replaces or adds one entry and reports what it could do. It never rebuilds; the caller decides
// that from the outcome.
LiveCaptionDisplayCache::TranslationPatchOutcome LiveCaptionDisplayCache::patchTranslationRows(const Patch& patch) {
    if (!sourceRowIndexByID_.contains(patch.resultSegmentID) || !patch.translatedText) {
        return TranslationPatchOutcome::notApplied;
    }
    const std::string_view text = UnicodeText::trimmed(*patch.translatedText);
    if (text.empty()) return TranslationPatchOutcome::notApplied;
    if (const auto entry = translationRowIndexByResultSegmentID_.find(patch.resultSegmentID);
        entry != translationRowIndexByResultSegmentID_.end()) {
        // An existing entry keeps its place, so a new translation of an earlier sentence needs no
        // order check.
        translationRows_.edit(static_cast<std::size_t>(entry->second)) = std::string(text);
        ++translationRevision_;
        return TranslationPatchOutcome::applied;
    }
    // The list keeps commit order: the new entry goes at the end only when its segment follows the last entry's.
    if (lastTranslationResultSegmentID_) {
        // Compares positions in the stable list. If the last entry belongs to segment 7, a result
        // at 9 is added at the end, while one at 4 is out of order. With no entry yet, any result
        // may go in.
        const auto last = stableSourceSegmentIndexByID_.find(*lastTranslationResultSegmentID_);
        const auto result = stableSourceSegmentIndexByID_.find(patch.resultSegmentID);
        if (last == stableSourceSegmentIndexByID_.end() || result == stableSourceSegmentIndexByID_.end() ||
            result->second < last->second) {
            return TranslationPatchOutcome::outOfOrder;
        }
    }
    // The size before the push is the new entry's position, so these two lines must keep their
    // order.
    translationRowIndexByResultSegmentID_[patch.resultSegmentID] = static_cast<int>(translationRows_.size());
    translationRows_.push_back(std::string(text));
    lastTranslationResultSegmentID_ = patch.resultSegmentID;
    ++translationRevision_;
    return TranslationPatchOutcome::applied;
}

// Tells whether a rebuild would give another list than the one kept. The patch must have a
// translated text, blank or not.
bool LiveCaptionDisplayCache::unappliedPatchLeavesTranslationRowsStale(const Patch& patch) const {
    // A segment that is cleared or not committed has no entry in a rebuilt list either.
    if (!stableSourceSegmentIndexByID_.contains(patch.resultSegmentID)) return false;
    // A blank translation replacing a shown one, or a translation carried by a segment with blank source text
    // (the unit's tail forced out at stop): a rebuild would show what the patch could not.
    if (UnicodeText::trimmed(*patch.translatedText).empty()) {
        // A blank text matters only if the segment has an entry now, which a rebuild would drop.
        return translationRowIndexByResultSegmentID_.contains(patch.resultSegmentID);
    }
    return true;
}

// Adds the translations of the segments behind the known count. The stored signature must be set,
// as it is dereferenced at once; the caller checks that.
bool LiveCaptionDisplayCache::appendTranslationRowsIfPossible(const SegmentList& committedSegments,
                                                              const ClearedSegmentIDs& clearedSegmentIDs,
                                                              const TranslationSignature& signature) {
    const TranslationSignature& known = *translationSignature_;
    const auto knownCount = static_cast<std::size_t>(known.committedCount);
    if (committedSegments.size() <= knownCount || known.clearedCount != signature.clearedCount) return false;
    // Whole edges are compared, translation included. If the old last segment has since gained a
    // translation, its entry is missing from the list and an append would skip it, so a rebuild is
    // needed.
    if (knownCount > 0 && (known.first != SegmentEdgeSignature::of(committedSegments.front()) ||
                           known.last != SegmentEdgeSignature::of(committedSegments[knownCount - 1]))) {
        return false;
    }
    bool appended = false;
    for (std::size_t index = knownCount; index < committedSegments.size(); ++index) {
        const CaptionSegment& segment = committedSegments[index];
        if (!segment.translatedText || clearedSegmentIDs.contains(segment.id)) continue;
        const std::string_view text = UnicodeText::trimmed(*segment.translatedText);
        if (text.empty()) continue;
        translationRowIndexByResultSegmentID_[segment.id] = static_cast<int>(translationRows_.size());
        translationRows_.push_back(std::string(text));
        lastTranslationResultSegmentID_ = segment.id;
        appended = true;
    }
    // True means that the list is up to date, not that it grew. Going from 40 to 42 segments
    // without translations adds nothing, leaves the revision alone and still returns true.
    if (appended) ++translationRevision_;
    return true;
}

void LiveCaptionDisplayCache::rebuildTranslationRows(const SegmentList& committedSegments,
                                                     const ClearedSegmentIDs& clearedSegmentIDs) {
    // The list and its index are built by two separate walks and hold together only if both use
    // the same segments and the same cleared set.
    translationRows_ = TranslationPresentationBuilder::visibleTranslations(committedSegments, clearedSegmentIDs);
    rebuildTranslationRowIndex(committedSegments, clearedSegmentIDs);
    ++translationRevision_;
}

void LiveCaptionDisplayCache::rebuildTranslationRowIndex(const SegmentList& committedSegments,
                                                         const ClearedSegmentIDs& clearedSegmentIDs) {
    // The filter of visibleTranslations, so that position k here is position k of the rebuilt list.
    translationRowIndexByResultSegmentID_.clear();
    lastTranslationResultSegmentID_.reset();
    // Counts the entries shown, not the segments. For A with a text, B without and C with one, A
    // gets 0 and C gets 1.
    int position = 0;
    for (const CaptionSegment& segment : committedSegments) {
        if (clearedSegmentIDs.contains(segment.id) || !segment.translatedText ||
            UnicodeText::trimmed(*segment.translatedText).empty()) {
            continue;
        }
        translationRowIndexByResultSegmentID_[segment.id] = position++;
        lastTranslationResultSegmentID_ = segment.id;
    }
}

// Copies the segments in display order: committed, live tail, partial. The earlier filters keep an
// ID from the tail or the partial when an earlier group had it at that step.
std::vector<CaptionSegment> LiveCaptionDisplayCache::sourceSegments() const {
    std::vector<CaptionSegment> segments;
    segments.reserve(sourceSegmentCount());
    segments.insert(segments.end(), stableSourceSegments_.begin(), stableSourceSegments_.end());
    segments.insert(segments.end(), liveTailSegments_.begin(), liveTailSegments_.end());
    if (livePartialSegment_) segments.push_back(*livePartialSegment_);
    return segments;
}

// Must count the same three groups as sourceSegments(), which reserves its room by it.
std::size_t LiveCaptionDisplayCache::sourceSegmentCount() const {
    return stableSourceSegments_.size() + liveTailSegments_.size() + (livePartialSegment_ ? 1 : 0);
}

// A snapshot of the rows as the last update left them. The revisions are taken together with the
// lists, so rows that differ between two frames come with a different revision; a revision can
// also move while its rows stay equal.
LiveCaptionDisplayFrame LiveCaptionDisplayCache::frameRows() const {
    LiveCaptionDisplayFrame frame;
    frame.sourceRevision = sourceRevision_;
    frame.translationRevision = translationRevision_;
    frame.sourceTextTail = sourceTextRows_;
    frame.liveTailRows = liveTailRows_;
    frame.mergedBilingualSourceTail = mergedBilingualRows_;
    frame.mergedBilingualLiveTailRows = mergedBilingualLiveTailRows_;
    frame.livePartialRow = livePartialRow_;
    frame.translationTail = translationRows_;
    return frame;
}

}  // namespace lumenvale
