#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// What file mode received in one analyser result, for the refinement's diagnostics.
struct SpeechAnalyzerFileResultSummary {
    std::int64_t sequence = 0;  // from 1; results with empty text use up a number too
    double receivedAt = 0;      // seconds since 1970
    std::string localeIdentifier;
    bool isFinal = false;
    std::int64_t characterCount = 0;  // of the trimmed text
    std::int64_t utf8Count = 0;
    std::int64_t wordCount = 0;
    std::int64_t runCount = 0;
    std::int64_t timedRunCount = 0;  // runs with a finite start and end
    // From the timed runs alone; absent without one.
    std::optional<double> audioStartSeconds;
    std::optional<double> audioEndSeconds;
    std::optional<double> audioDurationSeconds;
    std::string textHash;
    std::string textPreview;
    std::vector<std::string> requestedSpeechOptions;

    friend bool operator==(const SpeechAnalyzerFileResultSummary&, const SpeechAnalyzerFileResultSummary&) = default;
};

}  // namespace lumenvale
