#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// One batch of audio for the analyser, already in the analyser's format.
struct AnalyzerInput {
    SpeechAnalyzerAudioFormat format;
    std::vector<std::int16_t> samples;  // interleaved when there is more than one channel
    // Seconds of the session's audio left out right before this batch (a recogniser that fell behind skipped them):
    // the utterance under way ends with what was heard of it, a new one starts with this batch, and the analyser's
    // clock moves on across the gap, so audio times stay those of the session's audio. May come with no samples.
    double skippedBefore = 0;
    // The last seconds of the audio left out, never searched for words: the analyser judges the sound it goes on in
    // by them too, so music that went on through the gap is not taken for a voice that starts after it.
    std::vector<std::int16_t> skippedLeadIn;
    // The utterance under way ends before this batch, as it does before a skip; said before the skip's length is
    // known, so its words need not wait for it.
    bool endsUtteranceBefore = false;

    double duration() const {
        return format.isValid() ? static_cast<double>(samples.size()) / format.channelCount / format.sampleRate : 0;
    }
};

}  // namespace lumenvale
