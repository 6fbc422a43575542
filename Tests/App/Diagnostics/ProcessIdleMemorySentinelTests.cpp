/*
 * Drives the sentinel through whole watches on a virtual clock, with hand-run timers, a hand-run
 * executor and made-up process readings. A test sets the readings, calls start, tick or stop, and
 * then checks two outputs: the NDJSON files in the run's events folder and the log events caught
 * by the callback. A reading has to be set before the call that samples it, because start and stop
 * take a sample as well as the timer. Watches without a usable run folder are lightweight and are
 * checked through the events alone.
 */
#include "App/Diagnostics/ProcessIdleMemorySentinel.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeProcessStatistics.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// One call of the log callback, held by value so that it can be checked after the watch has ended.
struct IdleSentinelTestEvent {
    std::string name;
    nlohmann::json fields;
    bool important;
};

// The sentinel is the last member because environment() uses the others. They are therefore built
// before it and destroyed after it.
class ProcessIdleMemorySentinelTests : public ::testing::Test {
protected:
    ProcessIdleMemorySentinelTests() {
        // The run folder has to exist before a start, or the watch would be lightweight and write
        // no files.
        std::filesystem::create_directories(run);
        process.setMemoryMB(100, 120);
    }

    ProcessIdleMemorySentinel::Environment environment() {
        return {main,
                timers,
                clock,
                process,
                [] {
                    return std::vector<DiagnosticsFieldMap>{{{"title", "实时字幕"}, {"isVisible", true}, {"level", 3}}};
                },
                [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                    events.push_back({std::string(name), fields, important});
                },
                base.path() / "Diagnostics"};
    }
    void start(std::optional<std::filesystem::path> directory, std::string reason = "listen.stop.finalize.done") {
        sentinel->start(std::move(directory), std::move(reason), [] { return DiagnosticsFieldMap{{"isListening", false}}; });
    }
    // One timer sample per step of 15 s. The loop's first step (and its first sleep) runs on the main executor.
    void tick(int samples = 1) {
        // The first drain lets the loop register its sleep; without it the clock would move with
        // no timer waiting. The second drain runs the work that the timer handed to the main
        // executor, so the sample is finished when tick returns.
        for (int i = 0; i < samples; ++i) {
            main.runUntilIdle();
            timers.advance(15);
            main.runUntilIdle();
        }
    }
    // Reads from the fixture's own run only; a test that watches another folder has to read that
    // folder itself.
    std::vector<nlohmann::json> lines(const std::string& file) const {
        std::vector<nlohmann::json> result;
        for (const auto& line : TemporaryFolder::readLines(run / "events" / file)) result.push_back(nlohmann::json::parse(line));
        return result;
    }
    std::vector<nlohmann::json> alarms() const { return lines("idle_memory_alarm.ndjson"); }
    std::vector<nlohmann::json> samples() const { return lines("idle_memory_sentinel.ndjson"); }
    // Returns copies, so the result stays usable after a test clears the event list.
    std::vector<IdleSentinelTestEvent> eventsNamed(std::string_view name) const {
        std::vector<IdleSentinelTestEvent> found;
        for (const auto& event : events) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }
    // Plain samples become "-", so a comparison also shows where the alarms stand between them.
    static std::vector<std::string> kinds(const std::vector<nlohmann::json>& records) {
        std::vector<std::string> result;
        for (const auto& record : records) {
            result.push_back(record.contains("alarmKind") ? record["alarmKind"].get<std::string>() : "-");
        }
        return result;
    }

