#pragma once
#include <optional>
#include <string>

#include "App/Audio/AudioSource.hpp"
#include "App/Preferences/PermissionsManager.hpp"

namespace lumenvale {

// What to tell the user when a session hears nothing at its start. No state of its own; main executor.
namespace SystemAudioSilentStartPolicy {

// Records system-audio capture as denied unless it is known to be granted (whatever the source), then gives the
// silent-start text for a system-audio source and nothing for a microphone.
std::optional<std::string> warningMessageIfNeeded(PermissionsManager& permissions, const AudioSource& source);

}  // namespace SystemAudioSilentStartPolicy

}  // namespace lumenvale
