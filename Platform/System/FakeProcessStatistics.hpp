#pragma once
#include <mutex>

#include "Platform/System/ProcessStatistics.hpp"

namespace lumenvale {

// Process figures set by the test; safe to set on one thread while a sampler reads them on another.
class FakeProcessStatistics final : public ProcessStatistics {
public:
    std::optional<Memory> memory() const override;
    double processCPUSeconds() const override;
    std::vector<Thread> threads() const override;
    std::uint64_t currentThreadID() const override;
    Host host() const override;

    // Absent makes the read fail.
    void setMemory(std::optional<Memory> memory);
    // Footprint and resident size in MB, virtual size twice the resident size.
    void setMemoryMB(double footprintMB, double residentMB);
    void setCPUSeconds(double seconds);
    void setThreads(std::vector<Thread> threads);
    // The identifier currentThreadID() gives on every thread.
    void setCurrentThreadID(std::uint64_t identifier);
    void setHost(Host host);
    // How often threads() was called.
    int threadListReads() const;

private:
    mutable std::mutex mutex_;
    std::optional<Memory> memory_ = Memory{};
    double cpuSeconds_ = 0;
    std::vector<Thread> threads_;
    std::uint64_t currentThreadID_ = 1;
    Host host_{.thermalState = "nominal", .activeProcessorCount = 8, .lowPowerMode = false};
    mutable int threadListReads_ = 0;
};

}  // namespace lumenvale
