#pragma once

namespace lumenvale {

// The shape of PCM audio: samples are 32-bit float, one plane per channel.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

}  // namespace lumenvale
