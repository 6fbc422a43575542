#pragma once
#include <map>
#include <string>

namespace lumenvale {

// What passes through the live transcriber in one session. Busy times are seconds of the monotonic clock.
struct AnalyzerPerfCounters {
    double fedAudioSeconds = 0;
    double convertedAudioSeconds = 0;
    double conversionBusySeconds = 0;
    double rawPartialResults = 0;
    double recogniserSummaryResults = 0;
    double recogniserSummaryBusySeconds = 0;
    double recogniserFullRawResults = 0;
    double recogniserFullRawBusySeconds = 0;
    double partialEvents = 0;
    double coalescedPartialResults = 0;
    double finalEvents = 0;
    double finalCharacters = 0;
    double recogniserReconcileUseFinal = 0;
    double recogniserReconcileUseLastPartial = 0;
    double recogniserReconcileDropSuppressed = 0;
    double timingBusySeconds = 0;
    double timingRuns = 0;
    double timedRuns = 0;
    double timedWords = 0;
    double cancelRequests = 0;
    double cancelDone = 0;
    double canceledAudioSeconds = 0;
    double drainTimeouts = 0;
    double analyzerInputSourceBuffers = 0;
    double analyzerInputBatches = 0;
    double analyzerInputBatchFrames = 0;
    double analyzerInputFlushes = 0;
    double analyzerInputYieldBusySeconds = 0;
    // Audio the analyser never heard because it fell too far behind and was moved on to the present.
    double analyzerInputSkips = 0;
    double analyzerInputSkippedSeconds = 0;

    // Every counter under its statistics name, with the input batch length and the fast-results flag beside them.
    std::map<std::string, double> stats(double analyzerInputChunkSeconds) const;
};

}  // namespace lumenvale
