#pragma once
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Display/LiveCaptionDisplayUpdateResult.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"

namespace lumenvale {

// The one place the interface reads the live captions from. It holds the current display frame and replaces it
// only with a frame that differs, so a refresh that changes nothing visible costs the views nothing. It also keeps
// the display pipeline's counters: offers, publications and comparisons, which it counts itself, and the draws of
// the views that show live captions, which those views count while they draw. Main executor only.
class LiveCaptionDisplayStore {
public:
    // `clock` times the comparisons; a published frame is announced on `notifications`.
    LiveCaptionDisplayStore(const Clock& clock, NotificationCenter& notifications);
    LiveCaptionDisplayStore(const LiveCaptionDisplayStore&) = delete;
    LiveCaptionDisplayStore& operator=(const LiveCaptionDisplayStore&) = delete;

    // Starts as LiveCaptionDisplayFrame::empty(); set only by update().
    Published<LiveCaptionDisplayFrame, LiveCaptionDisplayStore> frame;

    // Publishes `offered` when it differs from the held frame (its subscribers hear it, then
    // liveCaptionFramePublished is posted); otherwise drops it, rows and all.
    LiveCaptionDisplayUpdateResult update(LiveCaptionDisplayFrame offered);
    // Zeroes all seventeen counters; the frame stays.
    void resetPerfCounters();

    double updateRequests() const { return updateRequests_; }
    double publishedFrames() const { return publishedFrames_; }
    double skippedFramePublishes() const { return skippedFramePublishes_; }
    double frameCompareSeconds() const { return frameCompareSeconds_; }
    double frameCompareMaxMS() const { return frameCompareMaxMS_; }

    // Draw counters, increased by the views as they draw.
    double historyLiveRenders = 0;
    double historyLiveSourceRenders = 0;
    double historyLiveBilingualRenders = 0;
    double historyLiveLatestRowCount = 0;
    double historyLiveLatestMode = 0;  // 1 source only, 2 bilingual
    double historySidebarLiveRowRenders = 0;
    double historySidebarLiveActiveRowRenders = 0;  // reported with the others; nothing draws it
    double captionStageRenders = 0;
    double captionStageSourceOnlyRenders = 0;
    double captionStageStandardRenders = 0;  // reported with the others; nothing draws it
    double captionStageLyricsRenders = 0;
    double captionStageBilingualCompareRenders = 0;

private:
    const Clock& clock_;
    NotificationCenter& notifications_;
    SequenceChecker sequence_;  // the thread that made the store: the main one
    double updateRequests_ = 0;
    double publishedFrames_ = 0;
    double skippedFramePublishes_ = 0;
    double frameCompareSeconds_ = 0;
    double frameCompareMaxMS_ = 0;
};

}  // namespace lumenvale
