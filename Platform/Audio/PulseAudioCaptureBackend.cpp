#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace lumenvale {
namespace {

// Holds the main loop's lock for one scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        if (loop_) pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() {
        if (loop_) pa_threaded_mainloop_unlock(loop_);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

AudioFormat formatOf(const pa_sample_spec& sampleSpec) {
    return {static_cast<double>(sampleSpec.rate), static_cast<int>(sampleSpec.channels)};
}

std::string textOrEmpty(const char* text) { return text ? text : ""; }

constexpr double minimumLatencySeconds = 0.025;

pa_sample_spec floatSpec(const AudioFormat& format) {
    return {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(format.sampleRate), static_cast<uint8_t>(format.channelCount)};
}

}  // namespace

PulseAudioCaptureBackend::PulseAudioCaptureBackend(double timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

PulseAudioCaptureBackend::~PulseAudioCaptureBackend() {
    disconnectStream();
    releaseStream();
    disconnect();
}

AudioCaptureBackendFactory PulseAudioCaptureBackend::factory(double timeoutSeconds) {
    return [timeoutSeconds]() -> std::unique_ptr<AudioCaptureBackend> {
        return std::make_unique<PulseAudioCaptureBackend>(timeoutSeconds);
    };
}

bool PulseAudioCaptureBackend::supportsFormat(const AudioFormat& format) const {
    if (!(format.sampleRate > 0) || format.sampleRate > PA_RATE_MAX ||
        format.sampleRate != std::floor(format.sampleRate) || format.channelCount <= 0 ||
        format.channelCount > static_cast<int>(PA_CHANNELS_MAX))
        return false;
    const pa_sample_spec sampleSpec = floatSpec(format);
    return pa_sample_spec_valid(&sampleSpec) != 0;
}

std::string PulseAudioCaptureBackend::errorText(int status) const { return textOrEmpty(pa_strerror(status)); }

// Called with the loop locked. A one-shot timer wakes the wait at the deadline, since the loop has no timed wait.
template <class Done>
bool PulseAudioCaptureBackend::waitUntil(Done done) {
    if (done()) return true;
    struct Deadline {
        pa_threaded_mainloop* loop;
        bool passed = false;
    } deadline{loop_};
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(timeoutSeconds_ * PA_USEC_PER_SEC));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* d = static_cast<Deadline*>(data);
            d->passed = true;
            pa_threaded_mainloop_signal(d->loop, 0);
        },
        &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_);
    api->time_free(timer);
    return done();
}

int PulseAudioCaptureBackend::contextError(int fallback) const {
    const int error = context_ ? pa_context_errno(context_) : 0;
    return error != 0 ? error : fallback;
}

// Called with the loop locked; waits for an operation to end and releases it.
int PulseAudioCaptureBackend::finish(pa_operation* operation) {
    if (!operation) return contextError(PA_ERR_INTERNAL);
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* loop) { signalLoop(loop); }, loop_);
    const bool ended = waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool completed = ended && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!ended) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!ended) return PA_ERR_TIMEOUT;
    return completed ? 0 : contextError(PA_ERR_CONNECTIONTERMINATED);
}

int PulseAudioCaptureBackend::connect() {
    if (loop_) return PA_ERR_BADSTATE;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return PA_ERR_INTERNAL;
    pa_threaded_mainloop_set_name(loop_, "Lumenvale.Pulse");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return PA_ERR_INTERNAL;
    }
    int status = 0;
    {
        LoopLock lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Lumenvale");
        if (!context_) {
            status = PA_ERR_INTERNAL;
        } else {
            pa_context_set_state_callback(
                context_, [](pa_context*, void* loop) { signalLoop(loop); }, loop_);
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
                status = contextError(PA_ERR_CONNECTIONREFUSED);
            } else {
                const bool settled = waitUntil([&] {
                    const auto state = pa_context_get_state(context_);
                    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                });
                if (!settled)
                    status = PA_ERR_TIMEOUT;
                else if (pa_context_get_state(context_) != PA_CONTEXT_READY)
                    status = contextError(PA_ERR_CONNECTIONREFUSED);
            }
        }
    }
    // A failed connection leaves nothing behind.
    if (status != 0) disconnect();
    return status;
}

