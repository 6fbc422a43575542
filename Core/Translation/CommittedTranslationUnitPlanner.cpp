/*
 * Splits the committed captions that still lack both a translation and an error into units to be
 * translated in one go. nextPendingUnit skips to the first such segment, then gathers segments one
 * by one, rebuilding the joined text after each non-blank one and testing whether the unit may
 * close. The helpers above it answer the closing questions: sentence end, real content, size and
 * pause. Nothing is stored between calls, so progress depends on the caller writing a result or
 * error into the returned segments; otherwise the next call finds the same run again under a new
 * identifier.
 */
#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::CommittedTranslationUnitPlanner {

namespace {

// ASCII sentence enders with their ideographic or full-width counterparts.
constexpr char32_t terminalPunctuation[] = {U'.', U'?', U'!', U'\u3002', U'\uFF1F', U'\uFF01'};
constexpr char32_t closingPunctuation[] = {U'"',      U'\'',     U'\u201D', U'\u2019', U')',      U']',
                                           U'}',      U'\uFF09', U'\u3011', U'\u300D', U'\u300F'};

template <std::size_t N>
bool contains(const char32_t (&set)[N], char32_t scalar) {
    return scalar != 0 && std::find(std::begin(set), std::end(set), scalar) != std::end(set);
}

// Scans backwards past closing quotes and brackets, so `He left.")` still counts as ended: the
// bracket and the quote are skipped and the full stop decides. Text that is empty or holds nothing
// but closers gives false.
bool hasTerminalPunctuation(std::string_view text) {
    const std::vector<UnicodeText::Character> characters = UnicodeText::characters(UnicodeText::trimmed(text));
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (contains(closingPunctuation, it->scalar)) continue;
        return contains(terminalPunctuation, it->scalar);
    }
    return false;
}

// Keeps a piece such as "..." from closing a unit through its punctuation alone, since it holds no
// letters or numbers.
bool hasTranslatableContent(std::string_view text) { return !UnicodeText::alphanumericRuns(text).empty(); }

// Counts runs between white space, so a sentence written without spaces is one word however long
// it is; the character limit is what bounds such text.
int wordCount(std::string_view text) {
    int words = 0;
    bool inWord = false;
    for (const UnicodeText::Character& character : UnicodeText::characters(text)) {
        if (character.whiteSpace) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// Tests for presence, not for emptiness: an empty translation means the segment was handled as
// part of a unit whose text sits in another segment.
bool isPending(const CaptionSegment& segment) {
    return !segment.translatedText.has_value() && !segment.translationError.has_value();
}

std::string joined(const std::vector<std::string_view>& texts) {
    std::string result;
    for (std::string_view text : texts) {
        if (!result.empty()) result += ' ';
        result += text;
    }
    return result;
}

// Whether `next` was heard after a pause of at least pauseClosesSeconds following `previous`: the audio times of
// two engine finals, else the times the words were first shown and committed (both late by the recogniser's lag).
bool heardAfterPause(const CaptionSegment& previous, const CaptionSegment& next) {
    const auto engine = [](const CaptionSegment& segment) { return segment.freezeKind == FreezeKind::engine; };
    double gap = 0;
    // Audio times are compared only when both pieces are engine finals and the first has an end;
    // otherwise the shown and committed times are used. With an end at 12.0 and a start at 14.0
    // the gap is 2.0, which just counts as a pause. Overlapping pieces give a negative gap and do
    // not.
    if (engine(previous) && engine(next) && previous.endedAt) {
        gap = next.startedAt - *previous.endedAt;
    } else if (previous.committedAt && next.firstSeenAt) {
        gap = *next.firstSeenAt - *previous.committedAt;
    } else {
        return false;
    }
    return gap >= pauseClosesSeconds;
}

}  // namespace

std::optional<CommittedTranslationUnit> nextPendingUnit(const ChunkedList<CaptionSegment>& segments, bool forceTail) {
    std::size_t index = 0;
    while (index < segments.size() && !isPending(segments[index])) ++index;
    if (index == segments.size()) return std::nullopt;

    CommittedTranslationUnit unit;
    std::vector<std::string_view> texts;
    std::optional<double> startTime;
    std::optional<double> endTime;
    std::string sourceText;
    const CaptionSegment* lastWithText = nullptr;
    // The run stops at the first segment that has a translation or an error, which keeps the
    // identifiers of a unit adjacent in the list.
    for (; index < segments.size() && isPending(segments[index]); ++index) {
        const CaptionSegment& segment = segments[index];
        const std::string_view trimmed = UnicodeText::trimmed(segment.sourceText);
        // Words after a long pause belong to no sentence before it: what came before is translated alone.
        if (!trimmed.empty() && lastWithText && heardAfterPause(*lastWithText, segment)) {
            // The current segment is not added, so it starts the next unit. Blank segments met
            // since the last words are already in segmentIDs and stay with the earlier unit; the
            // result may therefore be placed under a blank one.
            unit.translationUnitID = Uuid::random();
            unit.resultSegmentID = unit.segmentIDs.back();
            unit.sourceText = std::move(sourceText);
            return unit;
        }
        unit.segmentIDs.push_back(segment.id);
        // A blank segment joins the unit but adds no text or times and cannot close it.
        if (trimmed.empty()) continue;
        lastWithText = &segment;
        texts.push_back(trimmed);
        if (!unit.committedAt) unit.committedAt = segment.committedAt;
        if (!startTime) startTime = segment.startedAt;
        // A segment with neither time leaves the end found so far in place.
        if (segment.endedAt) {
            endTime = segment.endedAt;
        } else if (segment.committedAt) {
            endTime = segment.committedAt;
        }
        sourceText = joined(texts);

        // Tested after the segment was added, so a unit may overshoot a limit by its last piece.
        // It closes from 28 words, 180 characters or 10 seconds on: a start at 5.0 and an end at
        // 15.0 is enough. startTime is set by now, so reading it is valid whenever endTime is.
        const bool closes =
            (hasTerminalPunctuation(sourceText) && hasTranslatableContent(sourceText)) ||
            wordCount(sourceText) > maxWords - 1 ||
            UnicodeText::characterCount(UnicodeText::trimmed(sourceText)) >= static_cast<std::size_t>(maxCharacters) ||
            (endTime && *endTime >= *startTime && *endTime - *startTime >= maxSeconds);
        if (closes) {
            unit.translationUnitID = Uuid::random();
            unit.resultSegmentID = segment.id;
            unit.sourceText = std::move(sourceText);
            return unit;
        }
    }

    // A run of blanks alone is returned even without forceTail, with an empty sourceText and no
    // commit time.
    if (texts.empty()) {
        unit.committedAt.reset();
    } else if (!forceTail) {
        return std::nullopt;
    }
    unit.translationUnitID = Uuid::random();
    unit.resultSegmentID = unit.segmentIDs.back();
    unit.sourceText = std::move(sourceText);
    return unit;
}

}  // namespace lumenvale::CommittedTranslationUnitPlanner
