/*
 * Collects facts about the running program and its machine from /proc, /sys, os-release, sysconf
 * and uname, and packs them into two JSON snapshots. File reads are capped in size, and a fact
 * that cannot be read becomes an empty text, a zero, false or a missing key, not an error.
 * hostSnapshot() is built from the smaller functions, which can also be called alone. The
 * processor brand is the one value kept between calls.
 */
#include "Core/Diagnostics/DiagnosticsRunContext.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>

#include "Core/Text/UnicodeText.hpp"
#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale::DiagnosticsRunContext {
namespace {

// The kernel's and the system's text files; /proc/cpuinfo of a large machine is the largest of them.
constexpr std::uint64_t maxSystemFileBytes = 4 * 1024 * 1024;

// Returns a copy because callers pass pieces of a local line that is gone once they return.
std::string trimmedText(std::string_view text) { return std::string(UnicodeText::trimmed(text)); }

// The value of one key of an os-release file, quotes removed.
std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key) {
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        // The key must start the line and be followed directly by "=", so "VERSION" does not match
        // "VERSION_ID=12". The length check comes first, which keeps the index in range.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
        std::string value = trimmedText(std::string_view(line).substr(key.size() + 1));
        // Only a matching pair is removed, and the size test keeps a lone quote from counting as
        // both ends. Backslash escapes inside stay as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

std::string executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string processName() {
    // The kernel keeps at most 15 bytes of this name, so a long one arrives shortened. The
    // executable's file name serves only when this gives no value.
    if (auto name = systemValue("/proc/self/comm")) return *name;
    auto executable = executablePath();
    return executable.empty() ? std::string() : std::filesystem::path(executable).filename().string();
}

std::int64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell; 0 then stands for unknown.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Both factors are widened first so the product is computed in 64 bits: 2097152 pages of 4096
    // bytes give 8589934592.
    return static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(pageSize);
}

}  // namespace

std::optional<std::string> systemValue(const std::filesystem::path& file) {
    auto contents = readWholeFile(file, maxSystemFileBytes);
    // The size is checked before the cut and the trim, so a value that is present can still be
    // empty, for example from a file of two newlines.
    if (!contents || contents->size() < 2) return std::nullopt;
    const auto zero = contents->find('\0');
    if (zero != std::string::npos) contents->resize(zero);
    return trimmedText(*contents);
}

std::optional<std::string> cpuBrand(std::string_view cpuinfo) {
    std::istringstream lines{std::string(cpuinfo)};
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The kernel pads the key with a tab before the colon, hence the trim. Only the first
        // colon splits the line, so later ones stay in the value.
        if (trimmedText(std::string_view(line).substr(0, colon)) != "model name") continue;
        return trimmedText(std::string_view(line).substr(colon + 1));
    }
    return std::nullopt;
}

std::string osVersionText() {
    std::string name;
    if (auto release = readWholeFile("/etc/os-release", maxSystemFileBytes)) {
        name = osReleaseValue(*release, "PRETTY_NAME").value_or("");
    }
    utsname system{};
    std::string kernel;
    if (uname(&system) == 0) kernel = std::string(system.sysname) + " " + system.release;
    // Either part can stand alone; the text is empty when both are missing.
    if (name.empty()) return kernel;
    if (kernel.empty()) return name;
    return name + " (" + kernel + ")";
}

nlohmann::json appSnapshot() {
    // Read once so that "bundlePath" and "executablePath" come from the same answer.
    const std::string executable = executablePath();
    return {
        {"name", processName()},
        {"bundleIdentifier", BuildInfo::bundleIdentifier()},
        {"version", BuildInfo::version()},
        {"build", BuildInfo::build()},
        {"buildConfiguration", "release"},
        {"distribution", "apple-only"},
        {"liveCaptionRendering", "live"},
        {"speechAnalyzerLiveMaintenance", "enabled"},
        {"speechAnalyzerResults", "applied"},
        {"liveStorePublishing", "caption-frame"},
        {"internalToolsEnabled", false},
        // An installed program has no bundle; the folder holding the executable plays its part.
        {"bundlePath", executable.empty() ? std::string() : std::filesystem::path(executable).parent_path().string()},
        {"executablePath", executable},
    };
}

std::int64_t activeProcessorCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? online : 0;
}

// Linux publishes no system-wide thermal pressure level; the kernel throttles on its own.
std::string thermalState() { return "nominal"; }

bool lowPowerMode() {
    // An absent profile compares unequal to the text, so a machine without this file reports
    // false.
    return systemValue("/sys/firmware/acpi/platform_profile") == std::optional<std::string>("low-power");
}

nlohmann::json hostSnapshot() {
    const std::int64_t memory = physicalMemoryBytes();
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    nlohmann::json snapshot = {
        {"osVersion", osVersionText()},
        {"processorCount", configured > 0 ? configured : 0},
        {"activeProcessorCount", activeProcessorCount()},
        {"physicalMemoryBytes", memory},
        {"physicalMemoryGB", static_cast<double>(memory) * (1.0 / 1073741824.0)},
        {"thermalState", thermalState()},
        {"lowPowerMode", lowPowerMode()},
    };
    if (auto model = systemValue("/sys/devices/virtual/dmi/id/product_name")) snapshot["machineModel"] = *model;
    utsname system{};
    if (uname(&system) == 0 && system.machine[0] != '\0') snapshot["hardwareMachine"] = trimmedText(system.machine);
    // The processor does not change while the program runs; its list is long on a large machine, so read it once.
    static const std::optional<std::string> brand = [] {
        // Runs on the first call only, and C++ makes other threads wait for it. A failed read is
        // remembered too, leaving "cpuBrand" out until the process ends.
        const auto cpuinfo = readWholeFile("/proc/cpuinfo", maxSystemFileBytes);
        return cpuinfo ? cpuBrand(*cpuinfo) : std::nullopt;
    }();
    if (brand) snapshot["cpuBrand"] = *brand;
    return snapshot;
}

}  // namespace lumenvale::DiagnosticsRunContext
