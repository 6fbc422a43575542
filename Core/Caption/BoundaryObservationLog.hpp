#pragma once
#include "Core/Caption/Logs/BoundaryObservationRecord.hpp"
#include "Core/Diagnostics/NdjsonLogWriter.hpp"

namespace lumenvale {

// The boundary log of a diagnostics run: one BoundaryObservationRecord per line. append() takes the observation
// and copies it into its record on the caller's thread.
namespace BoundaryObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.BoundaryObservationLog.Writer";
using Writer = NdjsonLogWriter<BoundaryObservationRecord, writerQueueLabel>;

}  // namespace BoundaryObservationLog

}  // namespace lumenvale
