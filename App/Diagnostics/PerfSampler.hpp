#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Diagnostics/PerfSampling.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Platform/System/ProcessStatistics.hpp"

namespace lumenvale {

// Samples the process while a full diagnostics run is open: a row of "perf.csv" (CPU, memory, host state and how
// late the main thread runs a small probe), the busiest threads in "perf_threads.ndjson" and the pipeline counters
// with their change in "perf_pipeline.ndjson", at start, every period and once more at stop. Every /proc read and
// file write runs on the queue "Lumenvale.PerfSampler"; the main thread runs only the probe, one block at a time,
// so a blocked main thread shows as a lag growing from row to row. start() and stop() are called from one thread
// (the recorder's) and never from the sampler's queue.
class PerfSampler final : public PerfSampling {
public:
    struct Environment {
        // Runs the probe blocks.
        Executor& mainExecutor;
        // Its handlers only post onto the sampler's queue; give it a thread of its own (not the main thread's
        // timers) so that samples keep coming while the main thread is stuck.
        TimerService& timers;
        const Clock& clock;
        const ProcessStatistics& process;
    };

    static constexpr double minimumIntervalSeconds = 0.5;
    static constexpr double probeIntervalSeconds = 1.0;
    static constexpr int threadLimit = 8;

    explicit PerfSampler(Environment environment);
    // Stops sampling (writing the final row) first.
    ~PerfSampler() override;
    PerfSampler(const PerfSampler&) = delete;
    PerfSampler& operator=(const PerfSampler&) = delete;

    // Stops a running sampling first (its files get their final row), then creates the three files anew in the
    // run folder; when perf.csv cannot be created nothing is sampled.
    void start(const std::filesystem::path& runDirectory, double sampleIntervalSeconds,
               PipelineSnapshotProvider pipelineSnapshot) override;
    void stop() override;
    // Waits until what is queued on the sampler's queue has run.
    void waitUntilIdle();

    // The requested period raised to 0.5 s; a value that is not finite gives 0.5 s.
    static double effectiveInterval(double requestedSeconds);
    // The thread objects of one record, busiest first (ties in list order), at most max(limit, 1). A thread's CPU
    // percent is its CPU time since the previous list over `elapsedSeconds`; 0 when it was not in that list or no
    // time passed.
    static nlohmann::json topThreadSamples(const std::vector<ProcessStatistics::Thread>& threads,
                                           const std::map<std::uint64_t, double>& previousCPUSeconds,
                                           double elapsedSeconds, std::optional<std::uint64_t> mainThreadID,
                                           int limit);
    // The finite counters, rounded to three decimals.
    static std::map<std::string, double> finiteValues(const std::map<std::string, double>& metrics);
    // Each current counter's change since previous (0 when previous lacks it), rounded to three decimals.
    static std::map<std::string, double> delta(const std::map<std::string, double>& current,
                                               const std::map<std::string, double>& previous);

private:
    struct Probe;

    // On the queue; `now` is when the timer fired.
    void openFiles(const std::filesystem::path& runDirectory, double now, PipelineSnapshotProvider provider);
    void sample(double now);
    void writeSample(double now, double cpuPercent);
    void writeThreadSample(double now, double cpuPercent, double mainLagMS);
    void writePipelineSample(double now, double cpuPercent, double mainLagMS);
    void scheduleMainThreadProbe(double now);
    void closeFiles();

    void startMainThreadProbe();
    void stopMainThreadProbe();

    Environment environment_;
    std::shared_ptr<Probe> probe_;  // shared with the probe blocks on the main executor
    TimerHandle sampleTimer_;
    TimerHandle probeTimer_;
    std::uint64_t runGeneration_ = 0;

    // On the queue.
    std::uint64_t openRun_ = 0;
    int csvFile_ = -1;
    int threadFile_ = -1;
    int pipelineFile_ = -1;
    PipelineSnapshotProvider provider_;
    std::map<std::string, double> lastPipelineSnapshot_;
    double lastCPUSeconds_ = 0;
    double lastWall_ = 0;
    std::map<std::uint64_t, double> lastThreadCPUSeconds_;
    std::optional<double> lastThreadWall_;

    SerialQueue queue_{"Lumenvale.PerfSampler"};  // last: it drains before the members its work uses go away
};

}  // namespace lumenvale
