#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// Figures about this process and the machine it runs on, read afresh at every call. Safe on any thread.
class ProcessStatistics {
public:
    struct Memory {
        std::uint64_t residentBytes = 0;
        std::uint64_t virtualBytes = 0;
        // What only this process holds: its anonymous and shared-memory pages in RAM plus what of them is swapped
        // out. Mapped files the kernel can drop and reread are not counted.
        std::uint64_t footprintBytes = 0;
    };

    struct Thread {
        std::uint64_t threadID = 0;
        // 1 running, 2 stopped, 3 sleeping, 4 waiting on a device, 5 ended (zombie or dead); 0 for any other state.
        std::int32_t runState = 0;
        double userSeconds = 0;
        double systemSeconds = 0;
    };

    struct Host {
        std::string thermalState = "nominal";
        std::int64_t activeProcessorCount = 0;
        bool lowPowerMode = false;
    };

    virtual ~ProcessStatistics() = default;
    // Absent when the figures cannot be read.
    virtual std::optional<Memory> memory() const = 0;
    // User plus system time of the whole process so far; 0 when it cannot be read.
    virtual double processCPUSeconds() const = 0;
    // Every thread of the process in ascending thread-identifier order; empty when the list cannot be read. A
    // thread that ends while the list is read is left out.
    virtual std::vector<Thread> threads() const = 0;
    // The kernel's identifier of the calling thread.
    virtual std::uint64_t currentThreadID() const = 0;
    virtual Host host() const = 0;
};

}  // namespace lumenvale
