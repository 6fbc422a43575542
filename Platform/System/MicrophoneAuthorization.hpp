#pragma once

#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/System/AuthorizationStatus.hpp"

namespace lumenvale {

// The platform's authorisation to record from a microphone.
class MicrophoneAuthorization {
public:
    virtual ~MicrophoneAuthorization() = default;

    // Answers at once from what is already known; never touches a device.
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for access. `notDetermined` means the question could not be settled (no sound server, no input), which
    // is not a refusal. The awaiting task resumes on its own executor.
    virtual Task<AuthorizationStatus> requestAccess() = 0;
};

}  // namespace lumenvale
