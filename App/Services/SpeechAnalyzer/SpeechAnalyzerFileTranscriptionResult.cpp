/*
 * Turns the recognised segments of an audio file into plain text and into a timeline of sentences
 * and words, with times moved back to the measured audio onset.
 */
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileTranscriptionResult.hpp"

#include <algorithm>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

std::string SpeechAnalyzerFileTranscriptionResult::sourceText() const {
    std::string text;
    bool first = true;
    for (const auto& segment : segments) {
        // Blank segments leave no empty line behind; the others go in untrimmed.
        if (UnicodeText::trimmed(segment.text).empty()) continue;
        if (!first) text += '\n';
        text += segment.text;
        first = false;
    }
    return text;
}

std::optional<HistoryWordTimeline> SpeechAnalyzerFileTranscriptionResult::wordTimeline(
    std::string_view recognitionOptionID) const {
    if (segments.empty()) return std::nullopt;
    // The earliest segment or word start fixes one shift for all times. With an earliest start of
    // 1.5 and an onset of 0.5 the shift is 1.0, so a word at 2.0 lands at 1.0. An onset after the
    // earliest start gives shift 0: times never move later.
    double earliest = segments.front().start;
    for (const auto& segment : segments) {
        earliest = std::min(earliest, segment.start);
        for (const auto& word : segment.words) earliest = std::min(earliest, word.start);
    }
    // A quiet recording has no onset to go by: its words stay where the recogniser heard them.
    const double shift = audioOnsetSeconds ? std::max(earliest - *audioOnsetSeconds, 0.0) : 0.0;
    // Also catches NaN: a time that is not at least 0 is stored as 0.
    auto shifted = [shift](double time) {
        const double value = time - shift;
        return value >= 0 ? value : 0.0;
    };

    HistoryWordTimeline timeline;
    timeline.schemaVersion = 2;
    timeline.recognitionOptionID = std::string(recognitionOptionID);
    for (const auto& segment : segments) {
        timeline.sentences.push_back({segment.text, shifted(segment.start), shifted(segment.end), std::nullopt,
                                      segment.words.empty() ? "audioSegment" : "audioWord"});
        for (const auto& word : segment.words) timeline.words.push_back({word.text, shifted(word.start), std::nullopt});
    }
    // One timed word anywhere is enough for the whole timeline to count as word-timed.
    timeline.timingKind = timeline.words.empty() ? "audioSegment" : "audioWord";
    return timeline;
}

}  // namespace lumenvale
