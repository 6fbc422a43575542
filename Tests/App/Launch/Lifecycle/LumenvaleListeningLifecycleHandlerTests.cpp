/*
 * Checks how quitting waits for a session to stop. With nothing to stop the answer is to quit now;
 * otherwise the handler answers later, requests a stop, and calls terminate once the stop has
 * ended or two minutes have passed, with one event at the start of the wait and one at its end. A
 * small store imitates the session, and a virtual clock with manual timers and a manual executor
 * lets minutes pass without real waiting. Closing the subtitle window requests a stop as well, but
 * from a queued task.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Launch/Lifecycle/LumenvaleListeningLifecycleHandler.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

using Reply = LumenvaleListeningLifecycleHandler::TerminateReply;

struct LifecycleEvent {
    std::string name;
    nlohmann::json fields;
};

// The session store as quitting sees it: a stop request while listening or with an open recording starts a
// stop that the test ends at a virtual instant (or never).
struct LifecycleStore {
    bool listening = false;
    bool openRecording = false;
    bool stopRunning = false;
    std::optional<double> stopEndsAt;
    std::vector<std::string> stopTriggers;

    // The trigger is recorded before the early return, so requests can be counted even when they
    // start nothing. A new stop clears listening at once but leaves openRecording set. A negative
    // stopSeconds leaves stopEndsAt empty, so the stop does not end by itself.
    void stop(const LiveSessionControlTrigger& trigger, double now, double stopSeconds) {
        stopTriggers.push_back(trigger.token);
        if (stopRunning || (!listening && !openRecording)) return;
        listening = false;
        stopRunning = true;
        if (stopSeconds >= 0) stopEndsAt = now + stopSeconds;
    }
};

class LumenvaleListeningLifecycleHandlerTests : public ::testing::Test {
protected:
    LumenvaleListeningLifecycleHandler& make(double stopSeconds = 1.0) {
        stopSeconds_ = stopSeconds;
        // The handler lives inside the fixture's optional, so the returned reference holds until
        // the fixture goes or make() is called again.
        handler_.emplace(LumenvaleListeningLifecycleHandler::Environment{
            .mainExecutor = executor,
            .timers = timers,
            .clock = clock,
            .runtimeEvent =
                [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                    // Holds for every event the handler records here, so no test has to check
                    // importance itself.
                    EXPECT_FALSE(important);
                    events.push_back({std::string(name), fields});
                },
            .isListening = [this] { return store.listening; },
            .hasRunningStop = [this] { return store.stopRunning; },
            .hasOpenRecording = [this] { return store.openRecording; },
            .stopListening =
                [this](const LiveSessionControlTrigger& trigger) {
                    store.stop(trigger, clock.monotonicNow(), stopSeconds_);
                },
            .terminate =
                [this] {
                    ++terminations;
                    terminatedAt = clock.monotonicNow() - startedAt;
                },
        });
        return *handler_;
    }

    // Steps virtual time in small slices, ending the store's stop when it falls due.
    void runFor(double seconds) {
        const double end = clock.monotonicNow() + seconds;
        executor.runUntilIdle();
        // Adding 0.01 many times leaves rounding errors. The small margin keeps them from adding a
        // slice here or from delaying the end of the stop below.
        while (clock.monotonicNow() < end - 1e-9) {
            timers.advance(0.01);
            // The stop ends after the timers have advanced and before the executor runs, so tasks
            // run in this slice already see it finished.
            if (store.stopEndsAt && clock.monotonicNow() >= *store.stopEndsAt - 1e-9) {
                store.stopRunning = false;
                store.stopEndsAt.reset();
            }
            executor.runUntilIdle();
        }
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.name);
        return names;
    }

    // Declared ahead of timers and startedAt, which are initialised from it in declaration order.
    VirtualClock clock;
    ManualTimerService timers{clock};
    ManualExecutor executor;
    LifecycleStore store;
    std::vector<LifecycleEvent> events;
    int terminations = 0;
    double terminatedAt = -1;
    double startedAt = clock.monotonicNow();
    double stopSeconds_ = 1.0;
    // As the last member it is destroyed first, while the executor, timers, clock and store its
    // callbacks use still exist.
    std::optional<LumenvaleListeningLifecycleHandler> handler_;
};

TEST_F(LumenvaleListeningLifecycleHandlerTests, IdleQuitsAtOnceWithoutEvents) {
    auto& handler = make();
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::now);
    // Time passes to show that no terminate call follows later: with Reply::now the caller does
    // the quitting.
    runFor(1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(store.stopTriggers.empty());
    EXPECT_EQ(terminations, 0);
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, ListeningQuitWaitsForTheWholeStop) {
    // Recogniser drain, translation drain and saving together take longer than a few seconds.
    auto& handler = make(7.0);
    store.listening = true;
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "app.shouldTerminate.draining");
    // The fields give the state before the stop request. By now the store has already turned
    // listening off and stopRunning on, so reading them after the request would give the opposite
    // values.
    EXPECT_EQ(events[0].fields, (nlohmann::json{{"isListening", true}, {"hasStopTask", false}}));
    // The executor has not run yet, so the request was made within the call itself.
    EXPECT_EQ(store.stopTriggers, std::vector<std::string>{"app.shouldTerminate"});

    runFor(6.9);
    EXPECT_EQ(terminations, 0);
    runFor(0.2);
    EXPECT_EQ(terminations, 1);
    // The tolerance leaves room for a few slices of 0.01 between the end of the stop and the
    // handler noticing it.
    EXPECT_NEAR(terminatedAt, 7.0, 0.06);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "app.shouldTerminate.done");
    EXPECT_EQ(events[1].fields, (nlohmann::json{{"completed", true}}));
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, AStopStartedElsewhereIsWaitedFor) {
    auto& handler = make();
    store.stopRunning = true;
    store.stopEndsAt = clock.monotonicNow() + 2.0;
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(events[0].fields, (nlohmann::json{{"isListening", false}, {"hasStopTask", true}}));
    // The quit's own stop request changes nothing.
    EXPECT_EQ(store.stopEndsAt, clock.monotonicNow() + 2.0);
    runFor(2.1);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app.shouldTerminate.draining", "app.shouldTerminate.done"}));
    EXPECT_EQ(events[1].fields, (nlohmann::json{{"completed", true}}));
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, AHungStopIsGivenUpAfterTwoMinutes) {
    auto& handler = make(-1);
    store.listening = true;
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    // The limit is 120 seconds: nothing has happened at 119.9, and by 120.1 the handler quits with
    // completed set to false.
    runFor(119.9);
    EXPECT_EQ(terminations, 0);
    runFor(0.2);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(events.back().fields, (nlohmann::json{{"completed", false}}));
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, AFailedSessionsOpenRecordingIsClosedBeforeQuitting) {
    auto& handler = make(0.5);
    // The session is not listening, so the open recording alone has to be enough to delay the
    // quit.
    store.openRecording = true;
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(store.stopTriggers, std::vector<std::string>{"app.shouldTerminate"});
    EXPECT_TRUE(store.stopRunning);
    runFor(1);
    EXPECT_EQ(terminations, 1);
    // The store still reports an open recording here, so completion depends on the stop having
    // ended and not on that flag.
    EXPECT_EQ(events.back().fields, (nlohmann::json{{"completed", true}}));
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, ASecondQuitWhileWaitingAddsNothing) {
    auto& handler = make(1.0);
    store.listening = true;
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    // The store now looks as it does for a stop started elsewhere, which would log a draining
    // event. The handler therefore has to remember that it is already waiting.
    EXPECT_EQ(handler.applicationShouldTerminate(), Reply::later);
    runFor(2);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(store.stopTriggers.size(), 1u);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app.shouldTerminate.draining", "app.shouldTerminate.done"}));
}

TEST_F(LumenvaleListeningLifecycleHandlerTests, CloseAndWillTerminateStopInALaterTask) {
    auto& handler = make();
    store.listening = true;
    handler.subtitleWindowCloseRequested();
    EXPECT_EQ(eventNames(), std::vector<std::string>{"window.subtitleCloseRequested"});
    // The event is recorded during the call, but the stop request waits for the executor.
    EXPECT_TRUE(store.stopTriggers.empty());
    executor.runUntilIdle();
    EXPECT_EQ(store.stopTriggers, std::vector<std::string>{"window.subtitle.close"});

    handler.handleApplicationWillTerminate();
    executor.runUntilIdle();
    EXPECT_EQ(eventNames().back(), "app.willTerminate");
    // The earlier stop is still running in the store, so this request starts nothing and shows
    // only in the recorded triggers.
    EXPECT_EQ(store.stopTriggers.back(), "app.willTerminate");
}

}  // namespace
}  // namespace lumenvale
