/*
 * Gathers this process's figures from the kernel each time they are asked for and keeps no samples
 * between calls. Memory and thread texts are read whole under a size limit and handed to
 * ProcFileParsing, while CPU time comes straight from getrusage. For threads, the identifiers are
 * listed first and each stat file is read afterwards, so a thread may vanish in between. The one
 * cached figure is the clock tick rate.
 */
#include "Platform/System/LinuxProcessStatistics.hpp"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Platform/System/ProcFileParsing.hpp"

namespace lumenvale {
namespace {

// A status file is a few kilobytes and a stat line a few hundred bytes; the limit only guards against the absurd.
constexpr std::uint64_t linuxProcessStatisticsMaxFileBytes = 256 * 1024;

// Asked of the system once, on first use; 100 stands in when sysconf gives no positive answer, so
// the result is always a valid divisor.
double linuxProcessStatisticsTicksPerSecond() {
    static const double ticks = [] {
        const long value = sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<double>(value) : 100.0;
    }();
    return ticks;
}

}  // namespace

LinuxProcessStatistics& LinuxProcessStatistics::shared() {
    static LinuxProcessStatistics statistics;
    return statistics;
}

std::optional<ProcessStatistics::Memory> LinuxProcessStatistics::memory() const {
    const auto status = readWholeFile("/proc/self/status", linuxProcessStatisticsMaxFileBytes);
    if (!status) return std::nullopt;
    return ProcFileParsing::statusMemory(*status);
}

double LinuxProcessStatistics::processCPUSeconds() const {
    rusage usage;
    // Zeroed first because the result of getrusage is not checked: after a failure the sum is then
    // 0.
    std::memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1'000'000.0;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<ProcessStatistics::Thread> LinuxProcessStatistics::threads() const {
    std::vector<std::uint64_t> identifiers;
    {
        // The handle closes the directory at the end of this block, before any stat file is
        // opened.
        const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("/proc/self/task"), closedir);
        if (!folder) return {};
        while (const dirent* entry = readdir(folder.get())) {
            const std::string_view name = entry->d_name;
            std::uint64_t identifier = 0;
            const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), identifier);
            // The whole name must be a number, which drops "." and "..".
            if (error == std::errc() && rest == name.data() + name.size()) identifiers.push_back(identifier);
        }
    }
    // readdir promises no order, and callers are promised ascending identifiers.
    std::sort(identifiers.begin(), identifiers.end());
    std::vector<Thread> result;
    result.reserve(identifiers.size());
    const double ticks = linuxProcessStatisticsTicksPerSecond();
    for (const auto identifier : identifiers) {
        const auto stat =
            readWholeFile("/proc/self/task/" + std::to_string(identifier) + "/stat", linuxProcessStatisticsMaxFileBytes);
        // A thread that ended since the listing has no file any more; it is skipped and the others
        // are still reported.
        if (!stat) continue;
        if (auto thread = ProcFileParsing::threadStat(*stat, identifier, ticks)) result.push_back(*thread);
    }
    return result;
}

std::uint64_t LinuxProcessStatistics::currentThreadID() const { return static_cast<std::uint64_t>(gettid()); }

ProcessStatistics::Host LinuxProcessStatistics::host() const {
    return Host{.thermalState = DiagnosticsRunContext::thermalState(),
                .activeProcessorCount = DiagnosticsRunContext::activeProcessorCount(),
                .lowPowerMode = DiagnosticsRunContext::lowPowerMode()};
}

}  // namespace lumenvale
