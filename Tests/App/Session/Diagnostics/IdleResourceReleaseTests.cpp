#include <gtest/gtest.h>

#include <memory>

#include "App/Session/Diagnostics/IdleResourceRelease.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

class IdleResourceReleaseTests : public ::testing::Test {
protected:
    // Moves virtual time on, then lets the main executor and the worker run what fell due.
    void after(double seconds) {
        main.runUntilIdle();
        timers.advance(seconds);
        main.runUntilIdle();
        worker.runUntilIdle();
    }

    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    bool live = false;
    int released = 0;
    IdleResourceRelease release{{main, timers, worker, [this] { return live; }, [this] { ++released; }}, {300}};
};

TEST_F(IdleResourceReleaseTests, ReleasesFiveMinutesAfterTheLastEndAndThenWakesNobody) {
    // Before any work nothing waits.
    after(3600);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(timers.pendingCount(), 0u);

    release.workEnded();
    after(200);
    release.workEnded();  // a refinement ended after the session: counted from the later end
    after(299);
    EXPECT_EQ(released, 0);
    after(1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(timers.pendingCount(), 0u);
    after(3600);
    EXPECT_EQ(released, 1);
}

TEST_F(IdleResourceReleaseTests, ARunningSessionKeepsItsResourcesAndItsEndArmsTheReleaseAgain) {
    release.workEnded();
    after(100);
    live = true;  // the next session started
    after(200);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(timers.pendingCount(), 0u);
    live = false;
    release.workEnded();
    after(300);
    EXPECT_EQ(released, 1);
}

TEST_F(IdleResourceReleaseTests, AnEndReportedOffTheMainThreadAfterTheReleaseIsGoneDoesNothing) {
    auto gone = std::make_unique<IdleResourceRelease>(
        IdleResourceRelease::Environment{main, timers, worker, [] { return false; }, [this] { ++released; }},
        IdleResourceRelease::Options{300});
    gone->workEnded();
    main.runUntilIdle();
    gone->workEnded();  // posted, not yet run
    gone.reset();
    after(600);
    EXPECT_EQ(released, 0);
}

}  // namespace
}  // namespace lumenvale
