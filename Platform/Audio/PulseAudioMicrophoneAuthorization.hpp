#pragma once
#include <atomic>
#include <memory>

#include "Platform/Audio/AudioCaptureBackend.hpp"
#include "Platform/System/MicrophoneAuthorization.hpp"

namespace lumenvale {

// Microphone access as the sound server grants it: access is given when the server accepts a short record stream
// from an input (a source that is not the monitor of an output), and refused only when the server refuses the
// client. A server that cannot be reached, or one without an input, settles nothing.
class PulseAudioMicrophoneAuthorization final : public MicrophoneAuthorization {
public:
    PulseAudioMicrophoneAuthorization();
    explicit PulseAudioMicrophoneAuthorization(AudioCaptureBackendFactory makeBackend);

    // The last settled answer of a request in this process; `notDetermined` before one. Asking opens no stream,
    // so no desktop shows the microphone in use for a mere query.
    AuthorizationStatus authorizationStatus() const override;
    // Runs the check on a worker thread.
    Task<AuthorizationStatus> requestAccess() override;

    // The check itself; blocks while the server answers and leaves nothing open.
    static AuthorizationStatus check(AudioCaptureBackend& backend);

private:
    AudioCaptureBackendFactory makeBackend_;
    std::shared_ptr<std::atomic<AuthorizationStatus>> lastAnswer_;
};

}  // namespace lumenvale
