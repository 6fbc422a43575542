#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/RecogniserRawResultRecord.hpp"

namespace lumenvale {

// The log of the recogniser's raw result records of full raw diagnostics, "apple_raw.ndjson" in a diagnostics run.
namespace RecogniserRawResultLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleSpeechAnalyzerRawResultLog.Writer";
using Writer = NdjsonLogWriter<RecogniserRawResultRecord, writerQueueLabel>;

}  // namespace RecogniserRawResultLog

}  // namespace lumenvale
