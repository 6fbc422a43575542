#pragma once
#include "Platform/System/ProcessStatistics.hpp"

namespace lumenvale {

// This process's figures from /proc/self (status for memory, task/<tid>/stat for threads) and getrusage; the
// host's from the same sources the diagnostics host snapshot uses.
class LinuxProcessStatistics final : public ProcessStatistics {
public:
    static LinuxProcessStatistics& shared();

    std::optional<Memory> memory() const override;
    double processCPUSeconds() const override;
    std::vector<Thread> threads() const override;
    std::uint64_t currentThreadID() const override;
    Host host() const override;
};

}  // namespace lumenvale