    TemporaryFolder base;
    std::filesystem::path run = base / "Diagnostics/Live-2026-03-01-10-15-00";
    // The extra decimals show the rounding of the time field: .12345 is written as .123.
    VirtualClock clock{1'700'000'000.12345};
    ManualTimerService timers{clock};
    ManualExecutor main;
    FakeProcessStatistics process;
    std::vector<IdleSentinelTestEvent> events;
    std::unique_ptr<ProcessIdleMemorySentinel> sentinel = std::make_unique<ProcessIdleMemorySentinel>(environment());
};

TEST_F(ProcessIdleMemorySentinelTests, AWatchWritesItsSamplesIntoTheFinishedRun) {
    process.setCPUSeconds(2);
    start(run);
    // Chosen to show rounding to one decimal: 100.04 becomes 100.0 and 120.06 becomes 120.1.
    process.setMemoryMB(100.04, 120.06);
    process.setCPUSeconds(3.5);  // 10 % of 15 s
    tick();
    sentinel->stop("listen.start");

    const auto all = samples();
    ASSERT_EQ(all.size(), 3u);
    // Comparing the whole record also proves that the start has no cpuPercent, since an extra key
    // would fail the test.
    EXPECT_EQ(all[0], (nlohmann::json{
                          {"schemaVersion", 1},
                          {"kind", "idleMemorySentinel"},
                          {"t", 1700000000.123},
                          {"phase", "start"},
                          {"reason", "listen.stop.finalize.done"},
                          {"runID", "Live-2026-03-01-10-15-00"},
                          {"runDirectory", run.string()},
                          {"elapsedSeconds", 0.0},
                          {"sampleIntervalSeconds", 15.0},
                          {"maxRuntimeSeconds", 21600.0},
                          {"memory",
                           {{"footprintMB", 100.0}, {"residentMB", 120.0}, {"virtualMB", 240.0}, {"cpuSeconds", 2.0},
                            {"activeProcessorCount", 8}, {"thermalState", "nominal"}, {"lowPowerMode", false}}},
                          {"appState", {{"isListening", false}}},
                      }));
    EXPECT_EQ(all[1]["phase"], "sample");
    EXPECT_EQ(all[1]["reason"], "timer");
    EXPECT_EQ(all[1]["elapsedSeconds"], 15.0);
    EXPECT_EQ(all[1]["cpuPercent"], 10.0);
    EXPECT_EQ(all[1]["memory"]["footprintMB"], 100.0);
    EXPECT_EQ(all[1]["memory"]["residentMB"], 120.1);
    EXPECT_EQ(all[2]["phase"], "stop");
    EXPECT_EQ(all[2]["reason"], "listen.start");
    EXPECT_FALSE(all[2].contains("cpuPercent"));  // no time passed
    EXPECT_TRUE(alarms().empty());

    const auto started = eventsNamed("idleMemorySentinel.start");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].important);
    EXPECT_EQ(started[0].fields, (nlohmann::json{{"runID", "Live-2026-03-01-10-15-00"},
                                                 {"runDirectory", run.string()},
                                                 {"lightweight", false},
                                                 {"sampleIntervalSeconds", 15.0},
                                                 {"idleCpuAlarmGraceSeconds", 60.0},
                                                 {"maxRuntimeSeconds", 21600.0},
                                                 {"reason", "listen.stop.finalize.done"}}));
    // A watch with a run folder keeps its samples in the file and does not log them as events.
    EXPECT_TRUE(eventsNamed("idleMemorySentinel.sample").empty());

    // Stopped, the loop is gone and a second stop writes nothing.
    tick(4);
    sentinel->stop("listen.start");
    EXPECT_EQ(samples().size(), 3u);
    // Nothing of the ended loop is left sleeping in the timer service.
    EXPECT_EQ(timers.pendingCount(), 0u);
}

