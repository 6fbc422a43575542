/*
 * Gives back the process figures a test has set, with one mutex guarding them all. Each getter
 * copies its figure out under the lock, so a later setter does not change what a caller already
 * holds. The lock covers one call at a time, so two reads in a row may fall on either side of a
 * change.
 */
#include "Platform/System/FakeProcessStatistics.hpp"

namespace lumenvale {

std::optional<ProcessStatistics::Memory> FakeProcessStatistics::memory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

double FakeProcessStatistics::processCPUSeconds() const {
    std::lock_guard lock(mutex_);
    return cpuSeconds_;
}

std::vector<ProcessStatistics::Thread> FakeProcessStatistics::threads() const {
    std::lock_guard lock(mutex_);
    ++threadListReads_;
    return threads_;
}

std::uint64_t FakeProcessStatistics::currentThreadID() const {
    std::lock_guard lock(mutex_);
    return currentThreadID_;
}

ProcessStatistics::Host FakeProcessStatistics::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

void FakeProcessStatistics::setMemory(std::optional<Memory> memory) {
    std::lock_guard lock(mutex_);
    memory_ = memory;
}

void FakeProcessStatistics::setMemoryMB(double footprintMB, double residentMB) {
    // Takes no lock here: setMemory locks the mutex, and std::mutex must not be locked twice by
    // one thread.
    constexpr double mebibyte = 1048576.0;
    // The casts drop any fraction of a byte. A resident size of 1.5 gives 1572864 bytes, and
    // 3145728 virtual.
    setMemory(Memory{.residentBytes = static_cast<std::uint64_t>(residentMB * mebibyte),
                     .virtualBytes = static_cast<std::uint64_t>(2 * residentMB * mebibyte),
                     .footprintBytes = static_cast<std::uint64_t>(footprintMB * mebibyte)});
}

void FakeProcessStatistics::setCPUSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    cpuSeconds_ = seconds;
}

void FakeProcessStatistics::setThreads(std::vector<Thread> threads) {
    std::lock_guard lock(mutex_);
    threads_ = std::move(threads);
}

void FakeProcessStatistics::setCurrentThreadID(std::uint64_t identifier) {
    std::lock_guard lock(mutex_);
    currentThreadID_ = identifier;
}

void FakeProcessStatistics::setHost(Host host) {
    std::lock_guard lock(mutex_);
    host_ = std::move(host);
}

int FakeProcessStatistics::threadListReads() const {
    std::lock_guard lock(mutex_);
    return threadListReads_;
}

}  // namespace lumenvale
