#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/AppleFinalReconcileDecisionRecord.hpp"

namespace lumenvale {

// The log of the recogniser's final-result reconciler's decisions, "apple_reconcile.ndjson" in a diagnostics run.
namespace AppleFinalReconcileLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleFinalReconcileLog.Writer";
using Writer = NdjsonLogWriter<AppleFinalReconcileDecisionRecord, writerQueueLabel>;

}  // namespace AppleFinalReconcileLog

}  // namespace lumenvale