// The start at 3584 MB (3.5 GB) passes the 2048 MB limit and the levels 1, 2 and 3 at once. The
// step to 3990 MB passes nothing, and 4096 MB is exactly level 4. Both steps grow by less than 512
// MB, so no growth alarm mixes in.
TEST_F(ProcessIdleMemorySentinelTests, GigabyteMilestonesComeOncePerLevelInTheirOwnRecords) {
    process.setMemoryMB(3584, 3600);
    start(run);
    process.setMemoryMB(3990, 4000);
    tick();
    process.setMemoryMB(4096, 4100);
    tick();
    sentinel->stop("listen.start");

    const auto raised = alarms();
    EXPECT_EQ(kinds(raised), (std::vector<std::string>{"absolute", "gigabyteMilestone", "gigabyteMilestone",
                                                       "gigabyteMilestone", "gigabyteMilestone"}));
    // The absolute alarm is at index 0, so the index of each milestone equals its level in GB.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(raised[n]["alarmDetail"], (nlohmann::json{{"thresholdGB", n}, {"thresholdMB", n * 1024}}));
    }
    EXPECT_EQ(raised[0]["alarmDetail"], (nlohmann::json{{"thresholdMB", 2048.0}}));
    EXPECT_EQ(raised[0]["phase"], "alarm");
    EXPECT_EQ(raised[0]["reason"], "listen.stop.finalize.done");
    EXPECT_EQ(raised[0]["windows"], (nlohmann::json::array({{{"title", "实时字幕"}, {"isVisible", true}, {"level", 3}}})));
    EXPECT_TRUE(raised[0]["host"].contains("osVersion"));
    EXPECT_TRUE(raised[0]["app"].contains("executablePath"));
    // Level 4 was reached by a timer sample, while the first four alarms carry the reason given to
    // start.
    EXPECT_EQ(raised[4]["reason"], "timer");
    // Each alarm also follows its sample in the sample file.
    EXPECT_EQ(kinds(samples()), (std::vector<std::string>{"-", "absolute", "gigabyteMilestone", "gigabyteMilestone",
                                                          "gigabyteMilestone", "-", "-", "gigabyteMilestone", "-"}));
    const auto logged = eventsNamed("idleMemorySentinel.alarm");
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0].fields["alarmKind"], "absolute");
    EXPECT_EQ(logged[0].fields["footprintMB"], 3584.0);
    EXPECT_EQ(logged[0].fields["baselineMB"], 3584.0);
    EXPECT_EQ(logged[0].fields["runID"], "Live-2026-03-01-10-15-00");
    EXPECT_EQ(logged[0].fields["appState"], (nlohmann::json{{"isListening", false}}));

    // Far above the highest milestone only 256 levels are reported.
    process.setMemoryMB(300000, 300000);
    // 300000 MB would be 292 whole levels, so the cap at 256 is what ends the list. The new watch
    // reports the absolute alarm and the low levels again, which shows that the memory of raised
    // alarms lasts for one watch only.
    start(std::nullopt);
    const auto huge = eventsNamed("idleMemorySentinel.alarm");
    ASSERT_EQ(huge.size(), 5u + 1 + 256);
    EXPECT_EQ(huge.back().fields["detail"]["thresholdGB"], 256);
    EXPECT_EQ(huge.back().fields["runID"], "(lightweight)");
}

