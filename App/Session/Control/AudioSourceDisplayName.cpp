/*
 * Picks a label by elimination: system audio first, then a source without a device identifier,
 * then the listed devices, so the identifier is dereferenced only once it is known to exist.
 */
#include "App/Session/Control/AudioSourceDisplayName.hpp"

#include <algorithm>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale::AudioSourceDisplayName {

std::string name(const AudioSource& source, const std::vector<AudioInputDevices::Device>& inputDevices) {
    if (source.isSystemAudio()) return localized("系统声音");
    const auto deviceID = source.deviceID();
    if (!deviceID) return localized("系统默认麦克风");
    const auto device = std::ranges::find(inputDevices, *deviceID, &AudioInputDevices::Device::id);
    if (device != inputDevices.end()) return device->name;
    return localized("麦克风");
}

}  // namespace lumenvale::AudioSourceDisplayName
