#include "App/Diagnostics/PerfSampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeProcessStatistics.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

constexpr double perfSamplerTestStart = 1'700'000'000.0;

std::vector<std::string> perfSamplerTestColumns(const std::string& row) {
    std::vector<std::string> columns;
    std::istringstream stream(row);
    for (std::string column; std::getline(stream, column, ',');) columns.push_back(column);
    return columns;
}

class PerfSamplerTests : public ::testing::Test {
protected:
    PerfSamplerTests() {
        process.setMemoryMB(100, 150);
        process.setCurrentThreadID(4242);
    }

    void advance(double seconds) {
        timers.advance(seconds);
        sampler.waitUntilIdle();
    }
    // Steps one second at a time, so every probe and sample of the way runs at its own instant.
    void advanceBySeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) advance(1.0);
    }
    void start(double interval = 2.0, PerfSampling::PipelineSnapshotProvider provider = nullptr) {
        sampler.start(folder.path(), interval, std::move(provider));
        sampler.waitUntilIdle();
    }
    std::vector<std::string> rows() const {
        auto lines = TemporaryFolder::readLines(folder / "perf.csv");
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }
    std::vector<nlohmann::json> records(const std::string& name) const {
        std::vector<nlohmann::json> result;
        for (const auto& line : TemporaryFolder::readLines(folder / name)) result.push_back(nlohmann::json::parse(line));
        return result;
    }

    TemporaryFolder folder;
    VirtualClock clock{perfSamplerTestStart};
    ManualTimerService timers{clock};
    ManualExecutor main;
    FakeProcessStatistics process;
    PerfSampler sampler{{main, timers, clock, process}};
};

TEST_F(PerfSamplerTests, PeriodIsRaisedToHalfASecond) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [requested, effective] :
         std::vector<std::pair<double, double>>{{0.2, 0.5}, {nan, 0.5}, {infinity, 0.5}, {0.5, 0.5}, {2.0, 2.0}}) {
        EXPECT_EQ(PerfSampler::effectiveInterval(requested), effective) << requested;
    }

    start(0.2);
    advance(0.5);
    EXPECT_EQ(rows().size(), 2u);
    sampler.stop();

    start(2.0);
    advance(1.9);
    EXPECT_EQ(rows().size(), 1u);
    advance(0.1);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(PerfSamplerTests, RowsRunFromTheStartTimeToTheStop) {
    process.setCPUSeconds(10);
    process.setHost({.thermalState = "serious", .activeProcessorCount = 6, .lowPowerMode = true});
    start(2.0);
    main.runUntilIdle();
    process.setCPUSeconds(11);  // one second of CPU in two of wall time
    process.setMemoryMB(200.04, 300.06);
    advance(2.0);
    main.runUntilIdle();
    process.setHost({.thermalState = "toasty", .activeProcessorCount = 4, .lowPowerMode = false});
    process.setMemory(std::nullopt);
    process.setCPUSeconds(14);
    advance(1.0);
    sampler.stop();

    EXPECT_EQ(TemporaryFolder::readLines(folder / "perf.csv").front(),
              "t,cpuPercent,footprintMB,residentMB,thermalState,activeProcessorCount,lowPowerMode,mainThreadLagMS");
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "1700000000.0,0.0,100.0,150.0,serious,6,true,0",
                          // the probe posted at 1 s was still waiting
                          "1700000002.0,50.0,200.0,300.1,serious,6,true,1000",
                          // the stop's row; a failed memory read gives zeros, a state without a name "unknown"
                          "1700000003.0,300.0,0.0,0.0,unknown,4,false,1000",
                      }));

    // Once stopped, timers write nothing more.
    advance(10);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(PerfSamplerTests, AWallClockThatDoesNotMoveForwardGivesNoCPUPercent) {
    process.setCPUSeconds(1);
    start(2.0);
    process.setCPUSeconds(3);
    clock.setWallNow(perfSamplerTestStart - 2.0);  // the wall clock is set back while time passes
    advance(2.0);
    process.setCPUSeconds(4);
    sampler.stop();  // the same wall instant as the sample before
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(perfSamplerTestColumns(all[1])[1], "0.0");
    EXPECT_EQ(perfSamplerTestColumns(all[2])[1], "0.0");
}

