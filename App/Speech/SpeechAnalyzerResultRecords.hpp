#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "App/Speech/AnalyzerEngineSnapshot.hpp"
#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"
#include "Core/Speech/RecogniserRawResultRecord.hpp"
#include "Core/Speech/RecogniserResultMapping.hpp"
#include "Core/Speech/RecogniserSummaryRecord.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// How the live transcriber describes one analyser result: the reconcile candidate it keeps, and the summary and
// raw records it hands to the diagnostics callbacks. Pure functions of the result and of the transcriber state
// the caller read (an engine snapshot, and whether a partial was pending).
namespace SpeechAnalyzerResultRecords {

inline constexpr std::size_t textPreviewLimit = 220;
inline constexpr std::size_t resultDescriptionLimit = 8000;
inline constexpr std::size_t textDescriptionLimit = 12000;
inline constexpr std::size_t runDescriptionLimit = 4000;
inline constexpr std::size_t childValueLimit = 1000;
inline constexpr std::size_t maxMirrorChildren = 40;
inline constexpr std::size_t maxAlternatives = 8;

// The first `limit` characters followed by "…<truncated N chars>" (U+2026), or the text itself when it is not
// longer: the cut of the recogniser records' previews and descriptions.
std::string truncated(std::string_view text, std::size_t limit);

// One timing per run of the result's text, in order; a range whose start or end is not finite counts as none.
std::vector<RecogniserResultMapping::RunTiming> runTimings(const SpeechTranscriptionResult& result);

// `text` is the result's plain text, trimmed and not empty.
RecogniserFinalReconcileCandidate reconcileCandidate(const std::string& text, bool isFinal, double receivedAt,
                                                     std::int64_t sequence,
                                                     const RecogniserResultMapping::RunAggregate& runs,
                                                     const AnalyzerEngineSnapshot& snapshot);

RecogniserSummaryRecord summaryRecord(const RecogniserFinalReconcileCandidate& candidate,
                                      std::int64_t alternativeCount, const std::string& localeIdentifier,
                                      const AnalyzerEngineSnapshot& snapshot, bool pendingPartial);

// The runs of a text with their audio times (mapped onto the wall clock when the epoch is above 0).
std::vector<RecogniserRawResultRecord::Run> rawRuns(const std::vector<SpeechTranscriptionRun>& runs,
                                                    bool includeDebug, double audioEpoch);
// The result's stored fields, as its reflection shows them; at most 40.
std::vector<RecogniserRawResultRecord::MirrorChild> mirrorChildren(const SpeechTranscriptionResult& result);

RecogniserRawResultRecord rawRecord(const SpeechTranscriptionResult& result, const std::string& plainText,
                                    bool isFinal, double receivedAt, std::int64_t sequence,
                                    const std::string& localeIdentifier,
                                    const AnalyzerEngineSnapshot& snapshot, bool pendingPartial);

}  // namespace SpeechAnalyzerResultRecords

}  // namespace lumenvale
