#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace lumenvale {

// The live session's performance counters, updated in place by the session store as it works and reported with
// the audio pipeline's statistics. Fields ending in Seconds add up durations, MaxMS keep the longest single one in
// milliseconds, Latest hold the last measurement, the rest count. Main executor only.
struct LiveCaptionPerfCounters {
    double asrEventCount = 0;
    double asrPartialCount = 0;
    double asrFinalCount = 0;
    double asrMainBusySeconds = 0;
    double asrMainMaxMS = 0;
    double coreIngestBusySeconds = 0;
    double coreIngestMaxMS = 0;
    double asrDiagnosticsBusySeconds = 0;
    double asrDiagnosticsMaxMS = 0;
    double coreChangeNotifications = 0;
    double coreChangeObjectWillChangeSends = 0;  // the store never forwards engine changes, so this stays 0
    double coreChangeObjectWillChangeSuppressed = 0;
    double captionFrameBuilds = 0;
    double captionFrameBuildSeconds = 0;
    double captionFrameBuildMaxMS = 0;
    double captionFrameSourceBuildSeconds = 0;
    double captionFrameSourceBuildMaxMS = 0;
    double captionFrameTranslationBuildSeconds = 0;
    double captionFrameTranslationBuildMaxMS = 0;
    double captionFrameStatusBuildSeconds = 0;
    double captionFrameStatusBuildMaxMS = 0;
    double captionFrameLatestSourceTailCount = 0;
    double captionFrameLatestTranslationTailCount = 0;
    double captionFrameLatestCommittedCount = 0;
    double captionFrameLatestLiveLeadingCount = 0;
    double captionFrameLatestSoftCaptionCount = 0;
    double captionFrameLatestClearedCount = 0;
    double captionFrameLatestConfiguredLayoutMode = 0;  // 1 lyrics, 2 bilingual compare
    double captionFrameLatestEffectiveLayoutMode = 0;   // the same coding
    double toolbarTextFlagUpdates = 0;
    double liveHistoryTextBuilds = 0;
    double liveHistoryTextBuildSeconds = 0;
    double liveHistoryTextBuildMaxMS = 0;
    double liveHistoryTextCharacters = 0;
    double audioInactivityAutoStops = 0;

    struct Field {
        std::string_view key;
        double LiveCaptionPerfCounters::*value;
    };
    // Every field with the key it is reported under, in declaration order.
    static const std::array<Field, 35>& fields();

    // Zeroes every field; done at each session reset.
    void reset();
    // Adds a measured duration (seconds) to a BusySeconds/BuildSeconds counter and keeps its largest single value
    // in the matching MaxMS counter.
    static void addDuration(double& seconds, double& maxMS, double elapsed);
    // Writes every field under its key, replacing what `stats` holds there.
    void merge(std::map<std::string, double>& stats) const;
};

}  // namespace lumenvale