TEST_F(PerfSamplerTests, PipelineRecordsCarryFiniteCountersAndTheirChange) {
    std::mutex mutex;
    std::map<std::string, double> counters{{"frames", 10.12345}, {"gone", 5}};
    const auto provider = [&] {
        std::lock_guard lock(mutex);
        return counters;
    };
    const auto set = [&](std::map<std::string, double> next) {
        std::lock_guard lock(mutex);
        counters = std::move(next);
    };
    start(2.0, provider);
    set({{"frames", 12.5}, {"late", 7}, {"broken", std::numeric_limits<double>::quiet_NaN()}});
    advance(2.0);
    set({{"frames", std::numeric_limits<double>::infinity()}, {"late", 9.0004}});
    sampler.stop();

    const auto lines = records("perf_pipeline.ndjson");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["metrics"], (nlohmann::json{{"frames", 10.123}, {"gone", 5.0}}));
    EXPECT_EQ(lines[0]["delta"], (nlohmann::json{{"frames", 0.0}, {"gone", 0.0}}));
    EXPECT_EQ(lines[0]["t"], perfSamplerTestStart);
    EXPECT_EQ(lines[1]["metrics"], (nlohmann::json{{"frames", 12.5}, {"late", 7.0}}));
    EXPECT_EQ(lines[1]["delta"], (nlohmann::json{{"frames", 2.377}, {"late", 0.0}}));
    EXPECT_EQ(lines[2]["metrics"], (nlohmann::json{{"late", 9.0}}));
    EXPECT_EQ(lines[2]["delta"], (nlohmann::json{{"late", 2.0}}));

    // Without a provider the file stays empty.
    sampler.start(folder.path(), 2.0, nullptr);
    sampler.stop();
    EXPECT_TRUE(records("perf_pipeline.ndjson").empty());
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(PerfSamplerTests, ABlockedMainThreadShowsAsGrowingLagThenAsTheWholeDelay) {
    start(2.0);  // the first probe block is posted now and never run
    advanceBySeconds(6);
    main.runUntilIdle();  // it runs six seconds late
    advanceBySeconds(2);
    main.runUntilIdle();
    advanceBySeconds(2);

    std::vector<std::string> lags;
    for (const auto& row : rows()) lags.push_back(perfSamplerTestColumns(row).back());
    EXPECT_EQ(lags, (std::vector<std::string>{"0", "2000", "4000", "6000", "6000", "1000"}));
    const auto threads = records("perf_threads.ndjson");
    EXPECT_EQ(threads[2]["mainThreadLagMS"], 4000.0);

    // One block in flight at most, however long the main thread stays blocked.
    advanceBySeconds(5);
    EXPECT_EQ(main.pendingCount(), 1u);
}

