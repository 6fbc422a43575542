#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/AppleSpeechAnalyzerSummaryRecord.hpp"

namespace lumenvale {

// The log of the recogniser's result summaries, "apple_summary.ndjson" in a diagnostics run.
namespace AppleSpeechAnalyzerSummaryLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleSpeechAnalyzerSummaryLog.Writer";
using Writer = NdjsonLogWriter<AppleSpeechAnalyzerSummaryRecord, writerQueueLabel>;

}  // namespace AppleSpeechAnalyzerSummaryLog

}  // namespace lumenvale
