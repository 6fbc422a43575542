/*
 * Builds the transcript text by extending a cached committed part and then adding the live tail to
 * a copy of it. The cache is valid only for the list it was built from, which is recognised by its
 * length and the IDs at both ends.
 */
#include "App/Session/Recognition/LiveHistoryTextBuilder.hpp"

#include <string_view>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// A line break is a grapheme of its own, so counts of the pieces and their separators add up.
void appendHistoryPiece(std::string& out, std::size_t& characters, std::string_view piece) {
    // Empty pieces add no separator, so no blank lines appear. "Hi" and "you" become "Hi", a line
    // break and "you", counted as 2 + 1 + 3 = 6.
    if (piece.empty()) return;
    if (!out.empty()) {
        out += '\n';
        characters += 1;
    }
    out += piece;
    characters += UnicodeText::characterCount(piece);
}

}  // namespace

bool LiveHistoryTextBuilder::extends(const ChunkedList<CaptionSegment>& committedSegments) const {
    if (committedCount_ == 0) return true;
    // The size is compared first, which keeps front() and the index within the list. Segments
    // between the two ends are not compared.
    return committedSegments.size() >= committedCount_ && committedSegments.front().id == firstCommittedID_ &&
           committedSegments[committedCount_ - 1].id == lastCommittedID_;
}

LiveHistoryTextBuilder::Text LiveHistoryTextBuilder::build(const ChunkedList<CaptionSegment>& committedSegments,
                                                           const std::vector<CaptionSegment>& liveLeadingSentences,
                                                           const std::vector<CaptionSegment>& softCaptionSegments,
                                                           const CaptionSegment& currentPartial) {
    if (!extends(committedSegments)) *this = LiveHistoryTextBuilder();
    for (std::size_t index = committedCount_; index < committedSegments.size(); ++index) {
        appendHistoryPiece(committedText_, committedCharacters_,
                           UnicodeText::trimmed(committedSegments[index].sourceText));
    }
    // Set to the full size even when some segments were blank, because it is an index into the
    // list and not a count of pieces.
    committedCount_ = committedSegments.size();
    if (committedCount_ > 0) {
        firstCommittedID_ = committedSegments.front().id;
        lastCommittedID_ = committedSegments.back().id;
    }

    // Copied, so the live tail, which changes from build to build, stays out of the cache.
    Text result{committedText_, committedCharacters_};
    for (const CaptionSegment& segment : liveLeadingSentences) {
        appendHistoryPiece(result.text, result.characters, UnicodeText::trimmed(segment.sourceText));
    }
    for (const CaptionSegment& segment : softCaptionSegments) {
        appendHistoryPiece(result.text, result.characters, UnicodeText::trimmed(segment.sourceText));
    }
    // The partial still showing the last committed segment is already in the text.
    const bool repeatsLast = committedCount_ > 0 && committedSegments.back().id == currentPartial.id;
    if (!repeatsLast) {
        appendHistoryPiece(result.text, result.characters, UnicodeText::trimmed(currentPartial.sourceText));
    }
    return result;
}

}  // namespace lumenvale
