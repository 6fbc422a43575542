/*
 * Runs the session control on a hand-driven executor and virtual time, with its outside steps
 * replaced by lambdas that share the fixture's state. A start asks for permission and then
 * suspends in the pipeline step until a test calls `releasePipeline`, so a stop can be placed
 * before, during or after that wait. Phases the control publishes are stored and read back by it
 * through `publishedPhase` and `isListening`. Queued work moves only when a test calls
 * `main.runUntilIdle()`, and the drain deadline only when it advances `timers`. The tests then
 * compare the journal, the phases and the event names.
 */
#include "App/Session/Control/LiveSessionControl.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

// The control alone, its steps written down in order; the pipeline's start waits until the test lets it return.
class LiveSessionControlTests : public AppSettingsFixture {
protected:
    void SetUp() override {
        load();
        // `load()` has to come first, because the environment dereferences `settings`.
        control = std::make_unique<LiveSessionControl>(
            LiveSessionControl::Environment{main, timers, clock, *settings,
                                            [this](std::string_view name, const nlohmann::json&, bool,
                                                   std::source_location) { events.emplace_back(name); }},
            steps());
    }
    void TearDown() override {
        // The tasks use the fixture through captured `this` pointers. Cancelling them and then
        // draining the executor lets them finish while the members still exist; a test may end
        // with a start or a stop half done.
        for (const auto& task : tasks) task.cancel();
        main.runUntilIdle();
    }

    LiveSessionControl::Steps steps() {
        return {
            .track =
                [this](Task<void> task) {
                    // The handle is kept here as well as returned, so that TearDown can cancel
                    // work a test left unfinished.
                    tasks.push_back(spawn(main, std::move(task)));
                    return tasks.back();
                },
            .publish =
                [this](const LiveSessionTransition& transition) {
                    // Just the phase and the listening flag are kept. The two readers below give
                    // them back to the control, with idle standing in until something has been
                    // published.
                    published.push_back(transition.phase);
                    listening = transition.isListening;
                },
            .publishedPhase = [this] { return published.empty() ? LiveSessionPhase::idle : published.back(); },
            .isListening = [this] { return listening; },
            .forgetFailure = [this] { journal.emplace_back("forgetFailure"); },
            .refuseStartWhileStopping = [this](const auto&) { journal.emplace_back("refused"); },
            .prepareSession =
                [this](const auto&) {
                    journal.emplace_back("prepare");
                    return AudioSource::systemAudio();
                },
            .requestPermissions = [this](const AudioSource&) { return answerPermissions(); },
            .startPipeline = [this](const AudioSource&) { return heldPipelineStart(); },
            .stopPipeline = [this] { journal.emplace_back("pipeline.stop"); },
            .drainPipeline = [this] { return note("pipeline.drain"); },
            .listening = [this] { journal.emplace_back("listening"); },
            .startFailed =
                [this](const std::string& error, bool present) {
                    // Folds both arguments into one journal entry: the error "x" gives
                    // "startFailed(x, shown)" when it is to be presented and "startFailed(x)" when
                    // not.
                    return note("startFailed(" + error + (present ? ", shown)" : ")"));
                },
            .stopRequestFields = [] { return nlohmann::json::object(); },
            .stopping = [this] { journal.emplace_back("stopping"); },
            .hasRecording = [] { return false; },
            .finalize =
                [this] {
                    // The step itself takes the control to idle, before "finalize" enters the
                    // journal.
                    control->enterIdle();
                    return note("finalize");
                },
            .lifecycle = [](std::string_view, LiveSessionControl::LifecyclePhase, std::optional<double>,
                            const nlohmann::json&) {},
        };
    }

    // Taken by value so that the coroutine frame owns the text, even if the body runs after the
    // caller's temporary string is gone.
    Task<void> note(std::string step) {
        journal.push_back(std::move(step));
        co_return;
    }
    // An empty `refusal` lets the start go on; a text refuses it and becomes the error given to
    // `startFailed`.
    Task<std::optional<std::string>> answerPermissions() { co_return refusal; }
    Task<void> heldPipelineStart() {
        journal.emplace_back("pipeline.start");
        // Does not complete anything by itself: it stores the callback, and the coroutine stays
        // suspended at the `co_await` until a test calls it. The delivered bool is discarded, so
        // `releasePipeline(true)` says no more than that the start has returned.
        std::function<void(std::function<void(bool)>)> hold = [this](std::function<void(bool)> deliver) {
            releasePipeline = std::move(deliver);
        };
        co_await awaitCompletion<bool>(std::move(hold));
    }
    bool saw(const std::string& event) const { return std::ranges::find(events, event) != events.end(); }

