/*
 * Turns the session's counters into a map from statistic names to numbers, the form in which they
 * are reported. It computes nothing and takes no lock, so counters living in a shared session have
 * to be read inside a locked section or from a copy made in one.
 */
#include "App/Speech/AnalyzerPerfCounters.hpp"

namespace lumenvale {

// Several keys differ from their fields: the recogniser fields go out under names starting with
// "apple", and timingBusySeconds as timingExtractionBusySeconds. Renaming a field therefore leaves
// the statistic's name alone.
std::map<std::string, double> AnalyzerPerfCounters::stats(double analyzerInputChunkSeconds) const {
    // The map sorts by key, so the order here does not matter, but a key entered twice would
    // silently lose one of its values.
    return {
        {"fedAudioSeconds", fedAudioSeconds},
        {"convertedAudioSeconds", convertedAudioSeconds},
        {"conversionBusySeconds", conversionBusySeconds},
        {"rawPartialResults", rawPartialResults},
        {"appleSummaryResults", recogniserSummaryResults},
        {"appleSummaryBusySeconds", recogniserSummaryBusySeconds},
        {"appleFullRawResults", recogniserFullRawResults},
        {"appleFullRawBusySeconds", recogniserFullRawBusySeconds},
        {"partialEvents", partialEvents},
        {"coalescedPartialResults", coalescedPartialResults},
        {"finalEvents", finalEvents},
        {"finalCharacters", finalCharacters},
        {"appleReconcileUseFinal", recogniserReconcileUseFinal},
        {"appleReconcileUseLastPartial", recogniserReconcileUseLastPartial},
        {"appleReconcileDropSuppressed", recogniserReconcileDropSuppressed},
        {"timingExtractionBusySeconds", timingBusySeconds},
        {"timingRuns", timingRuns},
        {"timedRuns", timedRuns},
        {"timedWords", timedWords},
        {"cancelRequests", cancelRequests},
        {"cancelDone", cancelDone},
        {"canceledAudioSeconds", canceledAudioSeconds},
        {"drainTimeouts", drainTimeouts},
        {"analyzerInputChunkSeconds", analyzerInputChunkSeconds},
        {"analyzerInputSourceBuffers", analyzerInputSourceBuffers},
        {"analyzerInputBatches", analyzerInputBatches},
        {"analyzerInputBatchFrames", analyzerInputBatchFrames},
        {"analyzerInputFlushes", analyzerInputFlushes},
        {"analyzerInputYieldBusySeconds", analyzerInputYieldBusySeconds},
        {"analyzerInputSkips", analyzerInputSkips},
        {"analyzerInputSkippedSeconds", analyzerInputSkippedSeconds},
        {"fastResultsEnabled", 1.0},
    };
}

}  // namespace lumenvale
