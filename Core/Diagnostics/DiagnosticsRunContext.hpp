#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumenvale {

// Snapshots that tell a later reader which build and which machine produced a log or a run. Each call reads the
// system afresh and keeps nothing; safe on any thread.
namespace DiagnosticsRunContext {

// The running application: "name", "bundleIdentifier", "version", "build", "buildConfiguration", "distribution",
// four fixed feature labels, "internalToolsEnabled", "bundlePath" and "executablePath".
nlohmann::json appSnapshot();

// The computer: "osVersion", "processorCount", "activeProcessorCount", "physicalMemoryBytes", "physicalMemoryGB",
// "thermalState", "lowPowerMode", and "machineModel", "hardwareMachine", "cpuBrand" only when they can be read.
nlohmann::json hostSnapshot();

// The host snapshot's live figures, also sampled on their own while the process is watched: the processors online,
// the thermal state text ("nominal", "fair", "serious", "critical") and whether the firmware runs a low-power profile.
std::int64_t activeProcessorCount();
std::string thermalState();
bool lowPowerMode();

// The operating system's version text: the os-release name with the kernel release, for example
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)".
std::string osVersionText();

// One value the kernel or firmware exposes as a small text file: the bytes up to the first zero byte, trimmed
// of white space at both ends. Absent when the file cannot be read or holds fewer than 2 bytes.
std::optional<std::string> systemValue(const std::filesystem::path& file);

// The first "model name" of a /proc/cpuinfo text, trimmed; absent when there is none.
std::optional<std::string> cpuBrand(std::string_view cpuinfo);

}  // namespace DiagnosticsRunContext

}  // namespace lumenvale
