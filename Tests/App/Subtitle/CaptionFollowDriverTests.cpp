/*
 * Exercises the coordinator that keeps a caption list at its bottom until the user scrolls back to
 * review. The fixture feeds it a fake scroll surface, a virtual clock, manual timers and a manual
 * executor, and collects its events and notices. Tests set the surface's geometry, send gestures,
 * updates, frame heartbeats or window changes, then let time or queued work run before checking
 * the viewport, the review state and the log. The cases cover where the list rests, entering and
 * leaving review, the idle return, and the redraws and window nudges that heal a stuck view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

// A scroll surface whose geometry the test sets; scrolling moves clipY within [0, max].
class FakeCaptionScrollSurface final : public CaptionScrollSurface {
public:
    Reading read() const override { return reading; }
    void scrollTo(double y) override {
        reading.clipY = y;
        scrolls.push_back(y);
    }
    void redraw() override { ++redraws; }
    bool hasWindow() const override { return window; }
    bool windowVisible() const override { return visible; }
    bool windowFullScreen() const override { return fullScreen; }
    // The surface's own address stands for its window, so a test can pass &surface as the matching
    // window and a different pointer as a foreign one.
    const void* windowIdentity() const override { return window ? this : nullptr; }
    bool canMoveWindow() const override { return movable; }
    void moveWindowBy(int dx) override {
        windowX += dx;
        moves.push_back(dx);
    }

    // A 2000-point document in a 400-point viewport puts the bottom rest at 1600, the figure most
    // expectations below are built on.
    Reading reading{true, 0, 400, 2000, 0, 0, -1};
    std::vector<double> scrolls;
    int redraws = 0;
    bool window = true;
    bool visible = true;
    bool fullScreen = false;
    bool movable = true;
    int windowX = 100;
    std::vector<int> moves;
};

struct RecordedEvent {
    std::string name;
    nlohmann::json fields;
    bool important;
};

class CaptionFollowDriverTest : public ::testing::Test {
protected:
    CaptionFollowDriverTest() { surface.reading.clipY = 1600; }

    // Builds a coordinator over a fresh follow state and attaches it to the shared surface. The
    // previous state is destroyed here, so an earlier coordinator must already be gone; the loops
    // below ensure this by scoping one to each pass. Draining the executor completes the first
    // follow to the bottom before the test acts.
    std::unique_ptr<CaptionFollowDriver::Coordinator> make(double delay = 5) {
        follow = std::make_unique<CaptionFollowState>();
        CaptionFollowDriver::Coordinator::Environment environment{
            main, timers, clock, notifications,
            [this](std::string_view name, const nlohmann::json& fields, bool important) {
                events.push_back({std::string(name), fields, important});
            },
            [this](const std::string& text) { notices.push_back(text); }};
        auto coordinator = std::make_unique<CaptionFollowDriver::Coordinator>(
            environment, *follow, delay, [this](const std::string& name, const nlohmann::json&) {
                recorded.push_back(name);
            });
        coordinator->attach(&surface);
        main.runUntilIdle();
        return coordinator;
    }

    // One user gesture: begin, a step to each offset, end.
    void gesture(CaptionFollowDriver::Coordinator& c, std::vector<double> offsets, bool end = true) {
        c.userWillStartLiveScroll();
        for (double y : offsets) {
            surface.reading.clipY = y;
            c.userDidLiveScroll();
        }
        // Passing end as false leaves the gesture open, so a test can see what the scroll steps
        // decided before the end of the gesture snaps back or arms the timer.
        if (end) c.userDidEndLiveScroll();
    }

    int count(const std::string& name) const {
        int n = 0;
        for (const auto& event : events) n += event.name == name ? 1 : 0;
        return n;
    }
    // Searches from the newest event backwards. The pointer refers into the events vector, so it
    // is valid only until another event is recorded or the vector is cleared.
    const RecordedEvent* last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) return &*it;
        }
        return nullptr;
    }
    int noticesContaining(const std::string& part) const {
        int n = 0;
        for (const auto& text : notices) n += text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    void advance(double seconds) {
        // Timers run first and the executor second, so work that a timer callback queues is
        // finished before the test looks. Tests that call clock.advance directly move the time
        // without this drain.
        timers.advance(seconds);
        main.runUntilIdle();
    }

    // The clock must be declared before the timer service built on it. Coordinators live in the
    // test bodies, so they are destroyed before these members, which they use.
    VirtualClock clock;
    ManualTimerService timers{clock};
    ManualExecutor main;
    NotificationCenter notifications;
    std::unique_ptr<CaptionFollowState> follow;
    FakeCaptionScrollSurface surface;
    std::vector<RecordedEvent> events;
    // Names received through the callback given directly to the coordinator, kept apart from the
    // environment's events; attaching shows up here as follow.attached and there as
    // caption.follow.attached.
    std::vector<std::string> recorded;
    std::vector<std::string> notices;
};


// The rest of a following list rises into the clear space under the newest row when that shows the row the
// viewport's top edge would cut whole; the rows' spacing is no row.
TEST_F(CaptionFollowDriverTest, TheRestRisesToShowTheOldestRowInViewWhole) {
    struct RestCase {
        const char* name;
        std::vector<CaptionScrollSurface::RowSpan> rows;
        double slack;
        double rest;
    };
    // The plain rest is 1600. In the first case the row from 1560 to 1640 is cut there, and rising
    // 40 fits within the slack of 80, so the rest becomes 1560. In the second the cut row starts
    // at 1500; rising 100 exceeds the slack, so the rest stays. In the third 1600 falls between
    // rows ending at 1590 and starting at 1610, so nothing is cut.
    const std::vector<RestCase> cases = {
        {"cut by 40, slack 80", {{1480, 1540}, {1560, 1640}, {1656, 1900}}, 80, 1560},
        {"cut by 100, slack 80", {{1500, 1620}, {1636, 1900}}, 80, 1600},
        {"edge in the spacing", {{1540, 1590}, {1610, 1900}}, 80, 1600},
        {"no slack", {{1560, 1640}, {1656, 1900}}, 0, 1600},
        {"no rows", {}, 80, 1600},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface.reading.rowSpans = c.rows;
        surface.reading.bottomSlack = c.slack;
        surface.reading.clipY = 1600;
        auto coordinator = make();
        EXPECT_DOUBLE_EQ(coordinator->scrollGeometry().legalBottomY, c.rest);
        EXPECT_DOUBLE_EQ(surface.reading.clipY, c.rest);
    }

    // Resting at 1560: a wheel down to the document's end is no review and snaps back; reading back is.
    surface.reading.rowSpans = cases[0].rows;
    surface.reading.bottomSlack = 80;
    auto coordinator = make();
    ASSERT_DOUBLE_EQ(surface.reading.clipY, 1560);
    gesture(*coordinator, {1580, 1600});
    EXPECT_FALSE(follow->isReviewing.get());
    EXPECT_DOUBLE_EQ(surface.reading.clipY, 1560);
    // 1480 is 80 above the raised rest of 1560, beyond the 64 points that start a review.
    gesture(*coordinator, {1520, 1480});
    EXPECT_TRUE(follow->isReviewing.get());
}

TEST_F(CaptionFollowDriverTest, AttachingRecordsTheGeometryAndFollowsToTheBottom) {
    // Starts away from the bottom with extra decimals: the event must hold the position from
    // before the first follow, rounded to three places, while the viewport itself ends at 1600.
    surface.reading.clipY = 300.12345;
    auto c = make();
    const RecordedEvent* attached = last("caption.follow.attached");
    ASSERT_NE(attached, nullptr);
    EXPECT_TRUE(attached->important);
    EXPECT_EQ(attached->fields["clipY"], 300.123);
    EXPECT_EQ(attached->fields["legalBottomY"], 1600);
    EXPECT_EQ(attached->fields["flipped"], true);
    EXPECT_EQ(attached->fields["isPinned"], true);
    EXPECT_EQ(recorded.front(), "follow.attached");
    EXPECT_EQ(surface.reading.clipY, 1600);
}

TEST_F(CaptionFollowDriverTest, ReviewAndResumeThresholds) {
    struct Case {
        double enterOffset;  // distance above the rest reached in the first gesture
        bool reviews;
    };
    // The entry threshold is inclusive: 63 points above the rest keeps following, 64 starts a
    // review. The decision is made during the scroll, hence the check before the gesture ends.
    for (const Case& test : {Case{63, false}, Case{64, true}}) {
        SCOPED_TRACE(test.enterOffset);
        surface.reading.clipY = 1600;
        auto c = make();
        gesture(*c, {1600 - test.enterOffset}, false);
        EXPECT_EQ(follow->isReviewing.get(), test.reviews);
        c->userDidEndLiveScroll();
        EXPECT_EQ(c->idleTimerArmed(), test.reviews);
        // Not reviewing: the end of the gesture snaps back to the rest.
        EXPECT_EQ(surface.reading.clipY, test.reviews ? 1600 - test.enterOffset : 1600);
    }
    // Resuming needs a much closer approach than leaving: from review, 13 points above the rest
    // still reviews and 12 follows again. The gap between 12 and 64 keeps small movements from
    // flipping the state back and forth.
    for (const auto& [resumeOffset, resumes] : std::vector<std::pair<double, bool>>{{13, false}, {12, true}}) {
        SCOPED_TRACE(resumeOffset);
        surface.reading.clipY = 1600;
        auto c = make();
        gesture(*c, {1400});
        ASSERT_TRUE(follow->isReviewing.get());
        gesture(*c, {1600 - resumeOffset}, false);
        EXPECT_EQ(follow->isReviewing.get(), !resumes);
        c->userDidEndLiveScroll();
        EXPECT_EQ(c->idleTimerArmed(), !resumes);
    }
    const RecordedEvent* changed = last("caption.follow.pinnedChanged");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->fields["reviewEnterThreshold"], 64);
    EXPECT_EQ(changed->fields["followResumeThreshold"], 12);
    EXPECT_EQ(changed->fields["reason"], "didLiveScroll");
    EXPECT_GE(noticesContaining("caption follow: pinned=false"), 1);
}

TEST_F(CaptionFollowDriverTest, OnlyMeaningfulStepsEnterReview) {
    auto c = make();
    // Many small steps add up to far more than 64 points, but none is meaningful on its own.
    c->userWillStartLiveScroll();
    // Eighty steps of 1.49 reach 119.2 points above the rest, well past 64, yet each is under the
    // 1.5 points that count as meaningful.
    for (int i = 1; i <= 80; ++i) {
        surface.reading.clipY = 1600 - i * 1.49;
        c->userDidLiveScroll();
    }
    EXPECT_FALSE(follow->isReviewing.get());
    c->userDidEndLiveScroll();
    EXPECT_EQ(surface.reading.clipY, 1600);  // snapped back
    // One 1.5-point step in the gesture makes it meaningful.
    c->userWillStartLiveScroll();
    surface.reading.clipY = 1598.5;
    c->userDidLiveScroll();
    // No scroll step is reported for this move, so the review must be decided when the gesture
    // ends, from a position 100 above the rest.
    surface.reading.clipY = 1500;
    c->userDidEndLiveScroll();
    EXPECT_TRUE(follow->isReviewing.get());
}

TEST_F(CaptionFollowDriverTest, ContentThatFitsAlwaysFollowsAndReHomes) {
    // A document of 300 in a viewport of 400 has its rest at 0, not at -100. The drag to -80 is
    // more than 64 points from it but must not start a review, as there is nothing to scroll back
    // to.
    surface.reading.documentHeight = 300;
    surface.reading.clipY = 0;
    auto c = make();
    gesture(*c, {-80}, false);  // an elastic drag past the top
    EXPECT_FALSE(follow->isReviewing.get());
    c->userDidEndLiveScroll();
    EXPECT_EQ(surface.reading.clipY, 0);
    EXPECT_EQ(noticesContaining("caption follow: re-homed viewport to legal rest (0)"), 1);
}

TEST_F(CaptionFollowDriverTest, IdleReturnArmingDelays) {
    struct Case {
        double delay;
        double quietBeforeEnd;
        double expectedFireIn;
    };
    // The timer is measured from the last scroll step, not from the end of the gesture: a delay of
    // 30 after 10 quiet seconds leaves 20. After 40 quiet seconds the remainder would be negative,
    // so a floor of 0.25 applies. Delays of 0 and 500 are taken as 1 and 60.
    for (const Case& test : {Case{30, 10, 20}, Case{30, 40, 0.25}, Case{0, 0, 1}, Case{500, 0, 60}}) {
        SCOPED_TRACE(test.delay);
        surface.reading.clipY = 1600;
        auto c = make(test.delay);
        gesture(*c, {1400}, false);
        clock.advance(test.quietBeforeEnd);
        c->userDidEndLiveScroll();
        const RecordedEvent* armed = last("caption.follow.idleReturnArmed");
        ASSERT_NE(armed, nullptr);
        EXPECT_EQ(armed->fields["reason"], "scrollEnded");
        EXPECT_DOUBLE_EQ(armed->fields["fireInSeconds"].get<double>(), test.expectedFireIn);
        EXPECT_DOUBLE_EQ(timers.nextDeadline().value() - clock.monotonicNow(), test.expectedFireIn);
        // The coordinator goes before the events are cleared, so nothing it records on destruction
        // can be mistaken for the next case's result.
        c.reset();
        events.clear();
    }
}

TEST_F(CaptionFollowDriverTest, IdleReturnRearmsAfterARecentScrollThenReturnsToTheBottom) {
    auto c = make(5);
    gesture(*c, {1400});
    ASSERT_TRUE(follow->isReviewing.get());
    clock.advance(4.5);
    // A live-scroll notification half a second before the fire.
    c->userDidLiveScroll();
    surface.reading.clipY = 1400;
    // This reaches the 5-second deadline with the last scroll step only 0.5 seconds old, so the
    // timer fires but arms itself again instead of moving the viewport.
    advance(0.5);
    EXPECT_TRUE(follow->isReviewing.get());
    EXPECT_EQ(last("caption.follow.idleReturnArmed")->fields["reason"], "recentScroll");
    EXPECT_EQ(last("caption.follow.idleReturnFired")->fields["liveScrollIsRecent"], true);
    advance(10);
    EXPECT_FALSE(follow->isReviewing.get());
    EXPECT_EQ(surface.reading.clipY, 1600);
    const RecordedEvent* changed = last("caption.follow.pinnedChanged");
    EXPECT_EQ(changed->fields["reason"], "idleReturn");
    ASSERT_NE(last("caption.follow.idleReturnLanded"), nullptr);
    EXPECT_EQ(last("caption.follow.idleReturnLanded")->fields["jumpDelta"], 200);
    EXPECT_FALSE(last("caption.follow.idleReturnLanded")->important);
}

TEST_F(CaptionFollowDriverTest, ReviewStaysPutWhileLinesArriveAndFollowSyncsCoalesce) {
    auto c = make();
    gesture(*c, {1000});
    // The rest moves to 2000 while the reader stays at 1000. The later gesture to 2000 therefore
    // lands on the new rest and resumes following.
    surface.reading.documentHeight = 2400;
    c->update(5, {}, 1);
    c->update(5, {}, 2);
    main.runUntilIdle();
    EXPECT_EQ(surface.reading.clipY, 1000);
    // Following, many triggers in one turn give one sync.
    gesture(*c, {2000});
    surface.scrolls.clear();
    surface.reading.documentHeight = 2500;
    for (int i = 0; i < 5; ++i) c->scheduleFollowSync();
    EXPECT_EQ(main.runUntilIdle(), 1u);
    EXPECT_EQ(surface.scrolls, std::vector<double>{2100});
}

TEST_F(CaptionFollowDriverTest, ChangingTheDelayRearmsOnlyWhileReviewing) {
    auto c = make(5);
    c->update(20, {}, 1);
    EXPECT_EQ(c->idleReturnDelay(), 20);
    EXPECT_EQ(count("caption.follow.idleReturnArmed"), 0);
    gesture(*c, {1000});
    // The revision is unchanged, so the re-arming can only come from the new delay.
    c->update(40, {}, 1);
    EXPECT_EQ(last("caption.follow.idleReturnArmed")->fields["reason"], "delayChanged");
    EXPECT_EQ(last("caption.follow.idleReturnArmed")->fields["delaySeconds"], 40);
}

TEST_F(CaptionFollowDriverTest, AnUnchangedRevisionArmsNoHeal) {
    auto c = make();
    // The first update with revision 7 counts as new content and arms a heal. That one has to run
    // out before the repeated revision can be shown to arm none.
    c->update(5, {}, 7);
    main.runUntilIdle();
    advance(3);  // the first revision's heal
    ASSERT_FALSE(c->healPending());
    c->update(5, {}, 7);
    EXPECT_FALSE(c->healPending());
    EXPECT_FALSE(c->contentDirtySinceRedraw());
    EXPECT_EQ(c->revisionsSinceDocFrameChange(), 1);
}

TEST_F(CaptionFollowDriverTest, FramesHealAboutEveryThreeSecondsWithoutBreadcrumbs) {
    auto c = make();
    surface.redraws = 0;
    notices.clear();
    for (int i = 0; i < 24; ++i) {  // 12 s of frames, each followed by a view update
        notifications.post(std::string(liveCaptionFramePublished));
        main.runUntilIdle();
        c->update(5, {}, i);
        advance(0.5);
    }
    // Twelve seconds at about one heal per three seconds gives four redraws, or three if the last
    // falls just outside the loop.
    EXPECT_GE(surface.redraws, 3);
    EXPECT_LE(surface.redraws, 4);
    EXPECT_EQ(noticesContaining("STALL"), 0);
    EXPECT_EQ(noticesContaining("LAYOUT-FREEZE"), 0);
}

TEST_F(CaptionFollowDriverTest, StallAfterTheFifthFrameAndTenthSecondThenResume) {
    auto c = make();
    c->update(5, {}, 1);
    notices.clear();
    surface.moves.clear();
    c->frameHeartbeat();  // the preventive nudge of the first frame
    main.runUntilIdle();
    // Drops the first frame's preventive nudge, so the moves checked at the end belong to the
    // stall heal alone.
    surface.moves.clear();
    for (int i = 2; i <= 24; ++i) {
        clock.advance(0.5);
        c->frameHeartbeat();
        main.runUntilIdle();
        // Both conditions must hold. The clock starts at 1000 and beat i comes at (i - 1) * 0.5
        // seconds, so the fifth beat is only 2 seconds in and the limit is met at beat 21, exactly
        // 10 seconds. Beats 22 to 24 stay suspected without a second notice.
        const bool due = i >= 5 && clock.monotonicNow() - 1000 >= 10;
        ASSERT_EQ(c->stallSuspected(), due) << i;
    }
    EXPECT_EQ(noticesContaining("caption follow: STALL suspected \u2014 view silent 10s, 21 heartbeats"), 1);
    EXPECT_EQ(noticesContaining("window nudge heal [stall]"), 1);
    EXPECT_EQ(surface.moves, (std::vector<int>{1, -1}));
    EXPECT_EQ(surface.windowX, 100);
    c->update(5, {}, 2);
    // The last beat was at 11.5 seconds, which the notice shows as whole seconds, cut to 11.
    EXPECT_EQ(noticesContaining("caption follow: view channel resumed after 11s (24 heartbeats)"), 1);
}

TEST_F(CaptionFollowDriverTest, LayoutFreezeOnlyWhileFollowing) {
    for (bool reviewing : {false, true}) {
        SCOPED_TRACE(reviewing);
        surface.reading.clipY = 1600;
        auto c = make();
        if (reviewing) gesture(*c, {1000});
        // Eight revisions here and one after the wait make the nine in the notice. The document
        // frame does not change in between, which is what separates a layout freeze from a silent
        // view channel.
        for (int i = 0; i < 8; ++i) c->update(60, {}, i);
        clock.advance(30);
        notices.clear();
        c->update(60, {}, 100);  // the view channel is alive, the document frame static
        c->frameHeartbeat();
        EXPECT_EQ(noticesContaining("LAYOUT-FREEZE suspected \u2014 doc frame static 30s across 9 revisions"),
                  reviewing ? 0 : 1);
        EXPECT_EQ(noticesContaining("window nudge heal [layout-freeze]"), reviewing ? 0 : 1);
        c->documentFrameChanged();
        EXPECT_EQ(c->revisionsSinceDocFrameChange(), 0);
    }
}

TEST_F(CaptionFollowDriverTest, PreventiveNudgesSkipFullScreenAndLeaveTheWindowInPlace) {
    surface.fullScreen = true;
    auto c = make();
    c->update(5, {}, 1);
    c->frameHeartbeat();
    main.runUntilIdle();
    EXPECT_TRUE(surface.moves.empty());
    surface.fullScreen = false;
    // The nudge comes at once, with no time passed, so the heartbeat skipped in full screen did
    // not use up the interval. The window moves by one point immediately and moves back when the
    // executor runs, hence the checks at 101 and then 100.
    c->frameHeartbeat();
    EXPECT_EQ(surface.windowX, 101);
    main.runUntilIdle();
    EXPECT_EQ(surface.windowX, 100);
    // At 44 seconds after the last nudge nothing happens; one more second reaches the 45-second
    // interval, and the two moves of a second nudge follow.
    clock.advance(44);
    c->frameHeartbeat();
    EXPECT_EQ(surface.moves.size(), 2u);
    clock.advance(1);
    c->frameHeartbeat();
    main.runUntilIdle();
    EXPECT_EQ(surface.moves.size(), 4u);
    // Where a client cannot move its window, the nudge only logs.
    surface.movable = false;
    clock.advance(45);
    c->frameHeartbeat();
    main.runUntilIdle();
    EXPECT_EQ(surface.moves.size(), 4u);
    // One notice each for the nudges at 0, 45 and 90 seconds; the full-screen heartbeat logged
    // none.
    EXPECT_EQ(noticesContaining("window nudge heal [preventive]"), 3);
}

TEST_F(CaptionFollowDriverTest, OcclusionAndScreenHeals) {
    auto c = make();
    surface.redraws = 0;
    // Neither call may redraw: the first reports the window as hidden, the second names a window
    // other than the surface's.
    c->windowOcclusionChanged(&surface, false);
    c->windowOcclusionChanged(this, true);
    EXPECT_EQ(surface.redraws, 0);
    c->windowOcclusionChanged(&surface, true);
    EXPECT_EQ(surface.redraws, 1);
    EXPECT_EQ(noticesContaining("caption follow: occlusion\u2192visible heal"), 1);
    // A screen change with the window out of sight is ignored, so the two calls give a single
    // notice.
    surface.visible = false;
    c->screenParametersChanged();
    surface.visible = true;
    c->screenParametersChanged();
    EXPECT_EQ(noticesContaining("caption follow: screen-change heal"), 1);
}

TEST_F(CaptionFollowDriverTest, TeardownCancelsTheIdleTimerAndStopsObserving) {
    auto c = make();
    gesture(*c, {1000});
    ASSERT_TRUE(c->idleTimerArmed());
    c->teardown();
    EXPECT_EQ(last("caption.follow.idleReturnCancelled")->fields["reason"], "teardown");
    EXPECT_FALSE(last("caption.follow.idleReturnCancelled")->important);
    const std::size_t before = events.size();
    // After teardown neither a published frame nor the passing of the old idle deadline may record
    // anything.
    notifications.post(std::string(liveCaptionFramePublished));
    advance(100);
    EXPECT_EQ(events.size(), before);
    c.reset();
    // Time runs on once more with the coordinator destroyed, to show that no leftover timer calls
    // back into it.
    advance(100);
}

}  // namespace
}  // namespace lumenvale