// The baseline is the footprint at the start. Its alarm fires at three times the baseline but not
// below 512 MB: 100 MB gives 512, 400 MB gives 1200 and 700 MB gives 2100. The growth alarm
// compares neighbouring samples and may repeat, so 700 to 1212 and 1212 to 1724 both fire, while
// 2000 to 2511.9 stays 0.1 MB short.
TEST_F(ProcessIdleMemorySentinelTests, BaselineAndGrowthAlarms) {
    struct Step {
        double footprintMB;
        std::vector<std::string> alarms;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"baseline 100 fires at 512", {{100, {}}, {511.9, {}}, {512, {"baselineMultiple"}}, {600, {}}}},
        {"baseline 400 fires at 1200", {{400, {}}, {900, {}}, {1199.9, {"gigabyteMilestone"}}, {1200, {"baselineMultiple"}}}},
        {"exactly 512 MB of growth, twice",
         {{700, {}}, {1212, {"growthSpike", "gigabyteMilestone"}}, {1724, {"growthSpike"}}, {2000, {}},
          {2511.9, {"absolute", "baselineMultiple", "gigabyteMilestone"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is judged on its own events, and those of the last case are still there for
        // the check after the loop.
        events.clear();
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            process.setMemoryMB(c.steps[i].footprintMB, 100);
            if (i == 0) {
                // The first step is the baseline, so it has to be in place before the start; later
                // steps are read by a timer sample.
                start(std::nullopt);
            } else {
                tick();
            }
            expected.insert(expected.end(), c.steps[i].alarms.begin(), c.steps[i].alarms.end());
        }
        // The stop samples the last footprint once more, which must add no alarm: growth is zero
        // and the other limits were already reported.
        sentinel->stop("listen.start");
        std::vector<std::string> raised;
        for (const auto& event : eventsNamed("idleMemorySentinel.alarm")) raised.push_back(event.fields["alarmKind"]);
        EXPECT_EQ(raised, expected);
    }
    // The first alarm of the last case, raised by the step from 700 to 1212 MB.
    const auto growth = eventsNamed("idleMemorySentinel.alarm")[0].fields;
    EXPECT_EQ(growth["alarmKind"], "growthSpike");
    EXPECT_EQ(growth["detail"], (nlohmann::json{{"deltaMB", 512.0}, {"previousMB", 700.0}, {"intervalSeconds", 15.0}}));
    EXPECT_EQ(growth["lightweight"], true);
}

// Every timer sample shows 100 %, far above the limit of 12 %. Those at 15, 30 and 45 seconds fall
// into the grace period, the one at 60 raises the alarm, and those at 75 and 90 do not repeat it.
TEST_F(ProcessIdleMemorySentinelTests, BusyIdleCPURaisesOnlyAfterTheGracePeriod) {
    double cpu = 0;
    process.setCPUSeconds(cpu);
    start(run);
    for (int i = 0; i < 6; ++i) {
        cpu += 15;  // a whole core
        process.setCPUSeconds(cpu);
        tick();
    }
    sentinel->stop("listen.start");
    const auto raised = alarms();
    ASSERT_EQ(kinds(raised), std::vector<std::string>{"idleCpuHigh"});
    EXPECT_EQ(raised[0]["alarmDetail"], (nlohmann::json{{"cpuPercent", 100.0},
                                                        {"thresholdPercent", 12.0},
                                                        {"elapsedSeconds", 60.0},
                                                        {"graceSeconds", 60.0}}));
    EXPECT_EQ(raised[0]["elapsedSeconds"], 60.0);

    // The first sample of a watch has no CPU figure, however much time the process spent before.
    events.clear();
    // Had the new watch compared itself with the last reading of the old one, 600 CPU seconds in
    // 600 seconds would show as 100 %.
    clock.advance(600);
    process.setCPUSeconds(cpu + 600);
    start(std::nullopt);
    EXPECT_TRUE(eventsNamed("idleMemorySentinel.alarm").empty());
    EXPECT_FALSE(eventsNamed("idleMemorySentinel.sample")[0].fields.contains("cpuPercent"));
}

TEST_F(ProcessIdleMemorySentinelTests, StopAndRestartWriteTheirRecordsAndAlarms) {
    sentinel->stop("listen.start");  // idle: nothing
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(std::filesystem::exists(run / "events"));

    start(run);
    process.setMemoryMB(2048, 2100);
    // The stop's own sample is checked for alarms too. From the baseline of 100 MB, 2048 MB meets
    // the absolute limit, passes the baseline limit of 512 MB, grows by 1948 MB and reaches levels
    // 1 and 2.
    sentinel->stop("listen.start");
    EXPECT_EQ(kinds(alarms()), (std::vector<std::string>{"absolute", "baselineMultiple", "growthSpike",
                                                         "gigabyteMilestone", "gigabyteMilestone"}));
    EXPECT_EQ(alarms()[0]["reason"], "listen.start");

    const auto second = run.parent_path() / "Live-2026-03-01-11-00-00";
    std::filesystem::create_directories(second);
    process.setMemoryMB(100, 120);
    start(run);
    tick();
    // Starting during a watch first closes the old one, with a stop record in the old run's
    // folder.
    start(second, "listen.stop.finalize.done");
    sentinel->stop("listen.start");
    const auto first = samples();
    // Start, timer sample and stop of the second watch only: a new watch on the same run replaces
    // the records of the earlier one.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first.back()["phase"], "stop");
    EXPECT_EQ(first.back()["reason"], "restart");
    const auto next = TemporaryFolder::readLines(second / "events/idle_memory_sentinel.ndjson");
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(next[0])["phase"], "start");
}

TEST_F(ProcessIdleMemorySentinelTests, AWatchEndsWithAFinishRecordAfterSixHours) {
    start(run);
    // Registers the first sleep. Without it no timer would be pending and the loop below would end
    // at once.
    main.runUntilIdle();
    int wakeUps = 0;
    while (timers.pendingCount() > 0) {
        tick();
        ++wakeUps;
    }
    // 21600 seconds in steps of 15 make 1440 wake-ups; the last one writes the finish record in
    // place of a timer sample.
    EXPECT_EQ(wakeUps, 1440);
    EXPECT_FALSE(sentinel->isWatching());
    tick(8);
    const auto all = samples();
    ASSERT_EQ(all.size(), 1441u);  // the start, 1439 timer samples and the finish
    EXPECT_EQ(all.back()["phase"], "finish");
    EXPECT_EQ(all.back()["reason"], "maxRuntime");
    EXPECT_EQ(all.back()["elapsedSeconds"], 21600.0);
    EXPECT_EQ(all[all.size() - 2]["phase"], "sample");
    sentinel->stop("listen.start");
    EXPECT_EQ(samples().size(), 1441u);
}

// Nine ticks reach 135 seconds, and only the fourth and eighth samples are logged, at 60 and 120.
// Start and stop are logged regardless of the count. The second watch logs at 60 again, so
// counting begins anew with each start.
TEST_F(ProcessIdleMemorySentinelTests, ALightweightWatchLogsEveryFourthTimerSample) {
    start(std::nullopt, "app.launch");
    tick(9);
    sentinel->stop("listen.start");
    start(std::nullopt, "app.launch");
    tick(4);
    const auto logged = eventsNamed("idleMemorySentinel.sample");
    std::vector<std::string> phases;
    for (const auto& event : logged) {
        phases.push_back(event.fields["phase"].get<std::string>() + "@" +
                         std::to_string(static_cast<int>(event.fields["elapsedSeconds"].get<double>())));
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"start@0", "sample@60", "sample@120", "stop@135", "start@0", "sample@60"}));
    EXPECT_EQ(logged[1].fields, (nlohmann::json{{"phase", "sample"},
                                                {"reason", "timer"},
                                                {"footprintMB", 100.0},
                                                {"residentMB", 120.0},
                                                {"baselineMB", 100.0},
                                                {"elapsedSeconds", 60.0},
                                                {"lightweight", true},
                                                {"cpuPercent", 0.0}}));
    EXPECT_EQ(eventsNamed("idleMemorySentinel.start")[0].fields["runID"], "(lightweight)");
    EXPECT_EQ(eventsNamed("idleMemorySentinel.start")[0].fields["lightweight"], true);
    EXPECT_FALSE(std::filesystem::exists(base / "Diagnostics/Live-2026-03-01-10-15-00/events"));
}

