#pragma once
#include <optional>
#include <string_view>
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

    // Timings for a text shown in place of the final (its words as written, and for each the final word it agrees
    // with): an agreeing word takes that word's times; the others share the time between their neighbours', the
    // text's `start` and `end` standing beyond its ends. Times on the wall clock, as the final's.
    static std::vector<ASRWordTiming> carried(const std::vector<ASRWordTiming>& finalWords,
                                              const std::vector<std::string_view>& words,
                                              const std::vector<std::optional<std::size_t>>& agreeingFinalWords,
                                              double start, double end);
};

}  // namespace lumenvale
