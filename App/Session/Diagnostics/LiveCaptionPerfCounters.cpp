/*
 * Drives reset and reporting from one table that pairs each report key with a pointer to its
 * member, so neither has to name the counters one by one. A counter absent from the table would
 * still add up, but would be neither zeroed nor reported.
 */
#include "App/Session/Diagnostics/LiveCaptionPerfCounters.hpp"

#include <algorithm>

namespace lumenvale {

// The table is built on the first call and shared by every counters object, since it holds member
// pointers and not values.
const std::array<LiveCaptionPerfCounters::Field, 35>& LiveCaptionPerfCounters::fields() {
    using C = LiveCaptionPerfCounters;
    // The size must change together with the rows, here and in the header. Too many rows do not
    // compile; too few leave rows with a null member pointer, which reset and merge would then
    // follow. The first five keys differ from their members' names, so renaming a member must not
    // change its key.
    static const std::array<Field, 35> table{{
        {"mainASREventCount", &C::asrEventCount},
        {"mainASRPartialCount", &C::asrPartialCount},
        {"mainASRFinalCount", &C::asrFinalCount},
        {"mainASREventBusySeconds", &C::asrMainBusySeconds},
        {"mainASREventMaxMS", &C::asrMainMaxMS},
        {"coreIngestBusySeconds", &C::coreIngestBusySeconds},
        {"coreIngestMaxMS", &C::coreIngestMaxMS},
        {"asrDiagnosticsBusySeconds", &C::asrDiagnosticsBusySeconds},
        {"asrDiagnosticsMaxMS", &C::asrDiagnosticsMaxMS},
        {"coreChangeNotifications", &C::coreChangeNotifications},
        {"coreChangeObjectWillChangeSends", &C::coreChangeObjectWillChangeSends},
        {"coreChangeObjectWillChangeSuppressed", &C::coreChangeObjectWillChangeSuppressed},
        {"captionFrameBuilds", &C::captionFrameBuilds},
        {"captionFrameBuildSeconds", &C::captionFrameBuildSeconds},
        {"captionFrameBuildMaxMS", &C::captionFrameBuildMaxMS},
        {"captionFrameSourceBuildSeconds", &C::captionFrameSourceBuildSeconds},
        {"captionFrameSourceBuildMaxMS", &C::captionFrameSourceBuildMaxMS},
        {"captionFrameTranslationBuildSeconds", &C::captionFrameTranslationBuildSeconds},
        {"captionFrameTranslationBuildMaxMS", &C::captionFrameTranslationBuildMaxMS},
        {"captionFrameStatusBuildSeconds", &C::captionFrameStatusBuildSeconds},
        {"captionFrameStatusBuildMaxMS", &C::captionFrameStatusBuildMaxMS},
        {"captionFrameLatestSourceTailCount", &C::captionFrameLatestSourceTailCount},
        {"captionFrameLatestTranslationTailCount", &C::captionFrameLatestTranslationTailCount},
        {"captionFrameLatestCommittedCount", &C::captionFrameLatestCommittedCount},
        {"captionFrameLatestLiveLeadingCount", &C::captionFrameLatestLiveLeadingCount},
        {"captionFrameLatestSoftCaptionCount", &C::captionFrameLatestSoftCaptionCount},
        {"captionFrameLatestClearedCount", &C::captionFrameLatestClearedCount},
        {"captionFrameLatestConfiguredLayoutMode", &C::captionFrameLatestConfiguredLayoutMode},
        {"captionFrameLatestEffectiveLayoutMode", &C::captionFrameLatestEffectiveLayoutMode},
        {"toolbarTextFlagUpdates", &C::toolbarTextFlagUpdates},
        {"liveHistoryTextBuilds", &C::liveHistoryTextBuilds},
        {"liveHistoryTextBuildSeconds", &C::liveHistoryTextBuildSeconds},
        {"liveHistoryTextBuildMaxMS", &C::liveHistoryTextBuildMaxMS},
        {"liveHistoryTextCharacters", &C::liveHistoryTextCharacters},
        {"audioInactivityAutoStops", &C::audioInactivityAutoStops},
    }};
    return table;
}

void LiveCaptionPerfCounters::reset() {
    // `field.value` is resolved first and then applied to this object, so the line writes the
    // counter and not the table.
    for (const Field& field : fields()) this->*field.value = 0;
}

void LiveCaptionPerfCounters::merge(std::map<std::string, double>& stats) const {
    // Entries of `stats` under other keys stay as they are, and the counters keep their values, so
    // repeated merges report running totals.
    for (const Field& field : fields()) stats.insert_or_assign(std::string(field.key), this->*field.value);
}

// From zero, durations of 0.012 and then 0.008 leave `seconds` at 0.020 and `maxMS` at 12: the sum
// stays in seconds, the peak is in milliseconds.
void LiveCaptionPerfCounters::addDuration(double& seconds, double& maxMS, double elapsed) {
    seconds += elapsed;
    maxMS = std::max(maxMS, elapsed * 1000.0);
}

}  // namespace lumenvale
