#pragma once
#include <deque>
#include <vector>

#include "Platform/Speech/AnalyzerInput.hpp"

namespace lumenvale {

// What a recogniser that fell behind skips of the audio waiting for it: whole utterances, from the pause nearest
// its start (within `reachSeconds`) to the pause nearest its end (within as much), so neither the utterance it is in
// nor the one it goes on with is cut inside a word. Audio with no such pause, or in a format the pause meter cannot
// read (16 kHz mono), is skipped whole.
struct AnalyzerInputSkip {
    std::vector<AnalyzerInput> head;  // heard before the skip: the end of the utterance under way
    std::vector<AnalyzerInput> tail;  // heard after it: from a pause on
    double skippedSeconds = 0;

    static AnalyzerInputSkip between(const std::deque<AnalyzerInput>& waiting, double reachSeconds);
};

}  // namespace lumenvale
