#pragma once

namespace lumenvale {

// The audio format an analyser takes: signed 16-bit integer samples at a fixed rate.
struct SpeechAnalyzerAudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    friend bool operator==(const SpeechAnalyzerAudioFormat&, const SpeechAnalyzerAudioFormat&) = default;
};

}  // namespace lumenvale
