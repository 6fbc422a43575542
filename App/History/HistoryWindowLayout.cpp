#include "App/History/HistoryWindowLayout.hpp"

#include <algorithm>

#include "App/Recordings/RecordingIndexFile.hpp"

namespace lumenvale::HistoryWindowLayout {

Frame firstShowFrame(bool hasRecordings, const Frame& visibleFrame) {
    double width = hasRecordings ? withRecordingsWidth : emptyWidth;
    double height = hasRecordings ? withRecordingsHeight : emptyHeight;
    if (visibleFrame.width > 0 && visibleFrame.height > 0 &&
        (visibleFrame.width < width || visibleFrame.height < height)) {
        const double scale = std::min(visibleFrame.height / height, visibleFrame.width / width);
        width *= scale;
        height *= scale;
    }
    return {visibleFrame.x + (visibleFrame.width - width) / 2, visibleFrame.y + (visibleFrame.height - height) / 2,
            width, height};
}

bool hasRecordings(const std::filesystem::path& appSupportBase) {
    // Entry by entry, up to the first that decodes: one bad entry does not hide the others, and an index of years
    // is not decoded whole for a window's size.
    return RecordingIndexFile::holdsEntry(appSupportBase / "recordings.json");
}

}  // namespace lumenvale::HistoryWindowLayout