int PulseAudioCaptureBackend::serverInfo(AudioServerInfo& info) {
    if (!context_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    AudioServerInfo result;
    const int status = finish(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* server, void* data) {
            if (!server) return;
            auto* out = static_cast<AudioServerInfo*>(data);
            out->defaultSinkName = textOrEmpty(server->default_sink_name);
            out->defaultSourceName = textOrEmpty(server->default_source_name);
        },
        &result));
    if (status == 0) info = std::move(result);
    return status;
}

namespace {

struct SourceListing {
    std::vector<AudioSourceInfo> sources;
    bool failed = false;
};

void collectSource(pa_context*, const pa_source_info* source, int eol, void* data) {
    auto* listing = static_cast<SourceListing*>(data);
    if (eol < 0) listing->failed = true;
    if (eol != 0 || !source) return;
    listing->sources.push_back({textOrEmpty(source->name), textOrEmpty(source->description),
                                formatOf(source->sample_spec), source->monitor_of_sink != PA_INVALID_INDEX});
}

}  // namespace

int PulseAudioCaptureBackend::sources(std::vector<AudioSourceInfo>& list) {
    if (!context_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    SourceListing listing;
    int status = finish(pa_context_get_source_info_list(context_, collectSource, &listing));
    if (status == 0 && listing.failed) status = contextError(PA_ERR_UNKNOWN);
    if (status == 0) list = std::move(listing.sources);
    return status;
}

int PulseAudioCaptureBackend::sourceInfo(const std::string& name, AudioSourceInfo& info) {
    if (!context_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    SourceListing listing;
    int status = finish(pa_context_get_source_info_by_name(context_, name.c_str(), collectSource, &listing));
    if (status == 0 && (listing.failed || listing.sources.empty())) status = contextError(PA_ERR_NOENTITY);
    if (status == 0) info = std::move(listing.sources.front());
    return status;
}

int PulseAudioCaptureBackend::sinkInfo(const std::string& name, AudioSinkInfo& info) {
    if (!context_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    struct SinkLookup {
        AudioSinkInfo sink;
        bool found = false;
        bool failed = false;
    } lookup;
    int status = finish(pa_context_get_sink_info_by_name(
        context_, name.c_str(),
        [](pa_context*, const pa_sink_info* sink, int eol, void* data) {
            auto* out = static_cast<SinkLookup*>(data);
            if (eol < 0) out->failed = true;
            if (eol != 0 || !sink) return;
            out->sink = {textOrEmpty(sink->name), textOrEmpty(sink->monitor_source_name), formatOf(sink->sample_spec)};
            out->found = true;
        },
        &lookup));
    if (status == 0 && (lookup.failed || !lookup.found)) status = contextError(PA_ERR_NOENTITY);
    if (status == 0) info = std::move(lookup.sink);
    return status;
}

int PulseAudioCaptureBackend::createStream(const std::string& streamName, const AudioFormat& format,
                                           std::size_t framesPerBuffer) {
    if (!context_ || stream_) return PA_ERR_BADSTATE;
    if (!supportsFormat(format)) return PA_ERR_INVALID;
    const pa_sample_spec sampleSpec = floatSpec(format);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    LoopLock lock(loop_);
    stream_ = pa_stream_new(context_, streamName.c_str(), &sampleSpec, &map);
    if (!stream_) return contextError(PA_ERR_INTERNAL);
    format_ = format;
    framesPerBuffer_ = framesPerBuffer;
    return 0;
}

int PulseAudioCaptureBackend::connectStream(const std::string& sourceName, BufferHandler onBuffer) {
    if (!stream_ || streamConnected_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    onBuffer_ = std::move(onBuffer);
    pendingFrames_ = 0;
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* loop) { signalLoop(loop); }, loop_);
    pa_stream_set_read_callback(stream_, &PulseAudioCaptureBackend::onRead, this);
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format_.channelCount);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    // The source is asked for a latency of one buffer, but not below 25 ms: a monitor's latency is its output's,
    // and a very short one would make playback work harder. Without a latency request a source may hold audio
    // back for seconds.
    const auto fragmentFrames =
        std::max(framesPerBuffer_, static_cast<std::size_t>(format_.sampleRate * minimumLatencySeconds));
    attributes.fragsize = static_cast<uint32_t>(fragmentFrames * frameBytes);
    int status = 0;
    if (pa_stream_connect_record(stream_, sourceName.c_str(), &attributes,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY)) <
        0) {
        status = contextError(PA_ERR_INVALID);
    } else {
        const bool settled = waitUntil([&] {
            const auto state = pa_stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!settled) {
            status = PA_ERR_TIMEOUT;
            pa_stream_disconnect(stream_);
        } else if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            status = contextError(PA_ERR_NOENTITY);
        }
    }
    if (status != 0) {
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        onBuffer_ = nullptr;
        return status;
    }
    streamConnected_ = true;
    return 0;
}

