#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// The cheap description of one recogniser result, for long live runs: one line of "apple_summary.ndjson". Counts,
// confidences, audio times, a hash and a preview of the text instead of the result itself.
struct RecogniserSummaryRecord {
    std::int64_t schemaVersion = 1;
    std::string kind = "appleSpeechTranscriberResultSummary";
    std::int64_t sequence = 0;
    double receivedAt = 0;
    std::string localeIdentifier;
    bool isFinal = false;
    std::int64_t characterCount = 0;
    std::int64_t utf8Count = 0;
    std::int64_t wordCount = 0;
    std::int64_t runCount = 0;
    std::int64_t timedRunCount = 0;
    std::int64_t confidenceRunCount = 0;
    std::optional<double> minConfidence;
    std::optional<double> avgConfidence;
    std::int64_t alternativeCount = 0;
    std::optional<double> audioStartSeconds;
    std::optional<double> audioEndSeconds;
    std::optional<double> audioDurationSeconds;
    std::optional<double> mappedStartEpochSeconds;
    std::optional<double> mappedEndEpochSeconds;
    double latestAudioTimeSeconds = 0;
    std::int64_t revisionBeforeLumenvaleProcessing = 0;
    bool pendingPartialBeforeLumenvaleProcessing = false;
    std::string textHash;
    std::string textPreview;
    std::vector<std::string> requestedSpeechOptions;

    // Keys in field order; absent optionals are left out. Every key but the seven optional ones is required with
    // its type.
    static const JsonFieldMap<RecogniserSummaryRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<RecogniserSummaryRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const RecogniserSummaryRecord&, const RecogniserSummaryRecord&) = default;
};

}  // namespace lumenvale
