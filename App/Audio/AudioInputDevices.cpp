/*
 * Turns the sound server's sources into a list of microphones to choose from. Each query opens a
 * connection of its own through readServer, copies what it needs and closes it again, so no state
 * is kept between calls. Devices are numbered by a hash of their server name, which lets
 * inputSource find a chosen device again in a later listing.
 */
#include "App/Audio/AudioInputDevices.hpp"

#include <algorithm>

#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

namespace lumenvale::AudioInputDevices {
namespace {

// Listing runs on the caller's thread, so a server that does not answer must not hold it long.
constexpr double listingTimeoutSeconds = 2.0;

// The default input among already listed sources.
std::optional<std::uint32_t> defaultInput(const AudioServerInfo& info, const std::vector<AudioSourceInfo>& sources) {
    auto found = std::find_if(sources.begin(), sources.end(),
                              [&](const AudioSourceInfo& s) { return s.name == info.defaultSourceName; });
    // The empty name is ruled out so that a server without a default cannot match a source that
    // has no name. The end check has to come before found is dereferenced.
    if (info.defaultSourceName.empty() || found == sources.end() || found->isMonitor) return std::nullopt;
    return deviceID(found->name);
}

// Connects, reads the defaults and the sources, and disconnects. False when the server cannot say.
bool readServer(const AudioCaptureBackendFactory& makeBackend, AudioServerInfo& info,
                std::vector<AudioSourceInfo>& sources) {
    auto backend = makeBackend();
    if (!backend || backend->connect() != 0) return false;
    // A server without a default still lists its devices.
    if (backend->serverInfo(info) != 0) info = {};
    // The result is held back so that the connection is closed whether or not the listing worked.
    const bool listed = backend->sources(sources) == 0;
    backend->disconnect();
    return listed;
}

}  // namespace

// Each byte is mixed in by XOR and then a multiplication that wraps modulo 2^32: "a" gives
// 0xE40C292C, and an empty name the start value 2166136261. Reading bytes as unsigned matters,
// because a negative char would be sign-extended and change the upper bits, giving non-ASCII names
// other numbers.
std::uint32_t deviceID(std::string_view sourceName) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : sourceName) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

// Hashes each name anew instead of relying on a stored number. Should two names share a hash, the
// first in the list wins.
std::optional<AudioSourceInfo> inputSource(const std::vector<AudioSourceInfo>& sources, std::uint32_t id) {
    for (const auto& source : sources)
        if (!source.isMonitor && deviceID(source.name) == id) return source;
    return std::nullopt;
}

std::vector<Device> inputDevices(const AudioCaptureBackendFactory& makeBackend) {
    AudioServerInfo info;
    std::vector<AudioSourceInfo> sources;
    if (!readServer(makeBackend, info, sources)) return {};
    const auto defaultID = defaultInput(info, sources);
    std::vector<Device> devices;
    for (const auto& source : sources) {
        // These are dropped before the duplicate check, so a monitor cannot take the place of a
        // real input with the same description.
        if (source.isMonitor || source.format.channelCount <= 0 || source.description.empty()) continue;
        // Of several devices with one name only the first is offered.
        if (std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.name == source.description; }))
            continue;
        // The number comes from the server name, not from the description shown to the user.
        const auto id = deviceID(source.name);
        devices.push_back({id, source.description, defaultID && *defaultID == id});
    }
    return devices;
}

std::optional<std::uint32_t> defaultInputDeviceID(const AudioCaptureBackendFactory& makeBackend) {
    AudioServerInfo info;
    std::vector<AudioSourceInfo> sources;
    if (!readServer(makeBackend, info, sources)) return std::nullopt;
    return defaultInput(info, sources);
}

std::vector<Device> inputDevices() { return inputDevices(PulseAudioCaptureBackend::factory(listingTimeoutSeconds)); }

std::optional<std::uint32_t> defaultInputDeviceID() {
    return defaultInputDeviceID(PulseAudioCaptureBackend::factory(listingTimeoutSeconds));
}

}  // namespace lumenvale::AudioInputDevices

// Mixes in all the fields that equality compares. The doubling frees the lowest bit for the
// default flag, so two devices that differ only in that flag get an even and an odd hash.
std::size_t std::hash<lumenvale::AudioInputDevices::Device>::operator()(
    const lumenvale::AudioInputDevices::Device& device) const noexcept {
    std::size_t seed = std::hash<std::uint32_t>()(device.id);
    seed ^= std::hash<std::string>()(device.name) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed * 2 + (device.isDefaultInput ? 1 : 0);
}
