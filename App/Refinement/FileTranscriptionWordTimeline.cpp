#include "App/Refinement/FileTranscriptionWordTimeline.hpp"

#include <string>

namespace lumenvale::FileTranscriptionWordTimeline {

std::optional<HistoryWordTimeline> build(const SpeechAnalyzerFileTranscriptionResult& transcription,
                                         std::string_view recognitionOptionID) {
    const auto& segments = transcription.segments;
    if (segments.empty()) return std::nullopt;
    // The recogniser's times are on the file's clock already, wherever sound, speech and digital silence fall: a shift
    // to the first audible sound would move every word early when something other than speech sounds first.
    // Also catches NaN: a time that is not at least 0 is stored as 0.
    auto shifted = [](double time) { return time >= 0 ? time : 0.0; };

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
