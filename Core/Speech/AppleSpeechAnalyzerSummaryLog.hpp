#pragma once
#include "Core/Speech/AppleSpeechAnalyzerSummaryRecord.hpp"
#include "Core/Speech/RecogniserLogWriter.hpp"

namespace lumenvale {

// The log of the recogniser's result summaries, "apple_summary.ndjson" in a diagnostics run.
namespace AppleSpeechAnalyzerSummaryLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleSpeechAnalyzerSummaryLog.Writer";
using Writer = RecogniserLogWriter<AppleSpeechAnalyzerSummaryRecord, writerQueueLabel>;

}  // namespace AppleSpeechAnalyzerSummaryLog

}  // namespace lumenvale
