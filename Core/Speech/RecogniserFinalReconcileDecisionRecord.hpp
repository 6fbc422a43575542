#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Json/JsonFieldMap.hpp"
#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"

namespace lumenvale {

// One decision of the final-result reconciler with its reasons, both candidates and what was emitted: one line of
// "apple_reconcile.ndjson".
struct RecogniserFinalReconcileDecisionRecord {
    enum class Decision { useFinal, useLastPartial, dropSuppressedFinal };

    std::int64_t schemaVersion = 1;
    std::string kind = "appleFinalReconcile";
    std::int64_t sequence = 0;  // the final's
    double receivedAt = 0;      // the final's
    Decision decision = Decision::useFinal;
    std::vector<std::string> reasons;  // never empty
    RecogniserFinalReconcileCandidate final;
    std::optional<RecogniserFinalReconcileCandidate> lastPartial;
    std::string outputTextHash;
    std::string outputTextPreview;
    std::int64_t outputCharacterCount = 0;
    std::int64_t outputWordCount = 0;
    std::optional<double> finalLastPartialSimilarity;
    std::optional<double> finalToLastPartialWordRatio;
    bool alternativeTranscriptionsRequested = false;
    bool shouldKeepFinalWordTimings = false;
    std::optional<double> suppressedFinalsUntilAudioTime;  // analyser audio seconds

    // Keys in field order; absent optionals are left out; the decision as its raw text. Every key but the four
    // optional ones is required with its type.
    static const JsonFieldMap<RecogniserFinalReconcileDecisionRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<RecogniserFinalReconcileDecisionRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const RecogniserFinalReconcileDecisionRecord&,
                           const RecogniserFinalReconcileDecisionRecord&) = default;
};

std::string_view toString(RecogniserFinalReconcileDecisionRecord::Decision decision);
std::optional<RecogniserFinalReconcileDecisionRecord::Decision> decisionFromString(std::string_view text);

}  // namespace lumenvale
