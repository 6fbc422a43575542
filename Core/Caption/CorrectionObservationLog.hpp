#pragma once
#include "Core/Caption/Logs/CorrectionObservationRecord.hpp"
#include "Core/Diagnostics/NdjsonLogWriter.hpp"

namespace lumenvale {

// The log of a full diagnostics run's correction observations: one CorrectionObservationRecord per line, its time
// the observation's own t.
namespace CorrectionObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.CorrectionObservationLog.Writer";
using Writer = NdjsonLogWriter<CorrectionObservationRecord, writerQueueLabel>;

}  // namespace CorrectionObservationLog

}  // namespace lumenvale
