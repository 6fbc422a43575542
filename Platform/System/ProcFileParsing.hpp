#pragma once
#include <optional>
#include <string_view>

#include "Platform/System/ProcessStatistics.hpp"

namespace lumenvale {

// Reads the texts of the kernel's per-process files. Pure functions over the file's text.
namespace ProcFileParsing {

// From a /proc/<pid>/status text: resident = VmRSS, virtual = VmSize, footprint = RssAnon + RssShmem + VmSwap (a
// missing one of those three counts 0). Absent without a readable VmRSS.
std::optional<ProcessStatistics::Memory> statusMemory(std::string_view status);

// From a /proc/<pid>/task/<tid>/stat text: the state letter and the user and system clock ticks, read after the
// last ")" because a thread's name may hold spaces and parentheses. Absent when the text is cut short.
std::optional<ProcessStatistics::Thread> threadStat(std::string_view stat, std::uint64_t threadID,
                                                     double ticksPerSecond);

// The run-state code of a state letter: R 1, T or t 2, S or I 3, D 4, Z or X 5, anything else 0.
std::int32_t runStateCode(char state);

}  // namespace ProcFileParsing

}  // namespace lumenvale
