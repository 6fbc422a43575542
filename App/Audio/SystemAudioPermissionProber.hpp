#pragma once

#include "App/Preferences/SystemAudioPermissionProbing.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// Probes system-audio capture with the same six steps as SystemAudioCapture, under its own names, and takes
// everything down again before it answers. On Linux the monitor delivers silence as well as sound; any bytes count.
// A suspended sink delivers nothing at all for its first seconds, so no buffer within the wait leaves the answer
// unknown; only buffers without bytes mean denied.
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
