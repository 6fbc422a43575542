#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// One audio file transcribed as a whole: its sentences in file order (never empty, duplicates removed) and where
// audible sound begins. Times are seconds from the start of the file.
struct SpeechAnalyzerFileTranscriptionResult {
    struct Segment {
        struct Word {
            std::string text;  // one token, punctuation kept
            double start = 0;
            double end = 0;  // never below start
            friend bool operator==(const Word&, const Word&) = default;
        };
        std::string text;
        double start = 0;  // never below 0
        double end = 0;    // never below start
        std::vector<Word> words;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::string localeIdentifier;
    std::vector<Segment> segments;
    // Nothing when no chunk the scan read was loud enough, or the file could not be read.
    std::optional<double> audioOnsetSeconds;

    // The non-blank segment texts, as stored, one per line.
    std::string sourceText() const;

    friend bool operator==(const SpeechAnalyzerFileTranscriptionResult&,
                           const SpeechAnalyzerFileTranscriptionResult&) = default;
};

}  // namespace lumenvale
