/*
 * Compares each offered frame with the held one and swaps it in only when they differ, timing the
 * comparison and counting both outcomes. A changed frame is set before the notification goes out,
 * so whoever reacts to the notification already reads the new frame. The returned result carries
 * the counters as they stand after the offer.
 */
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace lumenvale {

LiveCaptionDisplayStore::LiveCaptionDisplayStore(const Clock& clock, NotificationCenter& notifications)
    : frame(LiveCaptionDisplayFrame::empty()), clock_(clock), notifications_(notifications) {}

LiveCaptionDisplayUpdateResult LiveCaptionDisplayStore::update(LiveCaptionDisplayFrame offered) {
    sequence_.check();
    ++updateRequests_;
    const double start = clock_.monotonicNow();
    // Has to come before the move below, which leaves `offered` unspecified.
    const bool equal = frame.get() == offered;
    const double compareMS = (clock_.monotonicNow() - start) * 1000;
    // A comparison of 2 ms adds 0.002 to the total in seconds, while the maximum stays in
    // milliseconds.
    frameCompareSeconds_ += compareMS / 1000;
    frameCompareMaxMS_ = std::max(frameCompareMaxMS_, compareMS);
    if (equal) {
        ++skippedFramePublishes_;
    } else {
        frame.set(std::move(offered));
        ++publishedFrames_;
        notifications_.post(std::string(liveCaptionFramePublished));
    }
    return LiveCaptionDisplayUpdateResult{updateRequests_, publishedFrames_, !equal, compareMS};
}

void LiveCaptionDisplayStore::resetPerfCounters() {
    sequence_.check();
    // The next offer is number 1 again, so indexes in update results repeat across resets.
    updateRequests_ = 0;
    publishedFrames_ = 0;
    skippedFramePublishes_ = 0;
    frameCompareSeconds_ = 0;
    frameCompareMaxMS_ = 0;
    historyLiveRenders = 0;
    historyLiveSourceRenders = 0;
    historyLiveBilingualRenders = 0;
    historyLiveLatestRowCount = 0;
    historyLiveLatestMode = 0;
    historySidebarLiveRowRenders = 0;
    historySidebarLiveActiveRowRenders = 0;
    captionStageRenders = 0;
    captionStageSourceOnlyRenders = 0;
    captionStageStandardRenders = 0;
    captionStageLyricsRenders = 0;
    captionStageBilingualCompareRenders = 0;
}

}  // namespace lumenvale
