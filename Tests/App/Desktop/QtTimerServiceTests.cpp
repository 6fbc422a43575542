/*
 * Runs one-shot and repeating timers on the real event loop and counts their callbacks. Callbacks
 * arrive while processEventsUntil pumps events, so the tests set timers first, cancel or wait
 * next, and compare the counters last.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "App/Desktop/QtTimerService.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

TEST(QtTimerServiceTests, ATimerAskedForOnAnotherThreadFiresOnTheGuiThread) {
    auto& application = testing::qtTestApplication();
    QtTimerService timers;
    std::atomic<bool> fired = false;
    std::atomic<bool> onGuiThread = false;
    std::thread asker([&] {
        // The handle is dropped at once: that does not cancel the timer.
        timers.after(0.01, [&] {
            onGuiThread = QThread::currentThread() == application.thread();
            fired = true;
        });
    });
    asker.join();
    EXPECT_TRUE(testing::processEventsUntil([&] { return fired.load(); }));
    EXPECT_TRUE(onGuiThread);
}

TEST(QtTimerServiceTests, ACancelledTimerNeverFiresWhereverItWasCancelled) {
    testing::qtTestApplication();
    QtTimerService timers;
    int cancelledHere = 0;
    int cancelledElsewhere = 0;
    int control = 0;
    const TimerHandle here = timers.after(0.02, [&] { ++cancelledHere; });
    const TimerHandle elsewhere = timers.after(0.02, [&] { ++cancelledElsewhere; });
    // The control is due after the two cancelled timers (0.06 against 0.02). Once it has fired
    // they have had their turn, so counts of zero mean cancelled and not merely too early.
    timers.after(0.06, [&] { ++control; });
    here.cancel();
    std::thread([&] { elsewhere.cancel(); }).join();
    EXPECT_TRUE(testing::processEventsUntil([&] { return control == 1; }));
    EXPECT_EQ(cancelledHere, 0);
    EXPECT_EQ(cancelledElsewhere, 0);
}

TEST(QtTimerServiceTests, ARepeatingTimerRepeatsUntilCancelledAndTheServiceEndCancelsTheRest) {
    testing::qtTestApplication();
    auto timers = std::make_unique<QtTimerService>();
    int beats = 0;
    TimerHandle repeating;
    // The callback cancels through the variable being assigned here, which works because no beat
    // can come before the event loop is pumped below.
    repeating = timers->every(0.005, [&] {
        if (++beats == 3) repeating.cancel();
    });
    EXPECT_TRUE(testing::processEventsUntil([&] { return beats == 3; }));
    // A condition that stays false keeps the pump running to its limit, which gives an unwanted
    // fourth beat time to show up.
    testing::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(beats, 3);

    int late = 0;
    const TimerHandle pending = timers->after(0.01, [&] { ++late; });
    // The handle outlives the service here and must still answer isActive afterwards.
    timers.reset();
    EXPECT_FALSE(pending.isActive());
    testing::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace lumenvale
