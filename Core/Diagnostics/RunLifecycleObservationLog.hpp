#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Diagnostics/RunLifecycleObservation.hpp"

namespace lumenvale {

// The lifecycle log of a diagnostics run, "events/lifecycle.ndjson": one RunLifecycleObservation per line, keys in
// the record's order, numbers at full precision, "/" written as "\/". An observation whose time or duration is not
// finite is dropped. The writer does not create the run's folders.
namespace RunLifecycleObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.RunLifecycleObservationLog.Writer";
using Writer = NdjsonLogWriter<RunLifecycleObservation, writerQueueLabel, JsonOptions{.escapeSlashes = true}>;

}  // namespace RunLifecycleObservationLog

}  // namespace lumenvale
