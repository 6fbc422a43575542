#pragma once
#include <optional>
#include <string>

#include "App/Audio/AudioSource.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Session/Control/RecognitionPermissionError.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Asks for what a session needs before it starts: microphone access for a microphone source first, then speech
// recognition for every source. System-audio capture is not asked for here; evidence and the silent-start policy
// judge it. No state of its own.
namespace RecognitionPermissionGate {

// Await from a task on the main executor. Nothing when the session may start; else the refusal, which is also
// recorded in `permissions`. The recognition option is accepted for callers' sake and not used.
Task<std::optional<RecognitionPermissionError>> requestRequiredPermissions(PermissionsManager& permissions,
                                                                          AudioSource source,
                                                                          std::string recognitionOptionID);

}  // namespace RecognitionPermissionGate

}  // namespace lumenvale
