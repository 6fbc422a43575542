/*
 * Turns caption segments into the list a viewer sees and into plain or bilingual text for a
 * session. Each text is built in one pass by appendPiece, which drops blank pieces and places
 * separators only between the rest. One group of functions works on a ready list, such as the one
 * visibleSourceSegments returns; the other takes the separate committed and live lists and ignores
 * clearing. Both must avoid repeating the partial when it has the identity of a segment already
 * listed, and each checks this in its own way.
 */
#include "Core/Translation/SessionTranscriptBuilder.hpp"

#include <string_view>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {
namespace SessionTranscriptBuilder {
namespace {

using UnicodeText::trimmed;

// A missing and a blank translation both come back empty. The view points into the segment, which
// must outlive it.
std::string_view trimmedTranslation(const CaptionSegment& segment) {
    return segment.translatedText ? trimmed(*segment.translatedText) : std::string_view();
}

// The separator goes in only when text precedes it, so blank pieces leave no empty lines and the
// result has no leading or trailing separator.
void appendPiece(std::string& out, std::string_view piece, std::string_view separator) {
    if (piece.empty()) return;
    if (!out.empty()) out += separator;
    out += piece;
}

// The source and translation of one segment, whichever are not empty, one a line.
std::string block(std::string_view source, std::string_view translation) {
    std::string out;
    appendPiece(out, source, "\n");
    appendPiece(out, translation, "\n");
    return out;
}

// The partial's trimmed text when it is not the last committed segment shown again; empty otherwise.
std::string_view partialPiece(const ChunkedList<CaptionSegment>& committedSegments,
                              const CaptionSegment& currentPartial) {
    if (!committedSegments.empty() && committedSegments.back().id == currentPartial.id) return {};
    return trimmed(currentPartial.sourceText);
}

}  // namespace

std::vector<CaptionSegment> visibleSourceSegments(const ChunkedList<CaptionSegment>& committedSegments,
                                                  const std::vector<CaptionSegment>& liveLeadingSentences,
                                                  const std::vector<CaptionSegment>& softCaptionSegments,
                                                  const CaptionSegment& currentPartial,
                                                  const std::unordered_set<Uuid>& clearedSegmentIDs) {
    std::vector<CaptionSegment> visible;
    // Generic because the committed list and the live lists are different container types.
    const auto take = [&](const auto& segments) {
        for (const CaptionSegment& segment : segments) {
            if (!clearedSegmentIDs.contains(segment.id)) visible.push_back(segment);
        }
    };
    take(committedSegments);
    take(liveLeadingSentences);
    take(softCaptionSegments);
    // Compared with the last segment that survived clearing, from whichever list it came. The
    // partial's own cleared check is still needed: when that same segment was cleared, it is not
    // in the list to be recognised here.
    const bool repeatsLast = !visible.empty() && visible.back().id == currentPartial.id;
    if (!trimmed(currentPartial.sourceText).empty() && !clearedSegmentIDs.contains(currentPartial.id) &&
        !repeatsLast) {
        visible.push_back(currentPartial);
    }
    return visible;
}

std::string sourceText(const std::vector<CaptionSegment>& segments) {
    std::string out;
    for (const CaptionSegment& segment : segments) appendPiece(out, trimmed(segment.sourceText), "\n");
    return out;
}

// A unit of three segments gives one line, because its text is stored in the result segment and
// the others hold an empty string.
std::string translationText(const std::vector<CaptionSegment>& segments) {
    std::string out;
    for (const CaptionSegment& segment : segments) appendPiece(out, trimmedTranslation(segment), "\n");
    return out;
}

// A segment "Hello" with the translation "Bonjour" becomes two adjacent lines, and an empty line
// separates it from the next block. With no translation, only the source line appears.
std::string bilingualText(const std::vector<CaptionSegment>& segments) {
    std::string out;
    for (const CaptionSegment& segment : segments) {
        appendPiece(out, block(trimmed(segment.sourceText), trimmedTranslation(segment)), "\n\n");
    }
    return out;
}

std::string sourceText(const ChunkedList<CaptionSegment>& committedSegments,
                       const std::vector<CaptionSegment>& liveLeadingSentences,
                       const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial) {
    std::string out;
    for (const CaptionSegment& segment : committedSegments) appendPiece(out, trimmed(segment.sourceText), "\n");
    for (const CaptionSegment& segment : liveLeadingSentences) appendPiece(out, trimmed(segment.sourceText), "\n");
    for (const CaptionSegment& segment : softCaptionSegments) appendPiece(out, trimmed(segment.sourceText), "\n");
    // Must come last, since the partial is the newest speech. Unlike visibleSourceSegments, the
    // repeat check looks only at the last committed segment.
    appendPiece(out, partialPiece(committedSegments, currentPartial), "\n");
    return out;
}

std::string bilingualText(const ChunkedList<CaptionSegment>& committedSegments,
                          const std::vector<CaptionSegment>& liveLeadingSentences,
                          const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial) {
    std::string out;
    bool anyTranslation = false;
    // The text is built while looking for a translation, so one pass is enough; if none turns up,
    // the collected source text is thrown away.
    for (const CaptionSegment& segment : committedSegments) {
        const std::string_view translation = trimmedTranslation(segment);
        anyTranslation = anyTranslation || !translation.empty();
        appendPiece(out, block(trimmed(segment.sourceText), translation), "\n\n");
    }
    // Without a single translation there is nothing bilingual about the session.
    if (!anyTranslation) return {};
    // Live pieces are added with their source alone, even if they carry a translation, and do not
    // count towards the check above.
    for (const CaptionSegment& segment : liveLeadingSentences) appendPiece(out, trimmed(segment.sourceText), "\n\n");
    for (const CaptionSegment& segment : softCaptionSegments) appendPiece(out, trimmed(segment.sourceText), "\n\n");
    appendPiece(out, partialPiece(committedSegments, currentPartial), "\n\n");
    return out;
}

}  // namespace SessionTranscriptBuilder
}  // namespace lumenvale
