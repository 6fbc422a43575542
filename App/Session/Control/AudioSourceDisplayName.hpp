#pragma once
#include <string>
#include <vector>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/AudioSource.hpp"

namespace lumenvale {

// How an audio source is named in the toolbar and in diagnostics. No state; callable on any thread.
namespace AudioSourceDisplayName {

// System audio and the default microphone have fixed localised names; a chosen microphone is named after the first
// listed device with its identifier, as the device calls itself, or "麦克风" when it is not listed.
std::string name(const AudioSource& source, const std::vector<AudioInputDevices::Device>& inputDevices);

}  // namespace AudioSourceDisplayName

}  // namespace lumenvale
