#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// A stretch of the analyser's audio clock, in seconds from the first sample of the session.
struct SpeechAudioTimeRange {
    double start = 0;
    double end = 0;
    friend bool operator==(const SpeechAudioTimeRange&, const SpeechAudioTimeRange&) = default;
};

// One run of a result's text with the attributes the transcriber was asked for.
struct SpeechTranscriptionRun {
    std::string text;
    std::optional<SpeechAudioTimeRange> audioTimeRange;
    std::optional<double> confidence;  // 0...1
    friend bool operator==(const SpeechTranscriptionRun&, const SpeechTranscriptionRun&) = default;
};

// One result of the transcriber: volatile (may still change) or final for the audio it covers.
struct SpeechTranscriptionResult {
    std::vector<SpeechTranscriptionRun> runs;
    std::vector<std::string> alternatives;  // other readings of the same audio, best first
    bool isFinal = false;

    // The runs' texts joined as they are.
    std::string plainText() const {
        std::string text;
        for (const auto& run : runs) text += run.text;
        return text;
    }
    friend bool operator==(const SpeechTranscriptionResult&, const SpeechTranscriptionResult&) = default;
};

}  // namespace lumenvale
