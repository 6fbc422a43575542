#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// One recogniser result as the final-result reconciler sees it: the final being judged, or the last partial it is
// judged against. Audio times are seconds of the analyser's clock.
struct RecogniserFinalReconcileCandidate {
    std::int64_t sequence = 0;  // running number of non-empty results in the session, from 1
    double receivedAt = 0;      // seconds since 1970
    bool isFinal = false;
    std::string text;  // trimmed of white space and line breaks
    std::string textHash;
    std::string textPreview;
    std::int64_t characterCount = 0;
    std::int64_t wordCount = 0;
    std::int64_t runCount = 0;
    std::int64_t timedRunCount = 0;
    std::int64_t confidenceRunCount = 0;
    std::optional<double> minConfidence;
    std::optional<double> avgConfidence;
    std::optional<double> audioStartSeconds;
    std::optional<double> audioEndSeconds;
    double latestAudioTimeSeconds = 0;
    std::vector<std::string> requestedSpeechOptions;

    // Keys in field order; absent optionals are left out. Every key but the four optional ones is required with
    // its type.
    static const JsonFieldMap<RecogniserFinalReconcileCandidate>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<RecogniserFinalReconcileCandidate> fromJSON(const nlohmann::json& object);

    friend bool operator==(const RecogniserFinalReconcileCandidate&,
                           const RecogniserFinalReconcileCandidate&) = default;
};

}  // namespace lumenvale
