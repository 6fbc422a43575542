#pragma once
#include <cstdint>
#include <string>

namespace lumenvale {

// One sentence piece file mode cut from one result, before duplicates are removed.
struct SpeechAnalyzerFileSplitObservation {
    std::int64_t resultSequence = 0;
    bool resultIsFinal = false;
    std::int64_t pieceIndex = 0;
    std::int64_t pieceCount = 0;
    std::string text;
    std::int64_t characterCount = 0;
    std::int64_t wordCount = 0;
    double startSeconds = 0;
    double endSeconds = 0;
    std::int64_t wordTimelineCount = 0;
    std::string resultTextHash;  // shared by the pieces of one result
    std::string splitStrategy;   // "sentenceSegmenter.fileFinal" or "fallback.wholeResult"

    friend bool operator==(const SpeechAnalyzerFileSplitObservation&,
                           const SpeechAnalyzerFileSplitObservation&) = default;
};

}  // namespace lumenvale
