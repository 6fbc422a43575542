#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/RecogniserSummaryRecord.hpp"

namespace lumenvale {

// The log of the recogniser's result summaries, "apple_summary.ndjson" in a diagnostics run.
namespace RecogniserSummaryLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleSpeechAnalyzerSummaryLog.Writer";
using Writer = NdjsonLogWriter<RecogniserSummaryRecord, writerQueueLabel>;

}  // namespace RecogniserSummaryLog

}  // namespace lumenvale
