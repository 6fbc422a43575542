#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "App/Session/Display/IndexRange.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Display/LiveCaptionDisplaySegment.hpp"
#include "App/Session/Shared/LiveCaptionDisplayTranslationPatch.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Caption/CaptionSegmentState.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Keeps the rows of the live caption display between refreshes, so that a refresh costs what changed rather than
// the length of the session. Each input has a cheap change signature (its count and its first and last element):
// unchanged inputs keep their rows, segments committed at the end append rows, a committed translation patches
// rows in place, and anything else rebuilds. The lists that grow for the whole session are chunked lists, shared
// with the frames that carry them. One cache lives with the session store; main executor only.
class LiveCaptionDisplayCache {
public:
    using SegmentList = ChunkedList<CaptionSegment>;
    using RowList = ChunkedList<LiveCaptionDisplaySegment>;
    using SpanList = ChunkedList<IndexRange>;
    using ClearedSegmentIDs = std::unordered_set<Uuid>;
    using Patch = LiveCaptionDisplayTranslationPatch;

    // `clock` times the steps of the update pass.
    explicit LiveCaptionDisplayCache(const Clock& clock) : clock_(clock) {}
    LiveCaptionDisplayCache(const LiveCaptionDisplayCache&) = delete;
    LiveCaptionDisplayCache& operator=(const LiveCaptionDisplayCache&) = delete;

    // The update pass of a refresh: source rows, live tail, partial row, then translation rows. The lists are the
    // caption engine's, read in place; `clearedSegmentIDs` are the segments the user cleared from the display.
    void update(const SegmentList& committedSegments, const std::vector<CaptionSegment>& liveLeadingSentences,
                const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial,
                const ClearedSegmentIDs& clearedSegmentIDs, std::string_view reason,
                const std::optional<Patch>& translationPatch);

    // Whether a refresh for this reason rebuilds the source and translation rows even when nothing seems changed.
    static bool shouldForceSourceRebuild(std::string_view reason);

    // The source step of a refresh: keeps, patches, appends to or rebuilds the committed rows. `committedSegments`
    // is the caption engine's list, read in place.
    void updateSourceRows(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs,
                          std::string_view reason, const std::optional<Patch>& translationPatch);

    // Appends rows for segments committed at the end; false, changing nothing, when the change is anything else.
    bool appendSourceRowsIfPossible(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs);
    void rebuildSourceRows(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs);
    // Writes one unit's result into the stable segments and rows it names and regroups the rows it touched.
    void patchSourceRows(const Patch& patch);

    // The rows after the committed ones: leading sentences, then soft captions, each segment once and none that is
    // blank, cleared or committed already. Rebuilt whole when any of them changes.
    void updateLiveTailRows(const std::vector<CaptionSegment>& liveLeadingSentences,
                            const std::vector<CaptionSegment>& softCaptionSegments,
                            const ClearedSegmentIDs& clearedSegmentIDs);
    // The partial's row, shown unless it is blank, cleared, committed or in the live tail. Runs after the tail.
    void updateLivePartial(const CaptionSegment& partial, const ClearedSegmentIDs& clearedSegmentIDs);

    // The translation step: patches, appends to or rebuilds the committed translations, kept in commit order.
    void updateTranslationRows(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs,
                               const std::optional<Patch>& translationPatch, std::string_view reason);

    // Keeping the grouped rows current without regrouping the session.
    bool canMergeSourceRows(int first, int second) const;
    // The positions in the spans of those that overlap the source row positions `rows`; none when no span does.
    std::optional<IndexRange> mergedSpanRange(IndexRange rows) const;
    void patchMergedBilingualRowsAfterAppend(int oldSourceRowCount);
    void patchMergedBilingualRows(const std::vector<int>& affectedSourceRowIndices);

    // Every segment the display shows: the stable segments, the live tail, then the partial when shown.
    std::vector<CaptionSegment> sourceSegments() const;
    std::size_t sourceSegmentCount() const;

    int sourceRevision() const { return sourceRevision_; }
    int translationRevision() const { return translationRevision_; }
    const SegmentList& stableSourceSegments() const { return stableSourceSegments_; }
    const RowList& sourceTextRows() const { return sourceTextRows_; }
    const RowList& mergedBilingualRows() const { return mergedBilingualRows_; }
    const SpanList& mergedBilingualSpans() const { return mergedBilingualSpans_; }
    const std::vector<LiveCaptionDisplaySegment>& liveTailRows() const { return liveTailRows_; }
    const std::vector<LiveCaptionDisplaySegment>& mergedBilingualLiveTailRows() const {
        return mergedBilingualLiveTailRows_;
    }
    const std::optional<LiveCaptionDisplaySegment>& livePartialRow() const { return livePartialRow_; }
    const ChunkedList<std::string>& translationRows() const { return translationRows_; }
    // A frame holding the rows and revisions as they are now; the caller adds the status and the preview.
    LiveCaptionDisplayFrame frameRows() const;
    const std::unordered_map<Uuid, int>& stableSourceSegmentIndexByID() const { return stableSourceSegmentIndexByID_; }
    const std::unordered_map<Uuid, int>& sourceRowIndexByID() const { return sourceRowIndexByID_; }
    const std::unordered_map<Uuid, int>& translationRowIndexByResultSegmentID() const {
        return translationRowIndexByResultSegmentID_;
    }
    int sourceFullRebuildCount() const { return sourceFullRebuildCount_; }
    int sourceAppendUpdateCount() const { return sourceAppendUpdateCount_; }
    double lastSourceUpdateElapsed() const { return lastSourceUpdateElapsed_; }
    double lastTranslationUpdateElapsed() const { return lastTranslationUpdateElapsed_; }

private:
    // The source side signs only what decides between keeping, appending and rebuilding; translation fields
    // reach the source rows through patches.
    struct SourceSegmentEdgeSignature {
        Uuid id;
        int revision = 0;
        std::string sourceText;  // untrimmed
        CaptionSegmentState state = CaptionSegmentState::partial;

