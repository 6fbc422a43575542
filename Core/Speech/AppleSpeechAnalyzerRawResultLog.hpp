#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/AppleSpeechAnalyzerRawResultRecord.hpp"

namespace lumenvale {

// The log of the recogniser's raw result records of full raw diagnostics, "apple_raw.ndjson" in a diagnostics run.
namespace AppleSpeechAnalyzerRawResultLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleSpeechAnalyzerRawResultLog.Writer";
using Writer = NdjsonLogWriter<AppleSpeechAnalyzerRawResultRecord, writerQueueLabel>;

}  // namespace AppleSpeechAnalyzerRawResultLog

}  // namespace lumenvale
