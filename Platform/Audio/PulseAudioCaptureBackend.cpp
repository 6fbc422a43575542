#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "Platform/Audio/PulseAudioFloatSampleFormat.hpp"

namespace lumenvale {
namespace {

AudioFormat formatOf(const pa_sample_spec& sampleSpec) {
    return {static_cast<double>(sampleSpec.rate), static_cast<int>(sampleSpec.channels)};
}

std::string textOrEmpty(const char* text) { return text ? text : ""; }

// The server's reasons as the person reads them: the library's own texts are English whatever the desktop's language.
std::string_view chineseReason(int status) {
    switch (status) {
        case PA_ERR_ACCESS: return "声音服务器拒绝访问";
        case PA_ERR_COMMAND: return "声音服务器不认识这个命令";
        case PA_ERR_INVALID: return "参数无效";
        case PA_ERR_EXIST: return "声音服务器上已有同名的设备或音频流";
        case PA_ERR_NOENTITY: return "找不到这个音频设备";
        case PA_ERR_CONNECTIONREFUSED: return "声音服务器拒绝连接";
        case PA_ERR_PROTOCOL: return "与声音服务器通信出错";
        case PA_ERR_TIMEOUT: return "声音服务器没有及时响应";
        case PA_ERR_AUTHKEY: return "缺少声音服务器的授权";
        case PA_ERR_INTERNAL: return "声音服务器内部错误";
        case PA_ERR_CONNECTIONTERMINATED: return "与声音服务器的连接已断开";
        case PA_ERR_KILLED: return "音频流被声音服务器终止";
        case PA_ERR_INVALIDSERVER: return "声音服务器地址无效";
        case PA_ERR_MODINITFAILED: return "声音服务器模块初始化失败";
        case PA_ERR_BADSTATE: return "与声音服务器的连接还没有准备好或已经关闭";
        case PA_ERR_NODATA: return "声音服务器没有送来音频数据";
        case PA_ERR_VERSION: return "声音服务器的协议版本不兼容";
        case PA_ERR_TOOLARGE: return "要交给声音服务器的数据超出了它能接受的大小";
        case PA_ERR_NOTSUPPORTED: return "声音服务器不支持此操作";
        case PA_ERR_NOEXTENSION: return "声音服务器缺少所需扩展";
        case PA_ERR_OBSOLETE: return "声音服务器已不再支持此功能";
        case PA_ERR_NOTIMPLEMENTED: return "声音服务器未实现此功能";
        case PA_ERR_FORKED: return "在子进程中无法使用音频连接";
        case PA_ERR_IO: return "音频输入输出错误";
        case PA_ERR_BUSY: return "音频设备正忙";
        default: return "未知的声音服务器错误";
    }
}

constexpr double minimumLatencySeconds = 0.025;
// Each piece the server sends wakes the loop's thread: in a silence that has lasted this long the pieces grow to the
// longer length, and shrink again with the first sound, which then reaches the recogniser at most that much later.
// Sound never waits for a long piece to end once it has begun, so the end of what was played is heard as soon as
// ever, and the output the source monitors keeps its short latency while it plays.
constexpr double silenceBeforeLongFragmentsSeconds = 2.0;
constexpr double silentFragmentSeconds = 0.25;
// Reads come at least every silent fragment; none for this long means nobody read (the process stopped or starved),
// and the server's buffer may have overflowed meanwhile.
constexpr double stallSeconds = 2.0;
// The backlog the server kept comes within moments of the first read after a stall.
constexpr double stallBacklogSeconds = 0.5;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Samples this close to zero are silence: what a sink's monitor gives while nothing plays.
constexpr float silenceLevel = 1.0f / 32768.0f;

// One pass that tells both whether a piece is silent and whether it is digital zeros; it has no early exit, so the
// compiler can vectorise it.
float loudestOf(std::span<const float> samples) {
    float loudest = 0;
    for (float sample : samples) loudest = std::max(loudest, std::fabs(sample));
    return loudest;
}

}  // namespace

PulseAudioCaptureBackend::PulseAudioCaptureBackend(double timeoutSeconds)
    : PulseAudioCaptureBackend(Options{.timeoutSeconds = timeoutSeconds}) {}

PulseAudioCaptureBackend::PulseAudioCaptureBackend(Options options)
    : connection_({.loopName = "Lumenvale.Pulse", .autospawn = true, .timeoutSeconds = options.timeoutSeconds}),
      maxHeldSeconds_(options.maxHeldSeconds) {}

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
    return pulseAudioFloatSampleFormat(format).has_value();
}

