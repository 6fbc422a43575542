/*
 * Encodes interleaved float samples to AAC and stores them as MPEG-4 audio through the caller's
 * descriptor. create() sets up container, encoder and output buffer and writes the header. write()
 * gathers samples in pending_ and passes whole encoder frames through encodeFrame() to
 * sendToEncoder(), which writes the resulting packets. finish() sends the short rest, drains the
 * encoder, writes the trailer and releases the output. The first failure is kept in errorMessage_
 * and makes later writes return false.
 */
#include "Platform/Audio/M4AFileWriter.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Core/Runtime/Files/WriteAll.hpp"
#include "Platform/Audio/FFmpegLibraries.hpp"
#include "Platform/Audio/FFmpegSupport.hpp"

namespace lumenvale {
namespace {

constexpr int outputBufferSize = 64 * 1024;

int writeToDescriptor(void* descriptor, std::uint8_t* data, int size) {
    // FFmpeg expects a negative code from this callback, so the errno is negated: 28 becomes -28,
    // which fail() later turns back into a system error.
    const int error = writeAll(*static_cast<int*>(descriptor),
                               std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)));
    return error != 0 ? AVERROR(error) : size;
}

// The MPEG-4 container goes back to its start at the end, to fill in the sizes it now knows.
std::int64_t seekInDescriptor(void* descriptor, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(descriptor);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag, unknown to lseek, so its bit is taken out.
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

}  // namespace