// A failed read is written as zeros but must not be compared with. If the zero counted as baseline
// or previous sample, 600 MB would pass the 512 MB limits, and so would the step to 650 MB after
// the second failure. Instead 600 MB becomes the baseline, and 650 is only 50 MB above the last
// good sample.
TEST_F(ProcessIdleMemorySentinelTests, AFailedMemoryReadIsNeitherBaselineNorPreviousSample) {
    process.setMemory(std::nullopt);
    start(run);
    process.setMemoryMB(600, 600);
    tick();
    process.setMemory(std::nullopt);
    tick();
    process.setMemoryMB(650, 650);
    tick();
    sentinel->stop("listen.start");
    EXPECT_TRUE(alarms().empty());
    const auto all = samples();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]["memory"]["footprintMB"], 0.0);
    EXPECT_EQ(all[2]["memory"]["residentMB"], 0.0);
    EXPECT_EQ(all[2]["memory"]["virtualMB"], 0.0);
}

TEST_F(ProcessIdleMemorySentinelTests, AWatchOnAFolderThatIsNoRunIsLightweight) {
    const auto diagnostics = base / "Diagnostics";
    const auto outside = base / "Live-outside";
    std::filesystem::create_directories(outside);
    // This link lies inside the diagnostics folder but leads out of it, so its place alone must
    // not make it a run.
    std::filesystem::create_directory_symlink(outside, diagnostics / "Live-link");
    std::filesystem::remove_all(run);  // a run discarded after the stop ("清空录音")
    for (const auto& folder : {run, outside, diagnostics / "Live-link", diagnostics, base.path()}) {
        SCOPED_TRACE(folder.string());
        events.clear();
        start(folder);
        sentinel->stop("listen.start");
        EXPECT_EQ(eventsNamed("idleMemorySentinel.start")[0].fields["lightweight"], true);
        // The start and the stop, both logged because the watch is lightweight.
        EXPECT_EQ(eventsNamed("idleMemorySentinel.sample").size(), 2u);
    }
    // Watching a discarded run must not bring its folder back.
    EXPECT_FALSE(std::filesystem::exists(run));
    EXPECT_FALSE(std::filesystem::exists(outside / "events"));
    EXPECT_FALSE(std::filesystem::exists(diagnostics / "events"));

    // A real run below a base reached through a link still counts.
    std::filesystem::create_directories(run);
    std::filesystem::create_directory_symlink(base.path(), outside / "base");
    start(outside / "base/Diagnostics/Live-2026-03-01-10-15-00");
    sentinel->stop("listen.start");
    // Read through the plain path, so the records did land in the real run folder behind the link.
    EXPECT_EQ(samples().size(), 2u);
}

}  // namespace
}  // namespace lumenvale