        static SourceSegmentEdgeSignature of(const CaptionSegment& segment);
        friend bool operator==(const SourceSegmentEdgeSignature&, const SourceSegmentEdgeSignature&) = default;
    };
    struct SourceSegmentArraySignature {
        int count = 0;
        std::optional<SourceSegmentEdgeSignature> first;
        std::optional<SourceSegmentEdgeSignature> last;

        static SourceSegmentArraySignature of(const SegmentList& segments);
        friend bool operator==(const SourceSegmentArraySignature&, const SourceSegmentArraySignature&) = default;
    };
    struct SourceSignature {
        SourceSegmentArraySignature committed;
        int clearedCount = 0;

        friend bool operator==(const SourceSignature&, const SourceSignature&) = default;
    };
    // The translation, live tail and partial sides sign translation fields too.
    struct SegmentEdgeSignature {
        Uuid id;
        int revision = 0;
        std::string sourceText;      // untrimmed
        std::string translatedText;  // empty when there is none
        std::optional<Uuid> translationUnitID;
        CaptionSegmentState state = CaptionSegmentState::partial;

        static SegmentEdgeSignature of(const CaptionSegment& segment);
        friend bool operator==(const SegmentEdgeSignature&, const SegmentEdgeSignature&) = default;
    };
    struct TranslationSignature {
        int committedCount = 0;
        int clearedCount = 0;
        std::optional<SegmentEdgeSignature> first;
        std::optional<SegmentEdgeSignature> last;

        static TranslationSignature of(const SegmentList& committedSegments, const ClearedSegmentIDs& cleared);
        friend bool operator==(const TranslationSignature&, const TranslationSignature&) = default;
    };
    struct LiveTailSegmentArraySignature {
        std::vector<SegmentEdgeSignature> edges;

        static LiveTailSegmentArraySignature of(const std::vector<CaptionSegment>& segments);
        friend bool operator==(const LiveTailSegmentArraySignature&, const LiveTailSegmentArraySignature&) = default;
    };
    struct LiveTailSignature {
        LiveTailSegmentArraySignature liveLeading;
        LiveTailSegmentArraySignature softCaptions;
        int clearedCount = 0;

        friend bool operator==(const LiveTailSignature&, const LiveTailSignature&) = default;
    };
    struct PartialSignature {
        SegmentEdgeSignature edge;
        bool visible = false;

        friend bool operator==(const PartialSignature&, const PartialSignature&) = default;
    };

    enum class TranslationPatchOutcome { applied, notApplied, outOfOrder };

    void regroupAllSourceRows();
    TranslationPatchOutcome patchTranslationRows(const Patch& patch);
    bool unappliedPatchLeavesTranslationRowsStale(const Patch& patch) const;
    bool appendTranslationRowsIfPossible(const SegmentList& committedSegments,
                                         const ClearedSegmentIDs& clearedSegmentIDs,
                                         const TranslationSignature& signature);
    void rebuildTranslationRows(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs);
    void rebuildTranslationRowIndex(const SegmentList& committedSegments, const ClearedSegmentIDs& clearedSegmentIDs);

    const Clock& clock_;

    std::optional<SourceSignature> sourceSignature_;
    std::optional<LiveTailSignature> liveTailSignature_;
    std::optional<PartialSignature> partialSignature_;
    std::optional<TranslationSignature> translationSignature_;
    SegmentList stableSourceSegments_;  // committed and not cleared, blank ones included
    std::vector<CaptionSegment> liveTailSegments_;
    RowList sourceTextRows_;
    std::vector<LiveCaptionDisplaySegment> liveTailRows_;
    RowList mergedBilingualRows_;
    SpanList mergedBilingualSpans_;  // positions in sourceTextRows_ each grouped row covers
    std::vector<LiveCaptionDisplaySegment> mergedBilingualLiveTailRows_;
    std::optional<CaptionSegment> livePartialSegment_;
    std::optional<LiveCaptionDisplaySegment> livePartialRow_;
    ChunkedList<std::string> translationRows_;
    std::unordered_map<Uuid, int> stableSourceSegmentIndexByID_;
    std::unordered_map<Uuid, int> sourceRowIndexByID_;
    std::unordered_map<Uuid, int> translationRowIndexByResultSegmentID_;
    std::optional<Uuid> lastTranslationResultSegmentID_;  // the segment of the last translation row
    int sourceRevision_ = 0;
    int translationRevision_ = 0;
    int sourceFullRebuildCount_ = 0;
    int sourceAppendUpdateCount_ = 0;
    double lastSourceUpdateElapsed_ = 0;
    double lastTranslationUpdateElapsed_ = 0;
};

}  // namespace lumenvale
