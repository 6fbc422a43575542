// What watching the process costs. The performance sampler on this process with about 40 threads, at the default
// 2.0 s period and at the 0.5 s floor: the CPU its queue and timer threads use over wall time (percent of one core),
// and the main-thread time of one probe block. The reads and encoding of one sample on their own (take the median
// of repetitions). One idle-memory sentinel timer sample as the main thread pays it.
// The watched runs last LUMENVALE_PERF_SAMPLER_BENCH_SECONDS each (600 unless set).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Diagnostics/PerfSampler.hpp"
#include "App/Diagnostics/ProcessIdleMemorySentinel.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/LinuxProcessStatistics.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "bench/ProcessFigures.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// User plus system seconds of this process's threads with one of the names.
double perfSamplerBenchNamedThreadsCPU(const std::vector<std::string>& names) {
    double total = 0;
    for (const auto& [name, seconds] : bench::cpuSecondsByThreadName()) {
        if (std::find(names.begin(), names.end(), name) != names.end()) total += seconds;
    }
    return total;
}

// About 40 threads in all, as a session leaves behind: idle ones waiting on a condition.
class PerfSamplerBenchIdleThreads {
public:
    explicit PerfSamplerBenchIdleThreads(int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return done_; });
            });
        }
    }
    ~PerfSamplerBenchIdleThreads() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::vector<std::thread> threads_;
};

// The main thread: runs the probe blocks on a queue of its own and keeps their CPU time.
class PerfSamplerBenchMain final : public Executor {
public:
    void post(std::function<void()> work) override {
        queue_.post([this, work = std::move(work)] {
            const double before = bench::callingThreadCPUSeconds();
            work();
            const double spent = bench::callingThreadCPUSeconds() - before;
            std::lock_guard lock(mutex_);
            blocks_.push_back(spent);
        });
    }
    bool isCurrent() const override { return queue_.isCurrent(); }
    void drain() { queue_.sync([] {}); }
    std::vector<double> blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    std::mutex mutex_;
    std::vector<double> blocks_;
    SerialQueue queue_{"BenchMain"};
};

class PerfSamplerBenchInline final : public Executor {
public:
    void post(std::function<void()> work) override { work(); }
    bool isCurrent() const override { return false; }
};

double perfSamplerBenchSeconds() {
    const char* value = std::getenv("LUMENVALE_PERF_SAMPLER_BENCH_SECONDS");
    return value != nullptr ? std::atof(value) : 600.0;
}

void BM_PerfSamplerWatching(benchmark::State& state) {
    const double interval = static_cast<double>(state.range(0)) / 10.0;
    const double seconds = perfSamplerBenchSeconds();
    PerfSamplerBenchIdleThreads idle(36);
    for (auto _ : state) {
        TemporaryFolder folder;
        PerfSamplerBenchMain main;
        PerfSamplerBenchInline inlineExecutor;
        ThreadTimerService timers(inlineExecutor);
        PerfSampler sampler({main, timers, SystemClock::shared(), LinuxProcessStatistics::shared()});
        const std::vector<std::string> names{"Lumenvale.PerfS", "Lumenvale.Timer"};
        const double cpuBefore = perfSamplerBenchNamedThreadsCPU(names);
        const auto started = std::chrono::steady_clock::now();
        sampler.start(folder.path(), interval, [] { return std::map<std::string, double>{{"frames", 1}}; });
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpuAfter = perfSamplerBenchNamedThreadsCPU(names);
        sampler.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        main.drain();
        auto blocks = main.blocks();
        double probeCPU = 0;
        for (double block : blocks) probeCPU += block;
        std::sort(blocks.begin(), blocks.end());
        const auto rows = TemporaryFolder::readLines(folder / "perf.csv").size() - 1;
        state.counters["threads"] = static_cast<double>(LinuxProcessStatistics::shared().threads().size());
        state.counters["samples"] = static_cast<double>(rows);
        state.counters["cpuPercentOfCore"] = (cpuAfter - cpuBefore + probeCPU) / wall * 100.0;
        state.counters["probeBlocks"] = static_cast<double>(blocks.size());
        state.counters["probeBlockMedianUs"] = blocks.empty() ? 0 : blocks[blocks.size() / 2] * 1e6;
        state.counters["probeBlockMaxUs"] = blocks.empty() ? 0 : blocks.back() * 1e6;
    }
}
BENCHMARK(BM_PerfSamplerWatching)->Arg(20)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

// One sample's reads and records, without the file writes.
void BM_PerfSamplerOneSampleReads(benchmark::State& state) {
    PerfSamplerBenchIdleThreads idle(36);
    auto& process = LinuxProcessStatistics::shared();
    std::map<std::uint64_t, double> previous;
    for (auto _ : state) {
        const auto memory = process.memory();
        const double cpu = process.processCPUSeconds();
        const auto host = process.host();
        const auto threads = process.threads();
        const nlohmann::json record = {
            {"t", 1.0}, {"processCPUPercent", cpu}, {"mainThreadLagMS", 0.0},
            {"topThreads", PerfSampler::topThreadSamples(threads, previous, 2.0, 1, PerfSampler::threadLimit)}};
        benchmark::DoNotOptimize(Json::encodeCompactSorted(record));
        benchmark::DoNotOptimize(memory);
        benchmark::DoNotOptimize(host);
        previous.clear();
        for (const auto& thread : threads) previous[thread.threadID] = thread.userSeconds + thread.systemSeconds;
    }
}
BENCHMARK(BM_PerfSamplerOneSampleReads)->Unit(benchmark::kMicrosecond);

// One timer sample of a watch on a run, on the main thread (the file write happens on the writer's queue).
void BM_IdleMemorySentinelTimerSample(benchmark::State& state) {
    TemporaryFolder base;
    const auto run = base / "Diagnostics/Live-2026-03-01-10-15-00";
    fs::create_directories(run);
    VirtualClock clock;
    ManualTimerService timers(clock);
    ManualExecutor main;
    ProcessIdleMemorySentinel sentinel({main, timers, clock, LinuxProcessStatistics::shared(), nullptr,
                                        [](std::string_view, const nlohmann::json&, bool, std::source_location) {},
                                        base / "Diagnostics"});
    const auto provider = [] { return DiagnosticsFieldMap{{"isListening", false}, {"committedCount", 120}}; };
    sentinel.start(run, "listen.stop.finalize.done", provider);
    main.runUntilIdle();
    for (auto _ : state) {
        timers.advance(ProcessIdleMemorySentinel::sampleIntervalSeconds);
        main.runUntilIdle();
        if (!sentinel.isWatching()) {
            state.PauseTiming();
            sentinel.start(run, "listen.stop.finalize.done", provider);
            main.runUntilIdle();
            state.ResumeTiming();
        }
    }
    sentinel.stop("listen.start");
}
BENCHMARK(BM_IdleMemorySentinelTimerSample)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumenvale
