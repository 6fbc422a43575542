#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Audio/AudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioConnection.hpp"

namespace lumenvale {

// The capture steps over the PulseAudio client API (PipeWire's pulse server speaks it too). Each backend has a
// connection of its own, which may start a server when none runs; the buffer handler runs on the connection's loop
// thread.
class PulseAudioCaptureBackend final : public AudioCaptureBackend {
public:
    // Every wait for the server ends with PA_ERR_TIMEOUT after `timeoutSeconds`.
    explicit PulseAudioCaptureBackend(double timeoutSeconds = 5.0);
    ~PulseAudioCaptureBackend() override;
    PulseAudioCaptureBackend(const PulseAudioCaptureBackend&) = delete;
    PulseAudioCaptureBackend& operator=(const PulseAudioCaptureBackend&) = delete;

    static AudioCaptureBackendFactory factory(double timeoutSeconds = 5.0);

    bool supportsFormat(const AudioFormat& format) const override;
    std::string errorText(int status) const override;
    int connect() override;
    int serverInfo(AudioServerInfo& info) override;
    int sources(std::vector<AudioSourceInfo>& list) override;
    int sourceInfo(const std::string& name, AudioSourceInfo& info) override;
    int sinkInfo(const std::string& name, AudioSinkInfo& info) override;
    int createStream(const std::string& streamName, const AudioFormat& format, std::size_t framesPerBuffer) override;
    int connectStream(const std::string& sourceName, BufferHandler onBuffer) override;
    void setStreamLostHandler(StreamLostHandler onLost) override;
    int startStream() override;
    void stopStream() override;
    void disconnectStream() override;
    void releaseStream() override;
    void disconnect() override;

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    // `zeros`: every sample is 0, nothing to copy.
    void append(const float* samples, std::size_t frames, bool zeros);
    // On the loop's thread: asks for long pieces once the audio has been silent a while, short ones again at the
    // first sound.
    void followSilence(std::size_t frames, bool silent);
    void requestFragments(std::size_t frames);
    // With the loop locked: stops the stream's callbacks and disconnects it.
    void detachStream();

    PulseAudioConnection connection_;
    pa_stream* stream_ = nullptr;
    bool streamConnected_ = false;

    // Touched on the loop's thread while a stream runs, otherwise under the loop's lock.
    AudioFormat format_;
    std::size_t framesPerBuffer_ = 0;
    BufferHandler onBuffer_;
    bool delivering_ = false;  // started and not stopped since
    StreamLostHandler onLost_;
    AudioPCMBuffer pending_;
    std::size_t pendingFrames_ = 0;
    std::size_t soundFragmentFrames_ = 0;
    std::size_t silentFrames_ = 0;  // in a row, up to now
    bool longFragments_ = false;
};

}  // namespace lumenvale
