/*
 * Checks that the display store publishes an offered frame only when it differs from the one it
 * holds, and that its counters and comparison time agree. A publish reaches both a direct
 * subscriber and the notification centre, so the fixture listens to each. Because equality ignores
 * rows, new rows under unchanged revisions are dropped.
 */
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

using Result = LiveCaptionDisplayUpdateResult;

class LiveCaptionDisplayStoreTests : public ::testing::Test {
protected:
    LiveCaptionDisplayStoreTests() {
        // Subscribing does not report the current frame, otherwise the first test would find an
        // entry in the list.
        announced = store.frame.subscribe([this](const LiveCaptionDisplayFrame& frame) {
            announcedStatus.push_back(frame.statusMessage);
        });
        posted = notifications.addObserver(std::string(liveCaptionFramePublished),
                                           [this](const std::any&) { ++notificationCount; });
    }

    VirtualClock clock;
    NotificationCenter notifications;
    // Declared after the clock and the notification centre, because members are built in
    // declaration order and this initializer uses both.
    LiveCaptionDisplayStore store{clock, notifications};
    std::vector<std::string> announcedStatus;
    int notificationCount = 0;
    // The subscriptions are declared last and so destroyed first, while the list and the counter
    // their callbacks write to still exist.
    Subscription announced;
    Subscription posted;
};

TEST_F(LiveCaptionDisplayStoreTests, TheFirstOfferOfTheEmptyFrameIsSkipped) {
    // Reads as one request, no published frame, not published now, 0 ms of comparison; the virtual
    // clock does not move by itself.
    EXPECT_EQ(store.update(LiveCaptionDisplayFrame::empty()), (Result{1, 0, false, 0}));
    EXPECT_EQ(store.skippedFramePublishes(), 1);
    EXPECT_EQ(notificationCount, 0);
    EXPECT_TRUE(announcedStatus.empty());
}

TEST_F(LiveCaptionDisplayStoreTests, AStatusOnlyChangePublishesOnce) {
    LiveCaptionDisplayFrame offered = LiveCaptionDisplayFrame::empty();
    offered.statusMessage = "正在检测系统声音";
    EXPECT_EQ(store.update(offered), (Result{1, 1, true, 0}));
    EXPECT_EQ(store.frame.get().statusMessage, "正在检测系统声音");
    EXPECT_EQ(announcedStatus, (std::vector<std::string>{"正在检测系统声音"}));
    EXPECT_EQ(notificationCount, 1);
    // The same again, with different rows the revisions do not show: dropped, rows and all.
    offered.translationTail.push_back("不该出现");
    EXPECT_EQ(store.update(offered), (Result{2, 1, false, 0}));
    EXPECT_TRUE(store.frame.get().translationTail.empty());
    EXPECT_EQ(notificationCount, 1);
    EXPECT_EQ(store.publishedFrames(), 1);
    EXPECT_EQ(store.skippedFramePublishes(), 1);
}

TEST_F(LiveCaptionDisplayStoreTests, ResetZeroesTheCountersAndKeepsTheFrame) {
    LiveCaptionDisplayFrame offered;
    offered.sourceRevision = 3;
    store.update(offered);
    store.captionStageRenders = 5;
    store.historyLiveLatestMode = 2;
    store.resetPerfCounters();
    EXPECT_EQ(store.frame.get().sourceRevision, 3);
    EXPECT_EQ(notificationCount, 1);
    EXPECT_EQ(store.updateRequests(), 0);
    EXPECT_EQ(store.publishedFrames(), 0);
    EXPECT_EQ(store.captionStageRenders, 0);
    EXPECT_EQ(store.historyLiveLatestMode, 0);
    // The kept frame still has source revision 3, so the same offer is skipped, and the counts
    // start again at one request and no publishes.
    EXPECT_EQ(store.update(offered), (Result{1, 0, false, 0}));
}

TEST_F(LiveCaptionDisplayStoreTests, ComparisonTimeIsMeasuredOnTheClock) {
    // A clock that moves 2 ms between its two readings of a comparison.
    struct SteppingClock final : Clock {
        mutable double now = 0;
        double wallNow() const override { return now; }
        // The step happens on each reading, so two readings differ by 0.002 s whatever the start
        // value; the field is mutable because this method is const.
        double monotonicNow() const override { return now += 0.002; }
    } stepping;
    LiveCaptionDisplayStore timed(stepping, notifications);
    const Result result = timed.update(LiveCaptionDisplayFrame::empty());
    EXPECT_NEAR(result.compareMS, 2, 1e-9);
    EXPECT_NEAR(timed.frameCompareSeconds(), 0.002, 1e-12);
    EXPECT_NEAR(timed.frameCompareMaxMS(), 2, 1e-9);
}

}  // namespace
}  // namespace lumenvale
