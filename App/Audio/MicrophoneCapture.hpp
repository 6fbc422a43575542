#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// Records one input device (or the default input) and hands every buffer, and the level of every 8th, to its
// owner. Buffers are 2048 frames at the device's own rate and channels, or float mono at a requested rate (the
// sound server converts). The server's thread only copies audio out; `onBuffer` and `onLevel` run on the
// capture's own queue "Lumenvale.MicrophoneCapture.tapQueue", one buffer at a time, in order.
class MicrophoneCapture {
public:
    static constexpr std::size_t tapFrames = 2048;
    static constexpr int levelInterval = 8;

    explicit MicrophoneCapture(std::optional<std::uint32_t> deviceID);
    MicrophoneCapture(std::optional<std::uint32_t> deviceID, AudioCaptureBackendFactory makeBackend);
    ~MicrophoneCapture();
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

    // Set before start().
    std::function<void(const AudioPCMBuffer&)> onBuffer;
    std::function<void(double)> onLevel;
    // The server ended the running capture (it went away, or failed the stream): once, on the tap queue after every
    // buffer captured before, with the user-facing text.
    std::function<void(const std::string&)> onInterrupted;
    // Seconds of audio the capture could not keep (it fell too far behind), on the tap queue before the buffer of
    // zeros that stands in for them.
    std::function<void(double)> onLostAudio;

    // Selects the device, checks its format, sets up the optional conversion, opens the stream and starts it. The
    // server round trips run on a worker. Fails with a MicrophoneCaptureError.
    Task<void> start(std::optional<int> sampleRate);
    // Stops the stream and waits until every buffer already captured was handed on. Never fails.
    Task<void> stop();

    std::optional<std::uint32_t> deviceID() const { return deviceID_; }

    // min(6 × RMS of the first channel, 1); nothing for a buffer without channels or frames.
    static std::optional<double> rms(const AudioPCMBuffer& buffer);

private:
    void startBlocking(std::optional<int> sampleRate);
    void stopBlocking();
    void process(const AudioPCMBuffer& buffer);

    const std::optional<std::uint32_t> deviceID_;
    const AudioCaptureBackendFactory makeBackend_;
    std::unique_ptr<AudioCaptureBackend> backend_;
    long long levelTick_ = 0;  // on the tap queue only
    SerialQueue tapQueue_{"Lumenvale.MicrophoneCapture.tapQueue"};
};

}  // namespace lumenvale
