#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "Core/Caption/ASRWordTiming.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// Where a final's words lie: each run's words spread evenly over its audio time range (an untimed run's words
// sit at the end of the run before it), mapped onto the wall clock through the audio epoch.
struct AnalyzerFinalTiming {
    std::optional<std::pair<double, double>> span;    // analyser seconds; absent without a timed run or an epoch
    std::optional<std::vector<ASRWordTiming>> words;  // absent without a timed run or without words
    int runCount = 0;
    int timedRunCount = 0;

    static AnalyzerFinalTiming of(const SpeechTranscriptionResult& result, double audioEpoch);
};

}  // namespace lumenvale
