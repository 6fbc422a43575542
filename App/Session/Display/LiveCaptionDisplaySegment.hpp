#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "App/Session/Display/IndexRange.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Caption/CaptionSegmentState.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One row of the live caption display: a trimmed, display-ready copy of a caption segment with its comparison key.
struct LiveCaptionDisplaySegment {
    Uuid id;                              // the segment's; a grouped row carries its group's last row's
    std::string sourceText;               // trimmed; never empty in a row made from a segment
    std::string translatedText;           // trimmed; empty when there is none
    std::optional<Uuid> translationUnitID;
    std::string normalizedSourceKey;      // GhostTranslationPlanner::normalizedKey of sourceText
    int revision = 0;
    CaptionSegmentState state = CaptionSegmentState::partial;

    // Rows grouped by translation unit; spans[i] are the positions of the input rows that rows[i] covers.
    struct MergedRows {
        std::vector<LiveCaptionDisplaySegment> rows;
        std::vector<IndexRange> spans;

        friend bool operator==(const MergedRows&, const MergedRows&) = default;
    };

    // The segment's row; none when its source text is blank.
    static std::optional<LiveCaptionDisplaySegment> row(const CaptionSegment& segment);
    // The rows of the segments that give one, in their order.
    static std::vector<LiveCaptionDisplaySegment> rows(const std::vector<CaptionSegment>& segments);
    static ChunkedList<LiveCaptionDisplaySegment> rows(const ChunkedList<CaptionSegment>& segments);

    // Joins each run of consecutive final rows of one translation unit into one row; a partial row, and a row
    // without a unit, stays on its own. Spans count from `baseIndex`.
    static MergedRows mergedBilingualRowsWithSpans(const std::vector<LiveCaptionDisplaySegment>& rows, int baseIndex);
    // The same for the rows begin..<end of a list, with base index `begin`.
    static MergedRows mergedBilingualRowsWithSpans(const ChunkedList<LiveCaptionDisplaySegment>& rows,
                                                   std::size_t begin, std::size_t end);

    friend bool operator==(const LiveCaptionDisplaySegment&, const LiveCaptionDisplaySegment&) = default;
};

}  // namespace lumenvale