int PulseAudioCaptureBackend::startStream() {
    if (!streamConnected_) return PA_ERR_BADSTATE;
    LoopLock lock(loop_);
    struct Outcome {
        int success = 0;
    } outcome;
    int status = finish(pa_stream_cork(
        stream_, 0, [](pa_stream*, int success, void* data) { static_cast<Outcome*>(data)->success = success; },
        &outcome));
    if (status == 0 && !outcome.success) status = contextError(PA_ERR_UNKNOWN);
    return status;
}

void PulseAudioCaptureBackend::stopStream() {
    if (!streamConnected_) return;
    LoopLock lock(loop_);
    finish(pa_stream_cork(stream_, 1, nullptr, nullptr));
}

void PulseAudioCaptureBackend::disconnectStream() {
    if (!stream_) return;
    LoopLock lock(loop_);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (streamConnected_) pa_stream_disconnect(stream_);
    streamConnected_ = false;
    onBuffer_ = nullptr;
    pending_ = AudioPCMBuffer();
    pendingFrames_ = 0;
}

void PulseAudioCaptureBackend::releaseStream() {
    if (!stream_) return;
    LoopLock lock(loop_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseAudioCaptureBackend::disconnect() {
    if (!loop_) return;
    {
        LoopLock lock(loop_);
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            if (streamConnected_) pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
            streamConnected_ = false;
            onBuffer_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

// On the loop's thread: copies every readable fragment out and hands on whole buffers. Holes (data the server lost)
// are skipped.
void PulseAudioCaptureBackend::onRead(pa_stream* stream, std::size_t, void* self) {
    auto* backend = static_cast<PulseAudioCaptureBackend*>(self);
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(backend->format_.channelCount);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        if (data && backend->onBuffer_) backend->append(static_cast<const float*>(data), bytes / frameBytes);
        pa_stream_drop(stream);
    }
}

void PulseAudioCaptureBackend::append(const float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    if (framesPerBuffer_ == 0) {
        if (frames > 0) onBuffer_(AudioPCMBuffer::fromInterleaved(format_, std::span(samples, frames * channels)));
        return;
    }
    std::size_t offset = 0;
    while (offset < frames) {
        if (pendingFrames_ == 0) pending_ = AudioPCMBuffer(format_, framesPerBuffer_);
        const std::size_t take = std::min(frames - offset, framesPerBuffer_ - pendingFrames_);
        for (std::size_t c = 0; c < channels; ++c) {
            float* out = pending_.channel(static_cast<int>(c)).data() + pendingFrames_;
            const float* in = samples + offset * channels + c;
            for (std::size_t i = 0; i < take; ++i) out[i] = in[i * channels];
        }
        pendingFrames_ += take;
        offset += take;
        if (pendingFrames_ == framesPerBuffer_) {
            pendingFrames_ = 0;
            onBuffer_(std::move(pending_));
        }
    }
}

}  // namespace lumenvale
