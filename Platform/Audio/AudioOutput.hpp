#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "Core/Audio/AudioFormat.hpp"

namespace lumenvale {

// A playback stream to the sound server that pulls its audio. Output frames are numbered from 0 at open(); the
// render callback fills frames in number order and framesPlayed() tells how far the listener has heard.
// Control calls come from one thread (the player's); the callback runs on the output's own thread.
class AudioOutput {
public:
    // Fills `interleaved` (whole frames, 32-bit float in the stream's format) with the frames numbered from
    // `firstFrame` on. Must not call the output's control members.
    using RenderCallback = std::function<void(std::span<float> interleaved, std::int64_t firstFrame)>;

    virtual ~AudioOutput() = default;

    // Opens the stream, not yet pulling. 0 or the sound server's error code.
    virtual int open(const AudioFormat& format, RenderCallback render) = 0;
    // Starts or resumes pulling. 0 or an error code.
    virtual int start() = 0;
    // Stops pulling and drops what was rendered but not heard yet, so the next frame rendered follows the last one
    // heard. Returns once no render call is running any more.
    virtual void pause() = 0;
    // Stops everything; the output can be opened again.
    virtual void close() = 0;

    virtual bool isOpen() const = 0;
    // Frames heard since open(). Callable from any thread, the render callback included.
    virtual std::int64_t framesPlayed() const = 0;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

}  // namespace lumenvale
