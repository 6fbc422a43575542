#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// One batch of audio for the analyser, already in the analyser's format.
struct AnalyzerInput {
    SpeechAnalyzerAudioFormat format;
    std::vector<std::int16_t> samples;  // interleaved when there is more than one channel

    double duration() const {
        return format.isValid() ? static_cast<double>(samples.size()) / format.channelCount / format.sampleRate : 0;
    }
};

}  // namespace lumenvale
