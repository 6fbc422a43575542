#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Audio/AudioCaptureBackend.hpp"
#include "Platform/Audio/AudioSourceInfo.hpp"

namespace lumenvale {

// The input devices a user can choose from: the sound server's sources that record something other than an
// output (monitors are left out), in the server's order.
namespace AudioInputDevices {

struct Device {
    std::uint32_t id = 0;         // stable device number (see deviceID)
    std::string name;             // the description the server reports
    bool isDefaultInput = false;  // was the default input when the list was made

    friend bool operator==(const Device&, const Device&) = default;
};

// The device number of a source: a 32-bit FNV-1a hash of its server name, which, unlike the server's own index,
// stays the same across restarts. Never 0.
std::uint32_t deviceID(std::string_view sourceName);

// The non-monitor source with that device number.
std::optional<AudioSourceInfo> inputSource(const std::vector<AudioSourceInfo>& sources, std::uint32_t deviceID);

// Both ask the server over a fresh connection; a server that cannot be reached gives nothing. The default input is
// nothing when the server's default source is a monitor or unknown.
std::vector<Device> inputDevices();
std::optional<std::uint32_t> defaultInputDeviceID();
std::vector<Device> inputDevices(const AudioCaptureBackendFactory& makeBackend);
std::optional<std::uint32_t> defaultInputDeviceID(const AudioCaptureBackendFactory& makeBackend);

}  // namespace AudioInputDevices

}  // namespace lumenvale

template <>
struct std::hash<lumenvale::AudioInputDevices::Device> {
    std::size_t operator()(const lumenvale::AudioInputDevices::Device& device) const noexcept;
};
