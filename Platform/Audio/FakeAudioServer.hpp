#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// A sound server driven by the test: scripted devices, a failure for any step, a log of every step called, and
// buffers delivered by hand. Every backend made by factory() talks to this one server.
class FakeAudioServer : public std::enable_shared_from_this<FakeAudioServer> {
public:
    enum class Step {
        connect,
        serverInfo,
        sources,
        sourceInfo,
        sinkInfo,
        createStream,
        connectStream,
        startStream,
        stopStream,
        disconnectStream,
        releaseStream,
        disconnect,
    };
    static std::string_view toString(Step step);

    struct StreamRequest {
        std::string streamName;
        AudioFormat format;
        std::size_t framesPerBuffer = 0;
        std::string sourceName;
    };

    static std::shared_ptr<FakeAudioServer> make();
    AudioCaptureBackendFactory factory();

    void setServerInfo(AudioServerInfo info);
    void setSources(std::vector<AudioSourceInfo> sources);
    void setSinks(std::vector<AudioSinkInfo> sinks);
    // Every later call of `step` answers `status`; 0 lets it succeed again. Undo steps only record the call.
    void failStep(Step step, int status);

    // Step names in call order, across all backends.
    std::vector<std::string> calls() const;
    void clearCalls();
    std::optional<StreamRequest> lastStream() const;
    int openConnections() const;
    int openStreams() const;

    // Hands a buffer to the started stream's handler on the caller's thread; false when no stream is started.
    bool deliver(AudioPCMBuffer buffer);
    // The server dropped `droppedFrames` of the started stream while its client did not read (a stopped process), as
    // the stream finds out against the clock: its overrun handler hears how much, then zeros of that length come
    // before what is delivered next, on the caller's thread. False when no stream is started.
    bool overflow(std::size_t droppedFrames);
    // Ends the started stream as a dying server does: its lost handler hears `status` on the caller's thread and
    // nothing more is delivered. False when no stream is started.
    bool loseStream(int status);

private:
    class Backend;
    FakeAudioServer() = default;
    int record(Step step);
    AudioFormat lastStreamFormat() const;

    mutable std::mutex mutex_;
    AudioServerInfo serverInfo_;
    std::vector<AudioSourceInfo> sources_;
    std::vector<AudioSinkInfo> sinks_;
    std::map<Step, int> failures_;
    std::vector<std::string> calls_;
    std::optional<StreamRequest> lastStream_;
    int openConnections_ = 0;
    int openStreams_ = 0;

    // Held while a handler runs, so a stream's disconnection waits for a delivery in progress.
    std::mutex deliveryMutex_;
    AudioCaptureBackend::BufferHandler startedHandler_;
    AudioCaptureBackend::StreamLostHandler startedLostHandler_;
    AudioCaptureBackend::OverrunHandler startedOverrunHandler_;
    AudioFormat startedFormat_;
    const void* startedBackend_ = nullptr;
};

}  // namespace lumenvale
