#pragma once

#include "App/Preferences/PermissionStatus.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Finds out by trying whether system audio may be captured: `granted` when any audio arrives within `timeout`
// seconds, `denied` when none does, `unknown` when the probe cannot be built. Never fails.
class SystemAudioPermissionProbing {
public:
    virtual ~SystemAudioPermissionProbing() = default;
    virtual Task<PermissionStatus> run(double timeout) = 0;
};

}  // namespace lumenvale
