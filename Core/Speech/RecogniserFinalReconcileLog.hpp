#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"

namespace lumenvale {

// The log of the recogniser's final-result reconciler's decisions, "apple_reconcile.ndjson" in a diagnostics run.
namespace RecogniserFinalReconcileLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleFinalReconcileLog.Writer";
using Writer = NdjsonLogWriter<RecogniserFinalReconcileDecisionRecord, writerQueueLabel>;

}  // namespace RecogniserFinalReconcileLog

}  // namespace lumenvale
