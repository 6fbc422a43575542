/*
 * Extracts figures from the text of /proc status and stat files without opening anything itself.
 * Status texts are searched line by line for a key, and stat texts are cut into fields counted
 * from the end of the thread's name. A missing or malformed required figure makes the whole result
 * absent, whereas the lesser memory figures fall back to 0.
 */
#include "Platform/System/ProcFileParsing.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

namespace lumenvale::ProcFileParsing {
namespace {

// The number of kibibytes on the status line "<key>:   <n> kB"; absent when there is no such line.
std::optional<std::uint64_t> procStatusKibibytes(std::string_view status, std::string_view key) {
    std::size_t at = 0;
    while (at < status.size()) {
        std::size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        at = end + 1;
        // The colon must follow the key directly, so a key that is merely the beginning of a
        // longer one does not match.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // Parsing stops at the blank before "kB", so text left over is expected; no digits or a
        // number too large gives nothing.
        if (error != std::errc() || rest == line.data()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Splits at blanks and newlines; a run of them yields no empty field. The views point into `text`
// and must not outlive it.
std::vector<std::string_view> procStatFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\n') ++at;
        if (at > start) fields.push_back(text.substr(start, at - start));
    }
    return fields;
}

}  // namespace

std::optional<ProcessStatistics::Memory> statusMemory(std::string_view status) {
    const auto resident = procStatusKibibytes(status, "VmRSS");
    // The resident size is the one required figure; without it no partial result is given.
    if (!resident) return std::nullopt;
    const auto kibibytes = [&status](std::string_view key) { return procStatusKibibytes(status, key).value_or(0); };
    ProcessStatistics::Memory memory;
    memory.residentBytes = *resident * 1024;
    memory.virtualBytes = kibibytes("VmSize") * 1024;
    // With RssAnon 1000, RssShmem 20 and VmSwap 4, the sum is 1024 kB, or 1048576 bytes.
    memory.footprintBytes = (kibibytes("RssAnon") + kibibytes("RssShmem") + kibibytes("VmSwap")) * 1024;
    return memory;
}

std::optional<ProcessStatistics::Thread> threadStat(std::string_view stat, std::uint64_t threadID,
                                                     double ticksPerSecond) {
    // For "7 (a) b) S 1", the last parenthesis is the one after b, so the fields start at S.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || ticksPerSecond <= 0) return std::nullopt;
    // After the name: state, ppid, pgrp, session, tty_nr, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime.
    const auto fields = procStatFields(stat.substr(close + 1));
    // Thirteen fields reach just as far as stime at index 12; a state longer than one letter means
    // the text is not in the expected form.
    if (fields.size() < 13 || fields[0].size() != 1) return std::nullopt;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    const auto parse = [](std::string_view field, std::uint64_t& value) {
        const auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc() && rest == field.data() + field.size();
    };
    if (!parse(fields[11], userTicks) || !parse(fields[12], systemTicks)) return std::nullopt;
    ProcessStatistics::Thread thread;
    thread.threadID = threadID;
    thread.runState = runStateCode(fields[0][0]);
    // Ticks become seconds: 250 ticks at 100 per second are 2.5.
    thread.userSeconds = static_cast<double>(userTicks) / ticksPerSecond;
    thread.systemSeconds = static_cast<double>(systemTicks) / ticksPerSecond;
    return thread;
}

std::int32_t runStateCode(char state) {
    switch (state) {
    case 'R': return 1;
    case 'T':
    case 't': return 2;
    case 'S':
    case 'I': return 3;
    case 'D': return 4;
    case 'Z':
    case 'X': return 5;
    default: return 0;
    }
}

}  // namespace lumenvale::ProcFileParsing
