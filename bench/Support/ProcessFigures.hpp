#pragma once
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Platform/System/LinuxProcessStatistics.hpp"
#include "Platform/System/ProcFileParsing.hpp"

// What the benches read of their own process: its CPU clocks (the whole process, the calling thread, each thread
// name) and its resident size.
namespace lumenvale::bench {

inline double processCPUSeconds() { return LinuxProcessStatistics::shared().processCPUSeconds(); }

// With the children this process has waited for (the translator's, say).
inline double processAndChildrenCPUSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

inline double callingThreadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// User plus system seconds of the live threads, summed by name (the kernel keeps a name's first 15 bytes). Threads
// that have ended are missing: compare with the process's figure to see them.
inline std::map<std::string, double> cpuSecondsByThreadName() {
    std::map<std::string, double> seconds;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        std::ifstream statFile(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        if (const auto thread = ProcFileParsing::threadStat(stat, 0, ticks)) {
            seconds[name] += thread->userSeconds + thread->systemSeconds;
        }
    }
    return seconds;
}

// The seconds of the threads named `name` (cut to the kernel's 15 bytes).
inline double namedThreadsCPUSeconds(const std::string& name) {
    const auto all = cpuSecondsByThreadName();
    const auto found = all.find(name.substr(0, 15));
    return found == all.end() ? 0.0 : found->second;
}

// The resident size in MiB; 0 when it cannot be read.
inline double residentMiB() {
    const auto memory = LinuxProcessStatistics::shared().memory();
    return memory ? static_cast<double>(memory->residentBytes) / (1024.0 * 1024.0) : 0.0;
}

}  // namespace lumenvale::bench