TEST_F(PerfSamplerTests, ThreadRecordsListTheBusiestThreadsWithTheMainThreadFlagged) {
    std::vector<ProcessStatistics::Thread> threads;
    for (std::uint64_t id = 4242; id < 4252; ++id) threads.push_back({.threadID = id, .runState = 3});
    threads[0].runState = 1;
    process.setThreads(threads);
    start(2.0);
    main.runUntilIdle();  // the main thread is 4242
    threads[9].userSeconds = 1.0;   // 50 %
    threads[9].systemSeconds = 0.00049;
    threads[3].userSeconds = 0.2;   // 10 %
    threads[0].systemSeconds = 0.2;  // 10 %, first in the list
    threads.push_back({.threadID = 4300, .runState = 1, .userSeconds = 5});  // new: 0 %
    process.setThreads(threads);
    advance(2.0);
    process.setThreads({});  // the list cannot be read
    sampler.stop();

    const auto lines = records("perf_threads.ndjson");
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& thread : lines[0]["topThreads"]) EXPECT_EQ(thread["cpuPercent"], 0.0);
    EXPECT_EQ(lines[0]["topThreads"].size(), 8u);
    // The start's record was written before the probe found the main thread.
    EXPECT_FALSE(lines[0]["topThreads"][0]["isMainThread"]);

    const auto& top = lines[1]["topThreads"];
    ASSERT_EQ(top.size(), 8u);
    EXPECT_EQ(top[0], (nlohmann::json{{"rankHint", 9}, {"threadID", "4251"}, {"isMainThread", false},
                                      {"cpuPercent", 50.0}, {"userSeconds", 1.0}, {"systemSeconds", 0.0},
                                      {"runState", 3}, {"flags", 0}, {"dispatchQAddr", ""}}));
    EXPECT_EQ(top[1]["threadID"], "4242");
    EXPECT_EQ(top[1]["isMainThread"], true);
    EXPECT_EQ(top[1]["runState"], 1);
    EXPECT_EQ(top[1]["systemSeconds"], 0.2);
    EXPECT_EQ(top[2]["threadID"], "4245");
    EXPECT_EQ(top[3]["threadID"], "4243");  // the idle ones in list order

    EXPECT_EQ(lines[2]["topThreads"], nlohmann::json::array());
}

TEST_F(PerfSamplerTests, TopThreadsKeepAtLeastOne) {
    const std::vector<ProcessStatistics::Thread> threads{{.threadID = 1}, {.threadID = 2}, {.threadID = 0}};
    EXPECT_EQ(PerfSampler::topThreadSamples(threads, {}, 1.0, std::nullopt, 0).size(), 1u);
    EXPECT_EQ(PerfSampler::topThreadSamples(threads, {}, 1.0, std::nullopt, -3).size(), 1u);
    const auto all = PerfSampler::topThreadSamples(threads, {}, 1.0, 0, 8);
    ASSERT_EQ(all.size(), 3u);
    // A thread without an identifier has none in the record and is never the main thread.
    EXPECT_EQ(all[2]["threadID"], "");
    EXPECT_EQ(all[2]["isMainThread"], false);
    EXPECT_TRUE(PerfSampler::topThreadSamples({}, {}, 1.0, std::nullopt, 8).empty());
}

TEST_F(PerfSamplerTests, StartingAgainClosesTheOldFilesWithAFinalRow) {
    TemporaryFolder second;
    start(2.0);
    advance(2.0);
    sampler.start(second.path(), 2.0, [] { return std::map<std::string, double>{{"a", 1}}; });
    advance(2.0);
    EXPECT_EQ(rows().size(), 3u);  // start, timer, and the final row written by the restart
    EXPECT_EQ(perfSamplerTestColumns(rows().back())[0], "1700000002.0");
    EXPECT_EQ(records("perf_threads.ndjson").size(), 3u);
    EXPECT_EQ(TemporaryFolder::readLines(second / "perf.csv").size(), 3u);  // header, start, timer

    // Starting again in the same folder replaces its files.
    sampler.start(second.path(), 2.0, nullptr);
    sampler.stop();
    EXPECT_EQ(TemporaryFolder::readLines(second / "perf.csv").size(), 3u);  // header, start, stop
    EXPECT_TRUE(TemporaryFolder::readLines(second / "perf_pipeline.ndjson").empty());
}

TEST_F(PerfSamplerTests, AFolderThatCannotTakeTheFilesSamplesNothing) {
    sampler.start(folder / "missing", 2.0, nullptr);
    advanceBySeconds(4);
    sampler.stop();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // No probe reached the main thread: only the start's request for its identifier.
    EXPECT_EQ(main.runUntilIdle(), 1u);
}

}  // namespace
}  // namespace lumenvale
