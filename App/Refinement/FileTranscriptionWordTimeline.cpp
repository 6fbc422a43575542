#include "App/Refinement/FileTranscriptionWordTimeline.hpp"

#include <algorithm>
#include <string>

namespace lumenvale::FileTranscriptionWordTimeline {

std::optional<HistoryWordTimeline> build(const SpeechAnalyzerFileTranscriptionResult& transcription,
                                         std::string_view recognitionOptionID) {
    const auto& segments = transcription.segments;
    if (segments.empty()) return std::nullopt;
    double earliest = segments.front().start;
    for (const auto& segment : segments) {
        earliest = std::min(earliest, segment.start);
        for (const auto& word : segment.words) earliest = std::min(earliest, word.start);
    }
    // A quiet recording has no onset to go by: its words stay where the recogniser heard them.
    const double shift =
        transcription.audioOnsetSeconds ? std::max(earliest - *transcription.audioOnsetSeconds, 0.0) : 0.0;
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
    timeline.timingKind = timeline.words.empty() ? "audioSegment" : "audioWord";
    return timeline;
}

}  // namespace lumenvale::FileTranscriptionWordTimeline
