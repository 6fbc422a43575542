#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioOutput.hpp"
#include "Platform/Audio/PulseAudioConnection.hpp"

namespace lumenvale {

// A playback stream on the PulseAudio server's default output. The server asks for audio on the connection's
// loop thread, where the render callback runs; the stream asks the output for a latency of about 60 ms, so a
// pause or a seek is heard at once. Frames are written at their own number in the stream, so numbering and what
// is heard cannot drift apart.
class PulseAudioOutput final : public AudioOutput {
public:
    // Every wait for the server ends after `timeoutSeconds`.
    explicit PulseAudioOutput(double timeoutSeconds = 5.0);
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    static AudioOutputFactory factory();

    int open(const AudioFormat& format, RenderCallback render) override;
    int start() override;
    void pause() override;
    void close() override;
    bool isOpen() const override { return stream_ != nullptr; }
    std::int64_t framesPlayed() const override { return played_.load(std::memory_order_acquire); }

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    void updatePlayed();
    int cork(bool corked);

    PulseAudioConnection connection_;
    pa_stream* stream_ = nullptr;
    AudioFormat format_;
    std::size_t frameBytes_ = 0;
    RenderCallback render_;

    // Touched with the loop locked (its own thread, or a caller holding the lock).
    bool pulling_ = false;
    std::int64_t written_ = 0;  // number of the next frame to write
    std::vector<float> block_;
    std::atomic<std::int64_t> played_{0};
};

}  // namespace lumenvale
