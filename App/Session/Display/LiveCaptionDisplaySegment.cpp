/*
 * Turns caption segments into trimmed display rows, then joins neighbouring rows of one
 * translation unit into bilingual rows. A segment with blank text gives no row, so spans count
 * positions among rows, not segments. Grouping is a single pass that holds a run of open rows and
 * closes it into one row and one span when the run ends. Vectors and chunked lists go through the
 * same templates and so follow the same rules.
 */
#include "App/Session/Display/LiveCaptionDisplaySegment.hpp"

#include <string_view>

#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"

namespace lumenvale {

namespace {

using Row = LiveCaptionDisplaySegment;

// The row standing for a group of rows of one unit: the last row's identity, the joined texts and the unit's
// one translation, which the translation flow writes into one of its rows (usually the last).
Row groupedRow(const std::vector<const Row*>& group) {
    // The group must hold at least one row; `close` returns early when none is open.
    const Row& last = *group.back();
    if (group.size() == 1) return last;
    Row row;
    row.id = last.id;
    for (const Row* member : group) {
        if (member->sourceText.empty()) continue;
        // The space goes in only between non-empty texts: "a", "" and "b" give "a b".
        if (!row.sourceText.empty()) row.sourceText.push_back(' ');
        row.sourceText += member->sourceText;
    }
    row.translatedText = last.translatedText;
    // Runs only when the last row has no translation; the first non-empty one from the front then
    // wins.
    for (auto it = group.begin(); row.translatedText.empty() && it != group.end(); ++it) {
        row.translatedText = (*it)->translatedText;
    }
    row.translationUnitID = last.translationUnitID;
    // Computed from the joined text, since no single member's key covers the group.
    row.normalizedSourceKey = GhostTranslationPlanner::normalizedKey(row.sourceText);
    row.revision = last.revision;
    row.state = last.state;
    return row;
}

template <class Rows>
Row::MergedRows group(const Rows& rows, std::size_t begin, std::size_t end, int baseIndex) {
    Row::MergedRows merged;
    // Points into `rows`, which must not change during the pass.
    std::vector<const Row*> open;
    int openStart = baseIndex;
    // `at` is the exclusive end of the span. With base 10 and rows of units A, A, a partial, then
    // B, the spans are 10 to 12, 12 to 13 and 13 to 14.
    const auto close = [&](int at) {
        if (open.empty()) return;
        merged.rows.push_back(groupedRow(open));
        merged.spans.push_back(IndexRange{openStart, at});
        open.clear();
    };
    for (std::size_t index = begin; index < end; ++index) {
        const Row& row = rows[index];
        const int position = baseIndex + static_cast<int>(index - begin);
        if (row.state == CaptionSegmentState::partial) {
            // Closing first keeps the output in input order, and stops final rows on either side
            // of a partial from joining.
            close(position);
            merged.rows.push_back(row);
            merged.spans.push_back(IndexRange{position, position + 1});
            continue;
        }
        // The unit must be present, because two empty optionals compare equal and would join
        // unrelated rows.
        const bool continuesGroup =
            !open.empty() && row.translationUnitID && row.translationUnitID == open.back()->translationUnitID;
        if (!continuesGroup) {
            close(position);
            openStart = position;
        }
        open.push_back(&row);
    }
    // The last run has no following row to close it; an empty range adds nothing.
    close(baseIndex + static_cast<int>(end - begin));
    return merged;
}

template <class Segments, class Rows>
void appendRows(const Segments& segments, Rows& rows) {
    for (const CaptionSegment& segment : segments) {
        if (auto made = Row::row(segment)) rows.push_back(std::move(*made));
    }
}

}  // namespace

std::optional<LiveCaptionDisplaySegment> LiveCaptionDisplaySegment::row(const CaptionSegment& segment) {
    const std::string_view source = UnicodeText::trimmed(segment.sourceText);
    if (source.empty()) return std::nullopt;
    Row row;
    row.id = segment.id;
    row.sourceText = std::string(source);
    if (segment.translatedText) row.translatedText = std::string(UnicodeText::trimmed(*segment.translatedText));
    row.translationUnitID = segment.translationUnitID;
    row.normalizedSourceKey = GhostTranslationPlanner::normalizedKey(row.sourceText);
    row.revision = segment.revision;
    row.state = segment.state;
    return row;
}

std::vector<LiveCaptionDisplaySegment> LiveCaptionDisplaySegment::rows(const std::vector<CaptionSegment>& segments) {
    std::vector<Row> result;
    // An upper bound, as blank segments add no row.
    result.reserve(segments.size());
    appendRows(segments, result);
    return result;
}

ChunkedList<LiveCaptionDisplaySegment> LiveCaptionDisplaySegment::rows(const ChunkedList<CaptionSegment>& segments) {
    ChunkedList<Row> result;
    appendRows(segments, result);
    return result;
}

LiveCaptionDisplaySegment::MergedRows LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(
    const std::vector<LiveCaptionDisplaySegment>& rows, int baseIndex) {
    return group(rows, 0, rows.size(), baseIndex);
}

LiveCaptionDisplaySegment::MergedRows LiveCaptionDisplaySegment::mergedBilingualRowsWithSpans(
    const ChunkedList<LiveCaptionDisplaySegment>& rows, std::size_t begin, std::size_t end) {
    // Using `begin` as the base makes the spans positions in the whole list.
    return group(rows, begin, end, static_cast<int>(begin));
}

}  // namespace lumenvale
