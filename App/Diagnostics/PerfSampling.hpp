#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace lumenvale {

// The process performance sampler of a full diagnostics run, as the recorder drives it: it writes "perf.csv",
// "perf_threads.ndjson" and "perf_pipeline.ndjson" into the run folder every interval, asking the provider for the
// pipeline counters at each sample.
class PerfSampling {
public:
    using PipelineSnapshotProvider = std::function<std::map<std::string, double>()>;

    virtual ~PerfSampling() = default;
    virtual void start(const std::filesystem::path& runDirectory, double sampleIntervalSeconds,
                       PipelineSnapshotProvider pipelineSnapshot) = 0;
    // Returns once the sampler has stopped and its files are complete; does nothing when it is not running.
    virtual void stop() = 0;
};

}  // namespace lumenvale
