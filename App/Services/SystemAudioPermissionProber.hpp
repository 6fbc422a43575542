#pragma once

#include "App/Services/SystemAudioPermissionProbing.hpp"
#include "Core/Runtime/TimerService.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// Probes system-audio capture with the same six steps as SystemAudioCapture, under its own names, and takes
// everything down again before it answers. On Linux the monitor delivers silence as well as sound; any bytes count.
class SystemAudioPermissionProber final : public SystemAudioPermissionProbing {
public:
    // `timers` drives the wait (the main thread's in production).
    explicit SystemAudioPermissionProber(TimerService& timers);
    SystemAudioPermissionProber(TimerService& timers, AudioCaptureBackendFactory makeBackend);

    // A cancelled wait ends early and the probe answers with what arrived so far.
    Task<PermissionStatus> run(double timeout) override;

private:
    TimerService& timers_;
    const AudioCaptureBackendFactory makeBackend_;
};

}  // namespace lumenvale
