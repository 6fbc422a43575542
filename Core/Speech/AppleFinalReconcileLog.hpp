#pragma once
#include "Core/Speech/AppleFinalReconcileDecisionRecord.hpp"
#include "Core/Speech/RecogniserLogWriter.hpp"

namespace lumenvale {

// The log of the recogniser's final-result reconciler's decisions, "apple_reconcile.ndjson" in a diagnostics run.
namespace AppleFinalReconcileLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.AppleFinalReconcileLog.Writer";
using Writer = RecogniserLogWriter<AppleFinalReconcileDecisionRecord, writerQueueLabel>;

}  // namespace AppleFinalReconcileLog

}  // namespace lumenvale
