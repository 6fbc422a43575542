/*
 * Builds a snapshot of the visible caption segments. Each segment becomes a unit holding trimmed
 * texts with their counts and hashes, and the joined source, translation and bilingual texts are
 * then made from those units, not from the segments. fillUnits runs these steps in order; the
 * joins skip empty texts, so they leave no stray separators.
 */
#include "Core/Caption/Logs/LiveCaptionStopSnapshotLog.hpp"

#include <algorithm>

#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::LiveCaptionStopSnapshotLog {
namespace {

// Missing and blank text both come out empty, so callers need a single test. The result is a view,
// so the optional passed in must outlive it.
std::string_view trimmedOrEmpty(const std::optional<std::string>& text) {
    return text ? UnicodeText::trimmed(*text) : std::string_view();
}

// The separator goes in only when something already stands before the piece. Callers skip empty
// pieces, since "A" joined with "" would end in a dangling separator.
void appendJoined(std::string& text, std::string_view piece, std::string_view separator) {
    if (!text.empty()) text += separator;
    text += piece;
}

}  // namespace

LiveCaptionStopSnapshot::Unit unit(int index, const CaptionSegment& segment) {
    const std::string_view source = UnicodeText::trimmed(segment.sourceText);
    const std::string_view translation = trimmedOrEmpty(segment.translatedText);
    const std::string_view error = trimmedOrEmpty(segment.translationError);

    LiveCaptionStopSnapshot::Unit unit;
    // Runs before the assignments below, so they have the last word on the fields they set.
    DisplayUnitObservationLog::fillSegmentFields(unit, index, segment);
    unit.sourceText = std::string(source);
    unit.sourceCharacters = static_cast<int>(UnicodeText::characterCount(source));
    unit.sourceWords = static_cast<int>(RecogniserText::wordCount(source));
    unit.sourceHash = DisplayUnitObservationLog::fnv1a64Hex(source);
    // A blank translation leaves the text, count and hash as a fresh unit has them. Counts and
    // hash are taken from the same trimmed text that is stored, so they agree with it.
    if (!translation.empty()) {
        unit.translationText = std::string(translation);
        unit.translationCharacters = static_cast<int>(UnicodeText::characterCount(translation));
        unit.translationHash = DisplayUnitObservationLog::fnv1a64Hex(translation);
    }
    if (!error.empty()) unit.translationError = std::string(error);
    return unit;
}

std::string sourceText(const std::vector<LiveCaptionStopSnapshot::Unit>& units) {
    std::string text;
    for (const auto& unit : units) {
        if (!unit.sourceText.empty()) appendJoined(text, unit.sourceText, "\n");
    }
    return text;
}

std::string translationText(const std::vector<LiveCaptionStopSnapshot::Unit>& units) {
    std::string text;
    for (const auto& unit : units) {
        if (unit.translationText && !unit.translationText->empty()) appendJoined(text, *unit.translationText, "\n");
    }
    return text;
}

std::string bilingualText(const std::vector<LiveCaptionStopSnapshot::Unit>& units) {
    std::string text;
    for (const auto& unit : units) {
        // Units (A, B) and (C, no translation) give "A\nB\n\nC": one line break inside a block, a
        // blank line between blocks. A unit with only a translation gives a block of that alone.
        std::string block = unit.sourceText;
        if (unit.translationText && !unit.translationText->empty()) appendJoined(block, *unit.translationText, "\n");
        if (!block.empty()) appendJoined(text, block, "\n\n");
    }
    return text;
}

void fillUnits(LiveCaptionStopSnapshot& snapshot, const std::vector<CaptionSegment>& visible) {
    // Clearing first lets a snapshot be filled again without keeping old units.
    snapshot.units.clear();
    snapshot.units.reserve(visible.size());
    for (std::size_t index = 0; index < visible.size(); ++index) {
        snapshot.units.push_back(unit(static_cast<int>(index), visible[index]));
    }
    snapshot.sourceText = sourceText(snapshot.units);
    snapshot.translationText = translationText(snapshot.units);
    snapshot.bilingualText = bilingualText(snapshot.units);
    // Counts every unit, even one with empty source text, while the translation count takes only
    // units that have one: three units with one untranslated give 3 and 2.
    snapshot.sourceTailCount = static_cast<int>(snapshot.units.size());
    snapshot.translationTailCount = static_cast<int>(
        std::count_if(snapshot.units.begin(), snapshot.units.end(), [](const LiveCaptionStopSnapshot::Unit& unit) {
            return unit.translationText && !unit.translationText->empty();
        }));
}

}  // namespace lumenvale::LiveCaptionStopSnapshotLog