std::unique_ptr<M4AFileWriter> M4AFileWriter::create(int descriptor, const Settings& settings, std::string* error) {
    const FFmpegLibraryLoad& libraries = FFmpegLibraries::shared();
    if (!libraries.functions) {
        if (error) *error = libraries.error;
        return nullptr;
    }
    const FFmpegFunctions& ffmpeg = *libraries.functions;
    std::unique_ptr<M4AFileWriter> writer(new M4AFileWriter());
    // Set before the first failure return: dropping the writer runs close(), which calls through
    // this pointer.
    writer->ffmpeg_ = &ffmpeg;
    writer->settings_ = settings;
    writer->descriptor_ = descriptor;
    auto failed = [&](int code, const char* step) -> std::unique_ptr<M4AFileWriter> {
        writer->fail(code, step);
        if (error) *error = writer->errorMessage_;
        return nullptr;
    };
    if (settings.sampleRate <= 0 || settings.channelCount <= 0 || settings.bitRate <= 0)
        return failed(AVERROR(EINVAL), "settings");

    // "ipod" is FFmpeg's name for the MPEG-4 audio file type (.m4a); a descriptor has no name to tell it.
    int status = ffmpeg.avformat_alloc_output_context2(&writer->container_, nullptr, "ipod", nullptr);
    if (status < 0 || !writer->container_) return failed(status < 0 ? status : AVERROR(ENOMEM), "container");

    const AVCodec* codec = ffmpeg.avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return failed(AVERROR_ENCODER_NOT_FOUND, "encoder");
    writer->encoder_ = ffmpeg.avcodec_alloc_context3(codec);
    if (!writer->encoder_) return failed(AVERROR(ENOMEM), "encoder");
    AVCodecContext* encoder = writer->encoder_;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = settings.sampleRate;
    encoder->bit_rate = settings.bitRate;
    av_channel_layout_default(&encoder->ch_layout, settings.channelCount);
    encoder->time_base = AVRational{1, settings.sampleRate};
    // Has to be set before avcodec_open2: the encoder then puts its configuration in extradata,
    // which avcodec_parameters_from_context copies for the container's header.
    if (writer->container_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = ffmpeg.avcodec_open2(encoder, codec, nullptr);
    if (status < 0) return failed(status, "encoder");
    if (encoder->frame_size > 0) writer->frameSize_ = static_cast<std::size_t>(encoder->frame_size);

    writer->stream_ = ffmpeg.avformat_new_stream(writer->container_, nullptr);
    if (!writer->stream_) return failed(AVERROR(ENOMEM), "stream");
    writer->stream_->time_base = encoder->time_base;
    status = ffmpeg.avcodec_parameters_from_context(writer->stream_->codecpar, encoder);
    if (status < 0) return failed(status, "stream");

    auto* buffer = static_cast<unsigned char*>(av_malloc(outputBufferSize));
    if (buffer) {
        // The callbacks get the address of descriptor_, which stays valid because the writer lives
        // on the heap and cannot be copied. The 1 opens the buffer for writing.
        writer->container_->pb = ffmpeg.avio_alloc_context(buffer, outputBufferSize, 1, &writer->descriptor_, nullptr,
                                                           writeToDescriptor, seekInDescriptor);
    }
    if (!writer->container_->pb) {
        av_free(buffer);
        return failed(AVERROR(ENOMEM), "open");
    }
    // Tells the library that pb is not its own to close, so releaseOutput() has to free it.
    writer->container_->flags |= AVFMT_FLAG_CUSTOM_IO;
    status = ffmpeg.avformat_write_header(writer->container_, nullptr);
    if (status < 0) return failed(status, "header");
    writer->headerWritten_ = true;

    writer->packet_ = ffmpeg.av_packet_alloc();
    writer->frame_ = av_frame_alloc();
    if (!writer->packet_ || !writer->frame_) return failed(AVERROR(ENOMEM), "buffers");
    return writer;
}

M4AFileWriter::~M4AFileWriter() { close(); }

// Flushes first, so that an error in this last write is in pb->error before the context goes. The
// buffer is freed through pb, since the library may have replaced the one create() allocated.
// Freeing clears pb, so a second call, such as close() after finish(), returns 0.
int M4AFileWriter::releaseOutput() {
    if (!container_ || !container_->pb) return 0;
    ffmpeg_->avio_flush(container_->pb);
    const int status = container_->pb->error;
    av_freep(&container_->pb->buffer);
    ffmpeg_->avio_context_free(&container_->pb);
    return status;
}

// The output goes first, because releaseOutput() reaches it through container_. The stream belongs
// to the container and is freed with it, so its pointer is only cleared.
void M4AFileWriter::close() {
    releaseOutput();
    av_frame_free(&frame_);
    ffmpeg_->av_packet_free(&packet_);
    ffmpeg_->avcodec_free_context(&encoder_);
    ffmpeg_->avformat_free_context(container_);
    container_ = nullptr;
    stream_ = nullptr;
}

bool M4AFileWriter::fail(int code, const char* step) {
    if (errorMessage_.empty()) {
        errorMessage_ = std::string(step) + ": " + FFmpegSupport::errorText(code);
        // The library passes a system error on as its negated errno; its own codes are tags far below.
        if (code < 0 && code > -4096) systemError_ = {-code, std::generic_category()};
    }
    return false;
}

// Encodes the whole frames gathered so far and keeps the rest. With a frame size of 1024 and one
// channel, 2500 pending samples give two encoder frames; offset ends at 2048 and 452 samples wait
// for the next call or finish().
bool M4AFileWriter::write(std::span<const float> interleaved) {
    if (finished_ || !errorMessage_.empty() || !encoder_) return false;
    const auto channels = static_cast<std::size_t>(settings_.channelCount);
    pending_.insert(pending_.end(), interleaved.begin(), interleaved.end());
    const std::size_t frameSamples = frameSize_ * channels;
    std::size_t offset = 0;
    bool ok = true;
    while (ok && pending_.size() - offset >= frameSamples) {
        ok = encodeFrame(offset, frameSize_);
        offset += frameSamples;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    return ok;
}

// Encodes `frames` frames of pending_ from sample `offset` on, de-interleaved into the encoder's planes.
bool M4AFileWriter::encodeFrame(std::size_t offset, std::size_t frames) {
    // The encoder may still hold a reference to the last frame's samples, so each frame gets a new
    // buffer instead of overwriting the old one.
    av_frame_unref(frame_);
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = settings_.sampleRate;
    frame_->nb_samples = static_cast<int>(frames);
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0) return fail(AVERROR(ENOMEM), "frame");
    int status = av_frame_get_buffer(frame_, 0);
    if (status < 0) return fail(status, "frame");
    const auto channels = static_cast<std::size_t>(settings_.channelCount);
    for (std::size_t c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
        for (std::size_t i = 0; i < frames; ++i) plane[i] = pending_[offset + i * channels + c];
    }
    // Timestamps count frames, matching the time base of 1/sampleRate: at 16000 Hz, a second frame
    // after one of 1024 starts at 1024, or 64 ms.
    frame_->pts = framesEncoded_;
    framesEncoded_ += static_cast<std::int64_t>(frames);
    return sendToEncoder(frame_);
}

// Sends one frame (or the end, for null) and writes every packet the encoder hands back.
bool M4AFileWriter::sendToEncoder(AVFrame* frame) {
    int status = ffmpeg_->avcodec_send_frame(encoder_, frame);
    if (status < 0) return fail(status, "encode");
    for (;;) {
        status = ffmpeg_->avcodec_receive_packet(encoder_, packet_);
        // EAGAIN means the encoder wants more input, EOF that it is drained. Reading up to here
        // each time leaves it ready for the next frame.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) return fail(status, "encode");
        // avformat_write_header may have changed the stream's time base, so the encoder's ticks
        // are converted.
        ffmpeg_->av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        status = ffmpeg_->av_interleaved_write_frame(container_, packet_);
        if (status < 0) return fail(status, "write");
    }
}

bool M4AFileWriter::finish() {
    if (finished_) return errorMessage_.empty();
    // Set before any work, so a second call only reports whether an error was recorded.
    finished_ = true;
    if (!errorMessage_.empty() || !encoder_) return false;
    const auto channels = static_cast<std::size_t>(settings_.channelCount);
    // The encoder takes a short last frame.
    if (!pending_.empty() && !encodeFrame(0, pending_.size() / channels)) return false;
    pending_.clear();
    // Null makes the encoder give up the packets it still holds, which must be written before the
    // trailer.
    if (!sendToEncoder(nullptr)) return false;
    const int status = ffmpeg_->av_write_trailer(container_);
    if (status < 0) return fail(status, "trailer");
    // The end of the file may still sit in the output buffer, so a full disk can first show here.
    const int released = releaseOutput();
    if (released < 0) return fail(released, "close");
    return true;
}

}  // namespace lumenvale
