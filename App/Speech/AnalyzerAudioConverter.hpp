#pragma once
#include <optional>

#include "Core/Audio/AudioFormat.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Platform/Audio/MonoResampler.hpp"
#include "Platform/Speech/AnalyzerInput.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// Converts captured float audio of one format to the analyser's 16-bit format: channels are averaged, the rate is
// changed by the resampler (whose filter state carries from one batch to the next, so a stream cut into batches
// converts as one piece), and samples are rounded to 16 bits with clipping. Not thread-safe.
class AnalyzerAudioConverter {
public:
    AnalyzerAudioConverter(AudioFormat from, SpeechAnalyzerAudioFormat to);

    const AudioFormat& inputFormat() const { return from_; }

    // Nothing when the buffer is in another format, either format is unusable, or no frame comes out yet.
    std::optional<AnalyzerInput> convert(const AudioPCMBuffer& buffer);

private:
    AudioFormat from_;
    SpeechAnalyzerAudioFormat to_;
    MonoResampler resampler_;
};

}  // namespace lumenvale
