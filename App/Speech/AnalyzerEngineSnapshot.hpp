#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumenvale {

// A consistent copy of the live transcriber's clock and bookkeeping, taken in one locked section.
struct AnalyzerEngineSnapshot {
    std::uint64_t generation = 0;
    double audioEpoch = 0;       // seconds since 1970 when the first batch went in; 0 before
    double latestAudioTime = 0;  // seconds of converted audio handed to the analyser
    double segmentStart = 0;     // seconds since 1970
    int revision = 0;
    std::vector<std::string> requestedSpeechOptions;

    friend bool operator==(const AnalyzerEngineSnapshot&, const AnalyzerEngineSnapshot&) = default;
};

}  // namespace lumenvale
