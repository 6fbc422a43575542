/*
 * Drives GeneralPaneModel through its system-audio probes and periodic refreshes in virtual time.
 * The fixture hands the model fake windows, a manual clock and timers, and a listening flag that
 * the tests flip; the permissions manager, the prober and the executor come from
 * PermissionsFixture. A probe runs in two halves: draining the executor brings it to the prober,
 * and answering the prober lets it finish and emit a runtime event. The tests read prober.timeouts
 * for the probes started and events for those reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Settings/General/GeneralPaneModel.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/App/Preferences/PermissionsTestSupport.hpp"

namespace lumenvale {
namespace {

struct ProbeEvent {
    std::string name;
    nlohmann::json fields;
    bool important;
};

class GeneralPaneModelTests : public PermissionsFixture {
protected:
    GeneralPaneModelTests() : timers(clock) {}

    // A pane over a manager whose system-audio state starts as `systemAudio`.
    GeneralPaneModel& open(const std::string& systemAudio = "unknown") {
        // Drops the old pane first, so two panes never share the manager. The argument counts only
        // when no manager exists yet: to start from another stored state a test resets the
        // manager, while a reopened pane finds the state that earlier probes left.
        model.reset();
        if (!manager) make({{std::string(PermissionsManager::systemAudioKey), DefaultsValue(systemAudio)}});
        model = std::make_unique<GeneralPaneModel>(GeneralPaneModel::Environment{
            .permissions = *manager,
            .windowSystem = windows,
            .timers = timers,
            .clock = clock,
            .mainExecutor = executor,
            .isListening = [this] { return listening; },
            .runtimeEvent =
                [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                    // Copies the name, because the string_view need not outlive the call.
                    events.push_back({std::string(name), fields, important});
                },
        });
        return *model;
    }

    // Lets a started probe run up to the platform's answer, then answers it.
    void finishProbe(Status outcome) {
        // The first drain brings the probe to the prober, so that there is a request to answer;
        // the second delivers the answer to the pane.
        executor.runUntilIdle();
        prober.outcomes.answer(outcome);
        executor.runUntilIdle();
    }

    // Moves virtual time on, letting started work run.
    void pass(double seconds) {
        clock.advance(0);
        timers.advance(seconds);
        executor.runUntilIdle();
    }

    VirtualClock clock;
    ManualTimerService timers;
    FakeWindowSystem windows;
    bool listening = false;
    std::vector<ProbeEvent> events;
    // Declared last so that it is destroyed first: the pane refers to the clock, timers, windows
    // and listening flag above.
    std::unique_ptr<GeneralPaneModel> model;
};

TEST_F(GeneralPaneModelTests, AppearingRefreshesAndProbesOnlyAnUndecidedStateOutsideASession) {
    struct Case {
        const char* stored;
        bool listening;
        bool probes;
    };
    for (const Case c : {Case{"unknown", false, true}, Case{"granted", false, false}, Case{"denied", false, false},
                         Case{"unknown", true, false}}) {
        // Without this, open() would keep the manager of the previous round and ignore c.stored.
        manager.reset();
        listening = c.listening;
        prober.timeouts.clear();
        speechAuthorization.status = AuthorizationStatus::authorized;
        GeneralPaneModel& pane = open(c.stored);
        pane.appear();
        executor.runUntilIdle();
        EXPECT_EQ(manager->speech.get(), Status::granted) << c.stored << " refreshed on appearing";
        EXPECT_EQ(prober.timeouts.size(), c.probes ? 1u : 0u) << c.stored << " listening " << c.listening;
        EXPECT_EQ(pane.deepProbeInFlight(), c.probes);
        if (c.probes) {
            EXPECT_EQ(prober.timeouts.front(), 1.5);
        }
        // Ends the probe that the first case leaves waiting, before the next round replaces the
        // pane and the manager.
        prober.outcomes.answer(Status::unknown);
        executor.runUntilIdle();
    }
}

TEST_F(GeneralPaneModelTests, TheProbeEventCarriesItsReasonAndTheStateAfterwards) {
    GeneralPaneModel& pane = open();
    // The probe on appearing needs no window, but the timer probe below acts only while a visible
    // window has this title.
    windows.addWindow("设置", true);
    pane.appear();
    finishProbe(Status::unknown);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "permissions.systemAudio.deepProbe");
    EXPECT_FALSE(events[0].important);
    EXPECT_EQ(events[0].fields, (nlohmann::json{{"reason", "appear"}, {"status", "unknown"}}));
    EXPECT_FALSE(pane.deepProbeInFlight());

    // 300 s serve two conditions at once: the timer ticks, and the interval since the probe on
    // appearing is long enough.
    pass(300);
    finishProbe(Status::granted);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].fields, (nlohmann::json{{"reason", "unknownStatusTimer"}, {"status", "granted"}}));

    // Settled: no later tick probes again.
    pass(900);
    EXPECT_EQ(prober.timeouts.size(), 2u);
}

TEST_F(GeneralPaneModelTests, ProbesAreSpacedByThreeHundredSecondsFromTheLastStart) {
    GeneralPaneModel& pane = open();
    pane.deepProbeIfIdle("appear");
    // A second start while the first is under way does nothing.
    pane.deepProbeIfIdle("appear");
    finishProbe(Status::unknown);
    EXPECT_EQ(prober.timeouts.size(), 1u);

    // A refused call does not restart the interval. The try at 299 s is turned down, and one more
    // second is enough, because 300 s are counted from the first probe and the limit itself is
    // included.
    clock.advance(299);
    pane.deepProbeIfIdle("appear");
    executor.runUntilIdle();
    EXPECT_EQ(prober.timeouts.size(), 1u) << "299 s after the last start";

    clock.advance(1);
    pane.deepProbeIfIdle("appear");
    finishProbe(Status::unknown);
    EXPECT_EQ(prober.timeouts.size(), 2u) << "300 s after the last start";

    // The wall clock moved back: the negative interval refuses, and so does any time short of 300 s after it.
    clock.setWallNow(clock.wallNow() - 3600);
    pane.deepProbeIfIdle("appear");
    executor.runUntilIdle();
    EXPECT_EQ(prober.timeouts.size(), 2u);
}

TEST_F(GeneralPaneModelTests, TimersActOnlyWhileTheSettingsWindowIsVisible) {
    manager.reset();
    make({{std::string(PermissionsManager::systemAudioKey), DefaultsValue(std::string("unknown"))}});
    GeneralPaneModel& pane = open();
    // Besides blocking the probe, this leaves the pane with no last start, so spacing cannot be
    // the reason when a later tick does not probe.
    listening = true;  // no probe on appearing
    pane.appear();
    listening = false;
    std::vector<std::string> journal;
    // Attached after appear(), so the refresh done on appearing is not counted.
    speechAuthorization.journal = &journal;
    const auto refreshes = [&journal] { return std::count(journal.begin(), journal.end(), "speech.status"); };

    // No window titled "设置": as if hidden.
    windows.addWindow("实时字幕", true);
    pass(300);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(prober.timeouts.empty());

    // Hidden: still nothing.
    auto& settingsWindow = windows.addWindow("设置", false);
    pass(300);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(prober.timeouts.empty());

    // Visible: every 5 s a refresh, and the 300 s tick after the session ended probes.
    settingsWindow.setVisible(true);
    pass(5);
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(prober.timeouts.empty());
    // 5 + 295 completes the third period of 300 s since the pane appeared; the first two passed
    // with the window missing and then hidden.
    pass(295);
    EXPECT_EQ(prober.timeouts.size(), 1u);
    finishProbe(Status::unknown);
    EXPECT_EQ(events.back().fields["reason"], "unknownStatusTimer");
}

TEST_F(GeneralPaneModelTests, ANewPaneMayProbeAtOnceButItsTimersEndWithIt) {
    open().appear();
    finishProbe(Status::unknown);
    ASSERT_EQ(prober.timeouts.size(), 1u);

    // The section left and chosen again a minute later: fresh bookkeeping.
    clock.advance(60);
    // The manager is kept and its state is still unknown, so the new pane has a reason to probe.
    // Had the last start survived with the manager, 60 s would be too short and the probe would be
    // refused.
    GeneralPaneModel& again = open();
    EXPECT_FALSE(again.lastDeepProbeAt().has_value());
    again.appear();
    finishProbe(Status::unknown);
    EXPECT_EQ(prober.timeouts.size(), 2u);

    // A probe still under way when the pane goes away finishes without touching it.
    windows.addWindow("设置", true);
    clock.advance(300);
    again.deepProbeIfIdle("appear");
    executor.runUntilIdle();
    // Destroys the pane while its probe waits in the prober. The answer below then arrives with no
    // pane left, and the event count stays at the two probes that finished earlier.
    model.reset();
    prober.outcomes.answer(Status::unknown);
    executor.runUntilIdle();
    EXPECT_EQ(events.size(), 2u);
    // The settings window is visible and the state still unknown, so a timer that outlived the
    // pane would raise this count within the next 900 s.
    const std::size_t probes = prober.timeouts.size();
    pass(900);
    EXPECT_EQ(prober.timeouts.size(), probes);
}

TEST(GeneralPaneValueText, InactivityValueTexts) {
    // Zero means that the automatic stop is off, so it gets its own words instead of a count of
    // minutes.
    EXPECT_EQ(GeneralPaneModel::audioInactivityAutoStopValueText(0), "不自动结束");
    EXPECT_EQ(GeneralPaneModel::audioInactivityAutoStopValueText(10), "10 分钟");
    EXPECT_EQ(GeneralPaneModel::audioInactivityAutoStopValueText(1), "1 分钟");
}

}  // namespace
}  // namespace lumenvale
