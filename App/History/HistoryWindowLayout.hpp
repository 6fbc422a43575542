#pragma once
#include <filesystem>

namespace lumenvale {

// The history window's frame when it is shown from hidden. Qt-free; the Qt side picks the screen and applies it.
namespace HistoryWindowLayout {

// A rectangle in points, origin at the top-left of the desktop.
struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

inline constexpr double withRecordingsWidth = 1216;
inline constexpr double withRecordingsHeight = 940;
inline constexpr double emptyWidth = 758;
inline constexpr double emptyHeight = 680;

// 1216 × 940 with recordings, 758 × 680 without, scaled down uniformly to fit a smaller visible frame (never up),
// centred in it. A visible frame without area keeps the target size, centred on its origin.
Frame firstShowFrame(bool hasRecordings, const Frame& visibleFrame);

// Whether recordings.json under the base decodes into at least one entry (one whose audio is gone counts too).
// Blocking: reads the index.
bool hasRecordings(const std::filesystem::path& appSupportBase);

}  // namespace HistoryWindowLayout

}  // namespace lumenvale
