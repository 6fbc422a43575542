#pragma once
#include <limits>
#include <optional>

namespace lumenvale {

// Bookkeeping of the transcript view's playback log. Wall times are seconds since 1970; a default-made value is
// the reset state (both last-log times in the distant past).
struct HistoryPlaybackTelemetryState {
    static constexpr double distantPast = -std::numeric_limits<double>::infinity();

    double lastProgressSummaryWall = distantPast;
    double lastSeekLogWall = distantPast;
    std::optional<double> lastCurrentTime;
    std::optional<double> playbackStartedWall;

    friend bool operator==(const HistoryPlaybackTelemetryState&, const HistoryPlaybackTelemetryState&) = default;
};

}  // namespace lumenvale
