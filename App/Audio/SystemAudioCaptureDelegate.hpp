#pragma once
#include <string>


#include "Core/Audio/AudioPCMBuffer.hpp"

namespace lumenvale {

class SystemAudioCapture;

// Receives what a system-audio capture hears. Buffers, levels and the failure arrive on the sound server's thread,
// one call at a time, so each must return quickly; the silent-start notice arrives on the main executor.
class SystemAudioCaptureDelegate {
public:
    virtual ~SystemAudioCaptureDelegate() = default;
    // One captured buffer, float mono at the output's rate.
    virtual void systemAudioCaptureDidOutput(SystemAudioCapture& capture, const AudioPCMBuffer& buffer) = 0;
    // The level of the 1st and of every 8th buffer, in 0 ... 1; a 0 after a 0 is not reported again.
    virtual void systemAudioCaptureDidUpdateLevel(SystemAudioCapture& capture, double level) = 0;
    // Nothing arrived within 10 seconds of the start.
    virtual void systemAudioCaptureDidStartSilent(SystemAudioCapture& capture) = 0;
    // The server ended the running capture (it went away, or failed the stream); after every buffer received before
    // it, with the user-facing text. Nothing more arrives until the next start.
    virtual void systemAudioCaptureDidFail(SystemAudioCapture& capture, const std::string& message) = 0;
    // Audio the capture could not keep (it fell too far behind); the buffer that follows holds zeros of its length.
    virtual void systemAudioCaptureDidLoseAudio(SystemAudioCapture&, double /*seconds*/) {}
};

}  // namespace lumenvale
