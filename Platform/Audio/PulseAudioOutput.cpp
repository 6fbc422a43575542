#include "Platform/Audio/PulseAudioOutput.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

namespace lumenvale {
namespace {

constexpr double blockSeconds = 0.01;
constexpr double queuedSeconds = 0.08;

}  // namespace

PulseAudioOutput::~PulseAudioOutput() { close(); }

AudioOutputFactory PulseAudioOutput::factory() {
    return []() -> std::unique_ptr<AudioOutput> { return std::make_unique<PulseAudioOutput>(); };
}

int PulseAudioOutput::open(const AudioFormat& format, RenderCallback render) {
    if (stream_) return PA_ERR_BADSTATE;
    if (!(format.sampleRate > 0) || format.sampleRate > PA_RATE_MAX ||
        format.sampleRate != std::floor(format.sampleRate) || format.channelCount <= 0 ||
        format.channelCount > static_cast<int>(PA_CHANNELS_MAX))
        return PA_ERR_INVALID;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format.sampleRate),
                              static_cast<std::uint8_t>(format.channelCount)};
    pa_channel_map map;
    if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) return PA_ERR_INVALID;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format.channelCount);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(std::lround(queuedSeconds * format.sampleRate) * frameBytes);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(std::lround(blockSeconds * format.sampleRate) * frameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    stream_ = pa_simple_new(nullptr, "Lumenvale", PA_STREAM_PLAYBACK, nullptr, "Recording playback", &spec, &map,
                            &attributes, &error);
    if (!stream_) return error != 0 ? error : PA_ERR_CONNECTIONREFUSED;
    format_ = format;
    render_ = std::move(render);
    written_ = 0;
    played_ = 0;
    pulling_ = pauseRequested_ = closing_ = false;
    writeError_ = 0;
    thread_ = std::thread([this] { run(); });
    return 0;
}

int PulseAudioOutput::start() {
    if (!stream_) return PA_ERR_BADSTATE;
    std::lock_guard lock(mutex_);
    if (writeError_ != 0) return writeError_;
    pulling_ = true;
    wake_.notify_all();
    return 0;
}

void PulseAudioOutput::pause() {
    if (!stream_) return;
    std::unique_lock lock(mutex_);
    if (!pulling_) return;
    pauseRequested_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !pulling_ || closing_; });
}

void PulseAudioOutput::close() {
    if (!stream_) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    pa_simple_free(stream_);
    stream_ = nullptr;
    render_ = nullptr;
}

void PulseAudioOutput::updatePlayed() {
    int error = 0;
    const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
    if (latency == static_cast<pa_usec_t>(-1)) return;
    const auto queued = static_cast<std::int64_t>(static_cast<double>(latency) * format_.sampleRate / 1e6);
    const std::int64_t heard = std::clamp<std::int64_t>(written_ - queued, 0, written_);
    // Latency estimates jitter; what was heard never goes back.
    if (heard > played_.load(std::memory_order_relaxed)) played_.store(heard, std::memory_order_release);
}

void PulseAudioOutput::run() {
    const auto blockFrames = static_cast<std::size_t>(std::lround(blockSeconds * format_.sampleRate));
    std::vector<float> block(std::max<std::size_t>(blockFrames, 1) * static_cast<std::size_t>(format_.channelCount));
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || pulling_ || pauseRequested_; });
        if (closing_) break;
        if (pauseRequested_) {
            // What is queued in the server was never heard: drop it, and number the next frame after the last
            // one heard.
            updatePlayed();
            int error = 0;
            pa_simple_flush(stream_, &error);
            written_ = played_.load(std::memory_order_relaxed);
            pulling_ = false;
            pauseRequested_ = false;
            wake_.notify_all();
            continue;
        }
        lock.unlock();
        std::fill(block.begin(), block.end(), 0.0f);
        render_(block, written_);
        int error = 0;
        const bool wrote = pa_simple_write(stream_, block.data(), block.size() * sizeof(float), &error) == 0;
        lock.lock();
        if (!wrote) {
            // The server went away: stop pulling; start() reports it from now on.
            writeError_ = error != 0 ? error : PA_ERR_CONNECTIONTERMINATED;
            pulling_ = false;
            pauseRequested_ = false;
            wake_.notify_all();
            continue;
        }
        written_ += static_cast<std::int64_t>(blockFrames);
        updatePlayed();
    }
    pulling_ = false;
    wake_.notify_all();
}

}  // namespace lumenvale
