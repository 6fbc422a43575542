#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioConnection.hpp"

namespace lumenvale {

class PulseAudioCaptureBackendTestAccess;

// The capture steps over the PulseAudio client API (PipeWire's pulse server speaks it too). Each backend has a
// connection of its own, which may start a server when none runs. The connection's loop thread only copies what the
// server sends; the handlers run on a delivery thread of the backend's, so a consumer that falls behind (a starved
// machine, a blocked writer) never leaves the server's buffer of a few seconds to overflow and drop audio unheard.
class PulseAudioCaptureBackend final : public AudioCaptureBackend {
public:
    struct Options {
        // Every wait for the server ends with PA_ERR_TIMEOUT after this long.
        double timeoutSeconds = 5.0;
        // Audio read but not yet handed over is held up to this long; beyond it, what comes is dropped and reported
        // as an overrun, and zeros of its length are handed over once the consumer has room again.
        double maxHeldSeconds = 120;
    };

    explicit PulseAudioCaptureBackend(double timeoutSeconds = 5.0);
    explicit PulseAudioCaptureBackend(Options options);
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
    void setOverrunHandler(OverrunHandler onOverrun) override;
    int startStream() override;
    void stopStream() override;
    void disconnectStream() override;
    void releaseStream() override;
    void disconnect() override;

private:
    friend class PulseAudioCaptureBackendTestAccess;

    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onOverflow(pa_stream* stream, void* self);
    // On the loop's thread, at a read: notices that reads stopped for a while (the process stopped, a swap storm),
    // hands on what came before, and holds what comes after until the server's backlog is in.
    void watchForStall(double now);
    // On the loop's thread, once the backlog after a stall is in: what the time since asked for and did not come
    // was dropped by the server; it is reported, and zeros of its length go before what came after the stall.
    void settleStall(double now);
    // The part-filled buffer as a shorter one, so that what follows it can be kept apart.
    void flushPending();
    // A stopped or detached stream starts counting afresh.
    void forgetReads();
    static void onStreamState(pa_stream* stream, void* self);
    // `zeros`: every sample is 0, nothing to copy (`samples` may then be null).
    void append(const float* samples, std::size_t frames, bool zeros);
    // On the loop's thread: asks for long pieces once the audio has been silent a while, short ones again at the
    // first sound.
    void followSilence(std::size_t frames, bool silent);
    void requestFragments(std::size_t frames);
    // On the loop's thread: keeps a whole buffer for the delivery thread, or counts it lost when too much is held.
    void keep(AudioPCMBuffer buffer);
    // On the loop's thread: posts what this read made to the delivery thread.
    void postKept();
    // Not on the delivery thread: waits until no handler runs and nothing posted before is left to run.
    void settleDelivery();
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

    // A piece for the delivery thread: a buffer, or (with `lostFrames`) a report of audio lost, with the zeros that
    // stand in for it when `fill` (a hole the server left is already zeros in the buffers around it).
    struct Kept {
        AudioPCMBuffer buffer;
        std::size_t lostFrames = 0;
        bool fill = true;
    };
    const double maxHeldSeconds_;
    OverrunHandler onOverrun_;
    std::vector<Kept> kept_;       // made by the read in progress
    std::size_t keptFrames_ = 0;   // in kept_
    std::size_t droppedFrames_ = 0;  // dropped since the last piece kept
    std::atomic<std::size_t> heldFrames_ = 0;  // posted, not yet handed over

    // The clock the reads are counted against (monotonic seconds): a source sends its rate's worth each second, so
    // what has not come once a stall's backlog is in was dropped while nobody read.
    std::optional<double> lastReadAt_;
    std::optional<double> stallFrom_;  // the last read before the stall
    double stallSeenAt_ = 0;           // the first read after it
    std::size_t framesSinceStall_ = 0;
    bool overflowNoticed_ = false;
    // A stop drops what it has not handed over yet; a disconnection also what the server's end of the stream said.
    std::atomic<std::uint64_t> bufferGeneration_ = 0;
    std::atomic<std::uint64_t> streamGeneration_ = 0;
    SerialQueue delivery_{"Lumenvale.Input"};
};

}  // namespace lumenvale