    // The executor, clock and timers are declared ahead of `control` because members are destroyed
    // in reverse order, so they outlive it. `clock` also has to precede `timers`, which is built
    // from it.
    ManualExecutor main;
    VirtualClock clock{1'000'000};
    ManualTimerService timers{clock};
    std::unique_ptr<LiveSessionControl> control;
    std::vector<TaskHandle<void>> tasks;
    // Every published phase in order; the last one is what the control reads as its current phase.
    std::vector<LiveSessionPhase> published;
    bool listening = false;
    std::vector<std::string> journal;
    std::vector<std::string> events;
    std::optional<std::string> refusal;
    // Empty until a start has reached the pipeline step, and replaced by each later start that
    // gets there.
    std::function<void(bool)> releasePipeline;
};

TEST_F(LiveSessionControlTests, AStartStoppedWhileItsPipelineComesUpNeverListensAndTakesItsPipelineDown) {
    using enum LiveSessionPhase;
    control->start(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    // An assertion rather than an expectation, because calling an empty `std::function` further
    // down would throw.
    ASSERT_TRUE(releasePipeline);
    control->stop(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    // The stop waits for the start to return before it drains the pipeline.
    EXPECT_EQ(std::ranges::count(journal, "pipeline.drain"), 0);

    releasePipeline(true);
    main.runUntilIdle();
    // "listening" is missing although the pipeline start came back normally: the stop had been
    // requested by then. The drain appears once, and only after the release.
    EXPECT_EQ(journal, (std::vector<std::string>{"forgetFailure", "prepare", "pipeline.start", "stopping",
                                                 "pipeline.stop", "pipeline.drain", "finalize"}));
    EXPECT_EQ(published, (std::vector{preparing, loading, stopping, idle}));
    EXPECT_FALSE(control->hasStopTask());
    EXPECT_FALSE(control->pipelineBelongsToSession());
}

TEST_F(LiveSessionControlTests, AStartThatNeverReturnsIsLeftBehindOnceTheDrainTimeIsUp) {
    control->start(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    control->stop(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    // The two advances bracket the deadline: this one ends half a second before it, the next one
    // half a second after it.
    timers.advance(settings->translationDrainTimeoutSeconds.get() - 0.5);
    main.runUntilIdle();
    EXPECT_FALSE(saw("listen.stop.startAbandoned"));

    timers.advance(1);
    main.runUntilIdle();
    EXPECT_TRUE(saw("listen.stop.startAbandoned"));
    // The stop runs through to its end although the pipeline start is still suspended.
    EXPECT_EQ(journal.back(), "finalize");
    EXPECT_EQ(control->machinePhase(), LiveSessionPhase::idle);
    // Returning late, it stops only what it brought up.
    releasePipeline(true);
    main.runUntilIdle();
    EXPECT_EQ(journal.back(), "pipeline.stop");
    EXPECT_EQ(published.back(), LiveSessionPhase::idle);
}

TEST_F(LiveSessionControlTests, ARefusedStartFailsVisiblyAndOnlyTheFirstPipelineFailureEndsASession) {
    using enum LiveSessionPhase;
    refusal = "没有麦克风权限";
    control->start(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    EXPECT_EQ(journal.back(), "startFailed(没有麦克风权限, shown)");
    EXPECT_EQ(published.back(), failed);
    // The failed start left no session behind, so there is nothing for a pipeline failure to end
    // and the call returns false.
    EXPECT_FALSE(control->pipelineFailed("声音服务器断开"));  // nothing runs

    refusal.reset();
    control->start(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    releasePipeline(true);
    main.runUntilIdle();
    // `using enum` in this function makes `listening` the phase; it hides the fixture's bool of
    // the same name.
    EXPECT_EQ(published.back(), listening);
    EXPECT_TRUE(control->pipelineBelongsToSession());
    // True tells the caller that this failure ends the session. The second report returns false
    // and does not replace the first text, which is the one `takeSessionFailure()` hands out after
    // the stop.
    EXPECT_TRUE(control->pipelineFailed("声音服务器断开"));
    EXPECT_FALSE(control->pipelineFailed("磁盘已满"));
    control->stop(LiveSessionControlTrigger::pipelineFailure());
    main.runUntilIdle();
    EXPECT_EQ(control->takeSessionFailure(), "声音服务器断开");

    // While the stop still runs, a start is refused, not queued.
    control->start(LiveSessionControlTrigger::toolbarPill());
    main.runUntilIdle();
    control->stop(LiveSessionControlTrigger::toolbarPill());
    // The executor is deliberately not run between the stop and the next start. `stop()` has
    // published the stopping phase by the time it returns, while its remaining work is still
    // queued, and that is the state in which a start must be refused.
    ASSERT_EQ(published.back(), stopping);
    control->start(LiveSessionControlTrigger::toolbarPill());
    EXPECT_EQ(journal.back(), "refused");
}

}  // namespace
}  // namespace lumenvale