std::string PulseAudioCaptureBackend::errorText(int status) const { return std::string(chineseReason(status)); }

int PulseAudioCaptureBackend::connect() { return connection_.connect("Lumenvale"); }

int PulseAudioCaptureBackend::serverInfo(AudioServerInfo& info) {
    if (!connection_.isConnected()) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    AudioServerInfo result;
    const int status = connection_.finish(pa_context_get_server_info(
        connection_.context(),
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
    if (!connection_.isConnected()) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    SourceListing listing;
    int status = connection_.finish(pa_context_get_source_info_list(connection_.context(), collectSource, &listing));
    if (status == 0 && listing.failed) status = connection_.contextError(PA_ERR_UNKNOWN);
    if (status == 0) list = std::move(listing.sources);
    return status;
}

int PulseAudioCaptureBackend::sourceInfo(const std::string& name, AudioSourceInfo& info) {
    if (!connection_.isConnected()) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    SourceListing listing;
    int status = connection_.finish(pa_context_get_source_info_by_name(connection_.context(), name.c_str(), collectSource, &listing));
    if (status == 0 && (listing.failed || listing.sources.empty())) status = connection_.contextError(PA_ERR_NOENTITY);
    if (status == 0) info = std::move(listing.sources.front());
    return status;
}

int PulseAudioCaptureBackend::sinkInfo(const std::string& name, AudioSinkInfo& info) {
    if (!connection_.isConnected()) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    struct SinkLookup {
        AudioSinkInfo sink;
        bool found = false;
        bool failed = false;
    } lookup;
    int status = connection_.finish(pa_context_get_sink_info_by_name(
        connection_.context(), name.c_str(),
        [](pa_context*, const pa_sink_info* sink, int eol, void* data) {
            auto* out = static_cast<SinkLookup*>(data);
            if (eol < 0) out->failed = true;
            if (eol != 0 || !sink) return;
            out->sink = {textOrEmpty(sink->name), textOrEmpty(sink->monitor_source_name), formatOf(sink->sample_spec)};
            out->found = true;
        },
        &lookup));
    if (status == 0 && (lookup.failed || !lookup.found)) status = connection_.contextError(PA_ERR_NOENTITY);
    if (status == 0) info = std::move(lookup.sink);
    return status;
}

int PulseAudioCaptureBackend::createStream(const std::string& streamName, const AudioFormat& format,
                                           std::size_t framesPerBuffer) {
    if (!connection_.isConnected() || stream_) return PA_ERR_BADSTATE;
    if (!supportsFormat(format)) return PA_ERR_INVALID;
    const pa_sample_spec sampleSpec = *pulseAudioFloatSampleFormat(format);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    PulseAudioConnection::Lock lock(connection_);
    stream_ = pa_stream_new(connection_.context(), streamName.c_str(), &sampleSpec, &map);
    if (!stream_) return connection_.contextError(PA_ERR_INTERNAL);
    format_ = format;
    framesPerBuffer_ = framesPerBuffer;
    return 0;
}

int PulseAudioCaptureBackend::connectStream(const std::string& sourceName, BufferHandler onBuffer) {
    if (!stream_ || streamConnected_) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    onBuffer_ = std::move(onBuffer);
    pendingFrames_ = 0;
    pa_stream_set_state_callback(stream_, &PulseAudioCaptureBackend::onStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseAudioCaptureBackend::onRead, this);
    pa_stream_set_overflow_callback(stream_, &PulseAudioCaptureBackend::onOverflow, this);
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
    soundFragmentFrames_ = fragmentFrames;
    silentFrames_ = 0;
    longFragments_ = false;
    int status = 0;
    if (pa_stream_connect_record(stream_, sourceName.c_str(), &attributes,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY)) <
        0) {
        status = connection_.contextError(PA_ERR_INVALID);
    } else {
        const bool settled = connection_.waitUntil([&] {
            const auto state = pa_stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!settled) {
            status = PA_ERR_TIMEOUT;
            pa_stream_disconnect(stream_);
        } else if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            status = connection_.contextError(PA_ERR_NOENTITY);
        }
    }
    if (status != 0) {
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        onBuffer_ = nullptr;
        return status;
    }
    streamConnected_ = true;
    return 0;
}

void PulseAudioCaptureBackend::setStreamLostHandler(StreamLostHandler onLost) {
    PulseAudioConnection::Lock lock(connection_);
    onLost_ = std::move(onLost);
}

void PulseAudioCaptureBackend::setOverrunHandler(OverrunHandler onOverrun) {
    PulseAudioConnection::Lock lock(connection_);
    onOverrun_ = std::move(onOverrun);
}

// On the loop's thread. A dying server fails every stream of its context, so this hears of both.
void PulseAudioCaptureBackend::onStreamState(pa_stream* stream, void* self) {
    auto* backend = static_cast<PulseAudioCaptureBackend*>(self);
    PulseAudioConnection::wake(&backend->connection_);
    // Before the stream is connected, connectStream() reads the state itself; our own disconnection removes this
    // callback first.
    if (!backend->streamConnected_ || PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return;
    if (auto onLost = std::exchange(backend->onLost_, nullptr)) {
        // After the buffers read before it.
        backend->postKept();
        backend->delivery_.async([backend, onLost = std::move(onLost),
                                  status = backend->connection_.contextError(PA_ERR_CONNECTIONTERMINATED),
                                  generation = backend->streamGeneration_.load()] {
            if (backend->streamGeneration_.load() == generation) onLost(status);
        });
    }
}

int PulseAudioCaptureBackend::startStream() {
    if (!streamConnected_) return PA_ERR_BADSTATE;
    PulseAudioConnection::Lock lock(connection_);
    delivering_ = true;
    struct Outcome {
        int success = 0;
    } outcome;
    int status = connection_.finish(pa_stream_cork(
        stream_, 0, [](pa_stream*, int success, void* data) { static_cast<Outcome*>(data)->success = success; },
        &outcome));
    if (status == 0 && !outcome.success) status = connection_.contextError(PA_ERR_UNKNOWN);
    if (status != 0) delivering_ = false;
    return status;
}

// The stream stays attached with its short latency request, so the output it monitors keeps handing over sound in
// short pieces, and a later start gets its first buffer as soon as without a new connection. Locking waits for a
// read in progress; what is still on its way from the server is dropped, and so are the part-filled buffer and what
// was read but not handed over yet (the handler running then is waited for).
void PulseAudioCaptureBackend::stopStream() {
    if (!streamConnected_) return;
    {
        PulseAudioConnection::Lock lock(connection_);
        delivering_ = false;
        ++bufferGeneration_;
        pending_ = AudioPCMBuffer();
        pendingFrames_ = 0;
        droppedFrames_ = 0;
        silentFrames_ = 0;
        forgetReads();
        if (longFragments_) {
            longFragments_ = false;
            requestFragments(soundFragmentFrames_);
        }
        connection_.finish(pa_stream_cork(stream_, 1, nullptr, nullptr));
    }
    settleDelivery();
}

void PulseAudioCaptureBackend::settleDelivery() {
    if (!delivery_.isCurrent()) delivery_.sync([] {});
}

void PulseAudioCaptureBackend::detachStream() {
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (streamConnected_) pa_stream_disconnect(stream_);
    streamConnected_ = false;
    delivering_ = false;
    ++bufferGeneration_;
    ++streamGeneration_;
    pending_ = AudioPCMBuffer();
    pendingFrames_ = 0;
    droppedFrames_ = 0;
    forgetReads();
}

void PulseAudioCaptureBackend::forgetReads() {
    // What a stall held back belongs to the stream as it was.
    kept_.clear();
    keptFrames_ = 0;
    lastReadAt_.reset();
    stallFrom_.reset();
    framesSinceStall_ = 0;
    overflowNoticed_ = false;
}

void PulseAudioCaptureBackend::disconnectStream() {
    if (!stream_) return;
    {
        PulseAudioConnection::Lock lock(connection_);
        detachStream();
    }
    // The delivery thread may be handing over a buffer until then.
    settleDelivery();
    onBuffer_ = nullptr;
}

void PulseAudioCaptureBackend::releaseStream() {
    if (!stream_) return;
    PulseAudioConnection::Lock lock(connection_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseAudioCaptureBackend::disconnect() {
    if (stream_) {
        disconnectStream();
        PulseAudioConnection::Lock lock(connection_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    connection_.disconnect();
}

// On the loop's thread: copies every readable fragment out and hands on whole buffers. A hole (audio the server lost)
// becomes zeros of its length, reported as an overrun.
void PulseAudioCaptureBackend::onRead(pa_stream* stream, std::size_t, void* self) {
    auto* backend = static_cast<PulseAudioCaptureBackend*>(self);
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(backend->format_.channelCount);
    const double now = monotonicSeconds();
    const bool counting = backend->delivering_ && backend->onBuffer_;
    if (counting) backend->watchForStall(now);
    std::size_t readFrames = 0;
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
        const std::size_t frames = bytes / frameBytes;
        if (data && backend->delivering_ && backend->onBuffer_) {
            const auto* samples = static_cast<const float*>(data);
            const float loudest = loudestOf(std::span(samples, frames * static_cast<std::size_t>(backend->format_.channelCount)));
            backend->followSilence(frames, loudest <= silenceLevel);
            backend->append(samples, frames, loudest == 0.0f);
        } else if (!data && frames > 0 && backend->delivering_ && backend->onBuffer_) {
            backend->kept_.push_back({AudioPCMBuffer(), frames, false});
            backend->append(nullptr, frames, true);
        }
        readFrames += frames;
        pa_stream_drop(stream);
    }
    if (counting && backend->stallFrom_) {
        backend->framesSinceStall_ += readFrames;
        // Held until the backlog is in, so the zeros can go where the audio went missing.
        if (now - backend->stallSeenAt_ < stallBacklogSeconds) return;
        backend->settleStall(now);
    }
    backend->postKept();
}

void PulseAudioCaptureBackend::onOverflow(pa_stream*, void* self) {
    auto* backend = static_cast<PulseAudioCaptureBackend*>(self);
    backend->overflowNoticed_ = true;
}

void PulseAudioCaptureBackend::watchForStall(double now) {
    const auto last = std::exchange(lastReadAt_, now);
    const bool overflowed = std::exchange(overflowNoticed_, false);
    if (!last || stallFrom_) return;
    if (now - *last < stallSeconds && !overflowed) return;
    stallFrom_ = *last;
    stallSeenAt_ = now;
    framesSinceStall_ = 0;
    flushPending();
    postKept();
}

void PulseAudioCaptureBackend::settleStall(double now) {
    const double rate = format_.sampleRate;
    // What is on its way at any read: the piece being filled and the server's own latency. Counted as missing it
    // would come on top of the zeros; left out, the zeros fall short of the loss by at most that much.
    const double fragmentSeconds =
        longFragments_ ? silentFragmentSeconds : static_cast<double>(soundFragmentFrames_) / rate;
    const double inFlightSeconds = fragmentSeconds + 2 * minimumLatencySeconds;
    const double expected = (now - *std::exchange(stallFrom_, std::nullopt) - inFlightSeconds) * rate;
    const double missing = expected - static_cast<double>(framesSinceStall_);
    if (missing < 1.0) return;
    const auto frames = static_cast<std::size_t>(missing);
    // The server keeps what it captured first and drops what would overflow its buffer: the backlog read first
    // is the audio from the stall on, what came at the pace of the clock since reading resumed is the live audio,
    // and the loss lies between them.
    const double fresh = std::max(0.0, (now - stallSeenAt_) * rate);
    const double backlog = std::max(0.0, static_cast<double>(framesSinceStall_) - fresh);
    auto at = kept_.begin();
    for (double before = 0; at != kept_.end() && before < backlog; ++at) {
        before += static_cast<double>(at->buffer.frameLength());
    }
    kept_.insert(at, Kept{AudioPCMBuffer(), frames, true});
}

void PulseAudioCaptureBackend::flushPending() {
    if (pendingFrames_ == 0) return;
    AudioPCMBuffer part(format_, pendingFrames_);
    for (int c = 0; c < format_.channelCount; ++c) {
        const auto from = pending_.channel(c);
        std::copy_n(from.begin(), pendingFrames_, part.channel(c).begin());
    }
    pending_ = AudioPCMBuffer();
    pendingFrames_ = 0;
    keep(std::move(part));
}

void PulseAudioCaptureBackend::followSilence(std::size_t frames, bool silent) {
    silentFrames_ = silent ? silentFrames_ + frames : 0;
    if (!silent && longFragments_) {
        longFragments_ = false;
        requestFragments(soundFragmentFrames_);
    } else if (!longFragments_ &&
               static_cast<double>(silentFrames_) >= format_.sampleRate * silenceBeforeLongFragmentsSeconds) {
        longFragments_ = true;
        requestFragments(
            std::max(soundFragmentFrames_, static_cast<std::size_t>(format_.sampleRate * silentFragmentSeconds)));
    }
}

void PulseAudioCaptureBackend::requestFragments(std::size_t frames) {
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format_.channelCount);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(frames * frameBytes);
    if (pa_operation* operation = pa_stream_set_buffer_attr(stream_, &attributes, nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

void PulseAudioCaptureBackend::append(const float* samples, std::size_t frames, bool zeros) {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    if (framesPerBuffer_ == 0) {
        if (frames > 0 && zeros) keep(AudioPCMBuffer(format_, frames));
        else if (frames > 0) keep(AudioPCMBuffer::fromInterleaved(format_, std::span(samples, frames * channels)));
        return;
    }
    std::size_t offset = 0;
    while (offset < frames) {
        // A long piece of digital silence goes on as one buffer, after the one being filled: in a silence that
        // lasts, each piece then costs one hand-over instead of one per short buffer.
        if (zeros && longFragments_ && pendingFrames_ == 0) {
            keep(AudioPCMBuffer(format_, frames - offset));
            return;
        }
        if (pendingFrames_ == 0) pending_ = AudioPCMBuffer(format_, framesPerBuffer_);
        const std::size_t take = std::min(frames - offset, framesPerBuffer_ - pendingFrames_);
        // A new buffer holds zeros already: digital silence is not copied.
        for (std::size_t c = 0; c < channels && !zeros; ++c) {
            float* out = pending_.channel(static_cast<int>(c)).data() + pendingFrames_;
            const float* in = samples + offset * channels + c;
            for (std::size_t i = 0; i < take; ++i) out[i] = in[i * channels];
        }
        pendingFrames_ += take;
        offset += take;
        if (pendingFrames_ == framesPerBuffer_) {
            pendingFrames_ = 0;
            keep(std::move(pending_));
        }
    }
}

void PulseAudioCaptureBackend::keep(AudioPCMBuffer buffer) {
    const std::size_t frames = buffer.frameLength();
    const auto limit = static_cast<std::size_t>(format_.sampleRate * maxHeldSeconds_);
    if (heldFrames_.load() + keptFrames_ + frames > limit) {
        droppedFrames_ += frames;
        return;
    }
    if (droppedFrames_ > 0) kept_.push_back({AudioPCMBuffer(), std::exchange(droppedFrames_, 0)});
    keptFrames_ += frames;
    kept_.push_back({std::move(buffer), 0});
}

// One hand-over a read, however many buffers it filled: each wakes the delivery thread.
void PulseAudioCaptureBackend::postKept() {
    if (kept_.empty()) return;
    const std::size_t frames = std::exchange(keptFrames_, 0);
    heldFrames_ += frames;
    delivery_.async([this, batch = std::exchange(kept_, {}), frames, generation = bufferGeneration_.load()]() mutable {
        for (auto& piece : batch) {
            if (bufferGeneration_.load() != generation) break;
            if (piece.lostFrames == 0) {
                onBuffer_(std::move(piece.buffer));
                continue;
            }
            if (onOverrun_) onOverrun_(piece.lostFrames);
            // A long loss comes as a second of zeros at a time, so no buffer as long as the loss is ever made.
            const auto second = static_cast<std::size_t>(std::max(1.0, format_.sampleRate));
            for (std::size_t left = piece.fill ? piece.lostFrames : 0; left > 0;) {
                const std::size_t zeros = std::min(left, second);
                onBuffer_(AudioPCMBuffer(format_, zeros));
                left -= zeros;
            }
        }
        heldFrames_ -= frames;
    });
}

}  // namespace lumenvale
