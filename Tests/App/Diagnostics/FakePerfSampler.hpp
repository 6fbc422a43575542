#pragma once
#include <filesystem>
#include <optional>
#include <utility>

#include "App/Diagnostics/PerfSampling.hpp"

namespace lumenvale {

// Records how the recorder drives the sampler; writes no files.
class FakePerfSampler final : public PerfSampling {
public:
    void start(const std::filesystem::path& runDirectory, double sampleIntervalSeconds,
               PipelineSnapshotProvider pipelineSnapshot) override {
        ++starts;
        running = true;
        directory = runDirectory;
        interval = sampleIntervalSeconds;
        provider = std::move(pipelineSnapshot);
    }
    void stop() override {
        // A stop without a running start is not counted, so a repeated stop leaves the count
        // unchanged.
        if (running) ++stops;
        running = false;
    }

    int starts = 0;
    int stops = 0;
    bool running = false;
    std::optional<std::filesystem::path> directory;
    double interval = 0;
    PipelineSnapshotProvider provider;
};

}  // namespace lumenvale
