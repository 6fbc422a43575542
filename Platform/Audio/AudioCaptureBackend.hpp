#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Audio/AudioFormat.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Platform/Audio/AudioServerInfo.hpp"
#include "Platform/Audio/AudioSinkInfo.hpp"
#include "Platform/Audio/AudioSourceInfo.hpp"

namespace lumenvale {

// One conversation with the sound server, split into the steps a capture walks through, so that every step can
// fail on its own and be undone in order. Each step returns 0 or the server's error code. A backend is used by one
// capture at a time; its steps are called from one thread at a time and block until the server answers.
class AudioCaptureBackend {
public:
    // Receives captured audio on the backend's own thread. It must copy what it keeps and return quickly.
    using BufferHandler = std::function<void(AudioPCMBuffer&&)>;
    // Receives the server's error code when the server ends a connected stream on its own (it went away, or it
    // failed or removed the stream): at most once, on the backend's own thread, never after disconnectStream()
    // returned. It must not call the backend and must return quickly.
    using StreamLostHandler = std::function<void(int status)>;
    // Receives the length of audio the capture could not keep (its consumer fell too far behind), in frames, on the
    // backend's own thread, just before the buffer of zeros that stands in for it: the stream's length stays true.
    using OverrunHandler = std::function<void(std::size_t lostFrames)>;

    virtual ~AudioCaptureBackend() = default;

    // Whether the server can record 32-bit float samples in `format`.
    virtual bool supportsFormat(const AudioFormat& format) const = 0;
    // The reason for one of the server's error codes, in the words the person reads (Chinese).
    virtual std::string errorText(int status) const = 0;

    virtual int connect() = 0;
    virtual int serverInfo(AudioServerInfo& info) = 0;
    virtual int sources(std::vector<AudioSourceInfo>& list) = 0;  // in the server's order
    virtual int sourceInfo(const std::string& name, AudioSourceInfo& info) = 0;
    virtual int sinkInfo(const std::string& name, AudioSinkInfo& info) = 0;

    // A record stream of 32-bit float samples in `format`; the server converts from the source's own format.
    // Buffers of `framesPerBuffer` frames are handed over, but a digital silence that lasts may come in longer buffers
    // of zeros; 0 hands over whatever each read gives.
    virtual int createStream(const std::string& streamName, const AudioFormat& format, std::size_t framesPerBuffer) = 0;
    // Attaches the stream to a source, paused; `onBuffer` is called once the stream is started.
    virtual int connectStream(const std::string& sourceName, BufferHandler onBuffer) = 0;
    // Set before connectStream(); without one a lost stream only stops delivering.
    virtual void setStreamLostHandler(StreamLostHandler onLost) = 0;
    // Set before connectStream(); without one a loss is only filled with zeros.
    virtual void setOverrunHandler(OverrunHandler) {}
    virtual int startStream() = 0;

    // Undo steps, each safe to call when its step never happened. After disconnectStream() returns, the handler is
    // neither running nor called again.
    // Pauses the stream, which stays attached: after it returns the handler is not running, and it is called again
    // only after a later startStream(), with audio heard from then on (nothing of a part-filled buffer from before).
    virtual void stopStream() = 0;
    virtual void disconnectStream() = 0;
    virtual void releaseStream() = 0;
    virtual void disconnect() = 0;
};

// Makes a fresh backend for each capture start, device listing or probe.
using AudioCaptureBackendFactory = std::function<std::unique_ptr<AudioCaptureBackend>()>;

}  // namespace lumenvale
