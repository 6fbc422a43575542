#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioOutput.hpp"

struct pa_simple;

namespace lumenvale {

// A playback stream on the default output of the PulseAudio server (PipeWire's pulse server speaks it too). A
// thread of its own renders 10 ms blocks and writes them to the server, which keeps about 80 ms queued; the
// frames heard are the frames written less the stream's latency.
class PulseAudioOutput final : public AudioOutput {
public:
    PulseAudioOutput() = default;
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
    void run();
    void updatePlayed();

    pa_simple* stream_ = nullptr;
    AudioFormat format_;
    RenderCallback render_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool pulling_ = false;
    bool pauseRequested_ = false;
    bool closing_ = false;
    int writeError_ = 0;

    // Owned by the render thread while it pulls; read by pause() once the thread has stopped pulling.
    std::int64_t written_ = 0;
    std::atomic<std::int64_t> played_{0};
};

}  // namespace lumenvale
