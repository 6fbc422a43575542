/*
 * Plays frames from a render callback through one PulseAudio stream and reports how many were
 * heard. open() connects and creates the stream paused, start() fills its buffer and sets it
 * running, and from then on the server's write requests reach onWrite, which renders, writes and
 * updates the played count. pause() flushes and moves the write position back to the last frame
 * heard, so the next start() resumes there. The loop thread and callers share pulling_, written_
 * and block_ under the connection's lock, while played_ is atomic so that it can be read without
 * it.
 */
#include "Platform/Audio/PulseAudioOutput.hpp"

#include <algorithm>

#include "Platform/Audio/PulseAudioFloatSampleFormat.hpp"

namespace lumenvale {
namespace {

constexpr double targetLatencySeconds = 0.06;
constexpr double requestSeconds = 0.01;

}  // namespace

PulseAudioOutput::PulseAudioOutput(double timeoutSeconds)
    : connection_({.loopName = "Lumenvale.PulsePlay", .autospawn = false, .timeoutSeconds = timeoutSeconds}) {}

PulseAudioOutput::~PulseAudioOutput() { close(); }

AudioOutputFactory PulseAudioOutput::factory() {
    return []() -> std::unique_ptr<AudioOutput> { return std::make_unique<PulseAudioOutput>(); };
}

// Returns 0 or a PulseAudio error code. A stream that is already open is refused, and a failure
// after connecting goes through close(), so open() can be tried again.
int PulseAudioOutput::open(const AudioFormat& format, RenderCallback render) {
    if (stream_) return PA_ERR_BADSTATE;
    const auto sampleFormat = pulseAudioFloatSampleFormat(format);
    if (!sampleFormat) return PA_ERR_INVALID;
    const pa_sample_spec sampleSpec = *sampleFormat;
    pa_channel_map map;
    // Unlike a plain default map, the extended one also covers channel counts without a standard
    // layout, by filling up with auxiliary channels.
    if (!pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT)) return PA_ERR_INVALID;

    int status = connection_.connect("Lumenvale");
    if (status != 0) return status;
    // Set before the stream exists, so no callback can see half of it. The counts restart at 0
    // because the new stream's clock does too.
    format_ = format;
    frameBytes_ = sizeof(float) * static_cast<std::size_t>(format.channelCount);
    render_ = std::move(render);
    written_ = 0;
    played_ = 0;
    pulling_ = false;

    {
        PulseAudioConnection::Lock lock(connection_);
        stream_ = pa_stream_new(connection_.context(), "Recording playback", &sampleSpec, &map);
        if (!stream_) {
            status = connection_.contextError(PA_ERR_INTERNAL);
        } else {
            pa_stream_set_state_callback(
                stream_, [](pa_stream*, void* c) { PulseAudioConnection::wake(c); }, &connection_);
            pa_stream_set_write_callback(stream_, &PulseAudioOutput::onWrite, this);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<std::uint32_t>(-1);
            // Sizes are in bytes. At 48 kHz stereo a frame takes 8 bytes, so 60 ms is 2880 frames
            // or 23040 bytes, and the 10 ms request below is 3840 bytes.
            attributes.tlength = static_cast<std::uint32_t>(
                pa_usec_to_bytes(static_cast<pa_usec_t>(targetLatencySeconds * PA_USEC_PER_SEC), &sampleSpec));
            attributes.prebuf = static_cast<std::uint32_t>(-1);
            attributes.minreq = static_cast<std::uint32_t>(
                pa_usec_to_bytes(static_cast<pa_usec_t>(requestSeconds * PA_USEC_PER_SEC), &sampleSpec));
            attributes.fragsize = static_cast<std::uint32_t>(-1);
            // Without a latency request the server may run the output with seconds of buffering.
            const auto flags =
                static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                               PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
            // The null device name picks the server's default output. Corked, the stream stays
            // silent until start(); the two timing flags let pa_stream_get_time answer between
            // server updates.
            if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
                status = connection_.contextError(PA_ERR_INVALID);
            } else if (!connection_.waitUntil([&] {
                           // Ends the wait on failure as well as success; the branch after the
                           // timeout tells the two apart.
                           const auto state = pa_stream_get_state(stream_);
                           return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                       })) {
                status = PA_ERR_TIMEOUT;
            } else if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
                status = connection_.contextError(PA_ERR_NOENTITY);
            }
        }
    }
    // Outside the block above, because close() takes the lock itself and then drops the
    // connection.
    if (status != 0) close();
    return status;
}

// Call with the loop locked. A finished operation is not enough: the server's verdict arrives
// through the callback, and an unset flag becomes an error even when finish() returns 0.
int PulseAudioOutput::cork(bool corked) {
    struct Outcome {
        int success = 0;
    } outcome;
    int status = connection_.finish(pa_stream_cork(
        stream_, corked ? 1 : 0,
        [](pa_stream*, int success, void* data) { static_cast<Outcome*>(data)->success = success; }, &outcome));
    if (status == 0 && !outcome.success) status = connection_.contextError(PA_ERR_UNKNOWN);
    return status;
}

int PulseAudioOutput::start() {
    if (!stream_) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return connection_.contextError(PA_ERR_CONNECTIONTERMINATED);
    if (pulling_) return 0;
    // Set before the fill, since onWrite ignores requests while this is false.
    pulling_ = true;
    // Fill what the server already asks for before it starts playing.
    if (const std::size_t writable = pa_stream_writable_size(stream_); writable != static_cast<std::size_t>(-1)) {
        onWrite(stream_, writable, this);
    }
    const int status = cork(false);
    if (status != 0) pulling_ = false;
    return status;
}

void PulseAudioOutput::pause() {
    if (!stream_) return;
    PulseAudioConnection::Lock lock(connection_);
    if (!pulling_) return;
    // Cleared first, so that requests arriving during the waits below render nothing.
    pulling_ = false;
    // Corking stops the output and takes back what it had read ahead; flushing drops what was never heard.
    cork(true);
    connection_.finish(pa_stream_flush(stream_, nullptr, nullptr));
    // Fresh timing comes before the count, which then decides where writing resumes: with 48000
    // frames written and 45120 heard, the next start() renders from 45120.
    connection_.finish(pa_stream_update_timing_info(stream_, nullptr, nullptr));
    updatePlayed();
    written_ = played_.load(std::memory_order_relaxed);
}

void PulseAudioOutput::close() {
    if (stream_) {
        PulseAudioConnection::Lock lock(connection_);
        // Callbacks go first, under the lock, so that none reaches this object while the stream is
        // taken down.
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        pulling_ = false;
    }
    connection_.disconnect();
    render_ = nullptr;
}

// With the loop locked: the frames heard so far, from the server's playback clock.
void PulseAudioOutput::updatePlayed() {
    pa_usec_t time = 0;
    // Fails while no timing has arrived yet; the last count then stands.
    if (pa_stream_get_time(stream_, &time) < 0) return;
    // Microseconds to frames: 1500000 at 48 kHz is 72000.
    const auto heard = static_cast<std::int64_t>(static_cast<double>(time) * format_.sampleRate / PA_USEC_PER_SEC);
    // What was heard never goes back, and never runs ahead of what was written.
    const std::int64_t bounded = std::min(heard, written_);
    if (bounded > played_.load(std::memory_order_relaxed)) played_.store(bounded, std::memory_order_release);
}

void PulseAudioOutput::onWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* output = static_cast<PulseAudioOutput*>(self);
    if (!output->pulling_ || !output->render_) return;
    const auto channels = static_cast<std::size_t>(output->format_.channelCount);
    // Rounds down to whole frames: 4100 bytes at 8 per frame gives 512 frames, and 4 bytes stay
    // unwritten.
    const std::size_t frames = bytes / output->frameBytes_;
    if (frames == 0) return;
    // The block can be reused for the next request because pa_stream_write copies the data when it
    // gets no free callback.
    output->block_.resize(frames * channels);
    output->render_(output->block_, output->written_);
    // Written at the frame's own place, so the numbering follows the stream whatever was flushed before.
    pa_stream_write(stream, output->block_.data(), frames * output->frameBytes_, nullptr,
                    output->written_ * static_cast<std::int64_t>(output->frameBytes_), PA_SEEK_ABSOLUTE);
    output->written_ += static_cast<std::int64_t>(frames);
    output->updatePlayed();
}

}  // namespace lumenvale
