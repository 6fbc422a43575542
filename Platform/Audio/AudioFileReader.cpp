/*
 * Decodes one audio track through FFmpeg into interleaved 32-bit float frames at a chosen rate and
 * channel count, from a path, from a descriptor with byte and time limits, or from bytes in
 * memory. Every way of opening ends in openContainer, which picks the track, sets up decoder and
 * converter and measures the length. Reading pulls packets through decoder and converter into a
 * pending buffer and serves callers from there. A seek empties that chain and restarts it slightly
 * early. The first failure's message is kept until a seek succeeds.
 */
#include "Platform/Audio/AudioFileReader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "Platform/Audio/FFmpegLibraries.hpp"
#include "Platform/Audio/FFmpegSupport.hpp"

namespace lumenvale {
namespace {

void report(AudioFileReader::OpenError* error, AudioFileReader::OpenError::Kind kind, std::string message) {
    if (error) *error = {kind, std::move(message)};
}

// Whether the file holds all `seconds` its container states. Uncompressed audio needs a known number of bytes;
// compressed audio needs an index of every packet whose last one lies inside the file. An MP3's Xing header or
// FLAC's stream information state a length with nothing to check it against, so a cut-off file keeps its claim.
bool holdsStatedLength(const FFmpegFunctions& ffmpeg, AVFormatContext* container, AVStream* stream, double seconds) {
    // A duration estimated from the bit rate is itself worked out from the file's size, so
    // comparing it with that size would prove nothing.
    if (container->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || !container->pb) return false;
    const std::int64_t fileSize = ffmpeg.avio_size(container->pb);
    if (fileSize <= 0) return false;
    const AVCodecParameters* codec = stream->codecpar;
    // Ten seconds of 16-bit stereo at 44100 Hz need 10 * 44100 * 2 * 16 / 8 = 1,764,000 bytes. The
    // file size includes headers, so the test can only show that the file is too short for its
    // claim.
    if (const int bits = ffmpeg.av_get_exact_bits_per_sample(codec->codec_id); bits > 0) {
        const double bytes = seconds * codec->sample_rate * codec->ch_layout.nb_channels * bits / 8;
        return bytes <= static_cast<double>(fileSize);
    }
    const int entries = ffmpeg.avformat_index_get_entries_count(stream);
    // An index with fewer entries than the stated packets says nothing about the missing ones, so
    // only a complete index is accepted as evidence.
    if (stream->nb_frames <= 0 || entries != stream->nb_frames) return false;
    const AVIndexEntry* last = ffmpeg.avformat_index_get_entry(stream, entries - 1);
    return last && last->pos + last->size <= fileSize;
}

// Puts the number together byte by byte, so the result is the same on a host of either byte order
// and the bytes need no alignment.
std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The bytes a RIFF WAV's "data" chunk states, read from the chunk headers; 0 when it states none or an open length.
// FFmpeg drops a stated length the file no longer holds, yet that length is what tells a file was cut short.
std::int64_t wavStatedDataBytes(const FFmpegFunctions& ffmpeg, AVIOContext* io) {
    // The demuxer shares this I/O context and expects it where it left off, so the position is
    // noted here and restored at the end.
    const std::int64_t resume = ffmpeg.avio_seek(io, 0, SEEK_CUR);
    if (resume < 0) return 0;
    const auto readAt = [&](std::int64_t at, unsigned char* bytes, int count) {
        return ffmpeg.avio_seek(io, at, SEEK_SET) == at && ffmpeg.avio_read(io, bytes, count) == count;
    };
    std::int64_t stated = 0;
    unsigned char header[12];
    if (readAt(0, header, 12) && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
        std::int64_t at = 12;
        // The bound ends the walk in a file made of endless tiny chunks. A failed or short header
        // read ends it too, with 0 as the answer.
        for (int chunk = 0; chunk < 64; ++chunk) {
            unsigned char head[8];
            if (!readAt(at, head, 8)) break;
            const std::uint32_t size = littleEndian32(head + 4);
            if (std::memcmp(head, "data", 4) == 0) {
                // All bits set is what a writer leaves when it does not know the length yet, so it
                // counts as nothing stated.
                if (size != 0xFFFFFFFFu) stated = size;
                break;
            }
            // Steps over the 8-byte header, the body and the pad byte that RIFF puts after an
            // odd-sized body. A 16-byte chunk at 12 leads to 36; a 27-byte one at 36 leads to 36 +
            // 8 + 27 + 1 = 72. The 64-bit sum cannot wrap as a 32-bit one could.
            at += 8 + static_cast<std::int64_t>(size) + (size & 1);
        }
    }
    ffmpeg.avio_seek(io, resume, SEEK_SET);
    return stated;
}

}  // namespace

// Bytes in memory as FFmpeg's I/O: reads and seeks over the buffer, nothing else.
struct AudioFileReader::MemorySource {
    const FFmpegFunctions* ffmpeg = nullptr;
    // Shared with the caller rather than copied; holding it here keeps the bytes alive for as long
    // as FFmpeg may read them.
    std::shared_ptr<const std::string> bytes;
    std::int64_t position = 0;
    AVIOContext* io = nullptr;

    ~MemorySource() {
        if (!io) return;
        // Freed through the context, not through the pointer first handed over, because FFmpeg may
        // have replaced the buffer. avio_context_free() leaves the buffer to its owner.
        av_freep(&io->buffer);
        ffmpeg->avio_context_free(&io);
    }

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto& source = *static_cast<MemorySource*>(opaque);
        const auto available = static_cast<std::int64_t>(source.bytes->size()) - source.position;
        // FFmpeg wants the end reported as AVERROR_EOF; a count of 0 does not mean the end to it.
        if (available <= 0) return AVERROR_EOF;
        const auto count = static_cast<int>(std::min<std::int64_t>(available, size));
        std::memcpy(buffer, source.bytes->data() + source.position, static_cast<std::size_t>(count));
        source.position += count;
        return count;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& source = *static_cast<MemorySource*>(opaque);
        const auto size = static_cast<std::int64_t>(source.bytes->size());
        // A size query, not a move: the position stays where it is.
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: target = offset; break;
            case SEEK_CUR: target = source.position + offset; break;
            case SEEK_END: target = size + offset; break;
            default: return AVERROR(EINVAL);
        }
        // A target equal to the size is allowed, and the next read there reports the end. Keeping
        // `position` within 0..size is what lets read() subtract and copy without further checks.
        if (target < 0 || target > size) return AVERROR(EINVAL);
        source.position = target;
        return target;
    }
};

// A file as FFmpeg's I/O, read through a descriptor opened here: counts what it reads and stops at the limits.
struct AudioFileReader::FileSource {
    const FFmpegFunctions* ffmpeg = nullptr;
    int fd = -1;
    std::int64_t size = 0;
    // Counts every byte delivered, so a stretch read again after a seek counts twice against
    // `maxBytes`.
    std::int64_t bytesRead = 0;
    std::int64_t maxBytes = INT64_MAX;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool limitReached = false;
    AVIOContext* io = nullptr;

    ~FileSource() {
        if (io) {
            av_freep(&io->buffer);
            ffmpeg->avio_context_free(&io);
        }
        if (fd >= 0) ::close(fd);
    }

    // `limitReached` is never reset, so once a limit is hit all later reads fail as well, and
    // stoppedByLimit() can still tell the reason afterwards.
    bool pastLimits() {
        if (bytesRead >= maxBytes || (deadline && std::chrono::steady_clock::now() >= *deadline)) limitReached = true;
        return limitReached;
    }

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto& source = *static_cast<FileSource*>(opaque);
        if (source.pastLimits()) return AVERROR_EXIT;
        // Cutting the request to what is left keeps the total from passing `maxBytes`: with 100
        // bytes left, a 65,536-byte request reads at most 100. The check above has ensured that
        // something is left, so a read of 0 really is the end of the file.
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, source.maxBytes - source.bytesRead));
        ssize_t got = 0;
        do {
            got = ::read(source.fd, buffer, wanted);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return AVERROR(errno);
        if (got == 0) return AVERROR_EOF;
        source.bytesRead += got;
        return static_cast<int>(got);
    }

    static int interrupted(void* opaque) { return static_cast<FileSource*>(opaque)->pastLimits() ? 1 : 0; }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& source = *static_cast<FileSource*>(opaque);
        if (whence & AVSEEK_SIZE) return source.size;
        const int origin = whence & ~AVSEEK_FORCE;
        if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return AVERROR(EINVAL);
        // lseek() accepts a place beyond the end of the file; the next read there gets 0 bytes and
        // reports the end.
        const off_t at = ::lseek(source.fd, static_cast<off_t>(offset), origin);
        return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
    }
};

std::unique_ptr<AudioFileReader> AudioFileReader::create(OpenError* error) {
    const FFmpegLibraryLoad& libraries = FFmpegLibraries::shared();
    if (!libraries.functions) {
        report(error, OpenError::Kind::cannotOpen, libraries.error);
        return nullptr;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    // Only a pointer to the shared function table is kept, and the destructor still calls through
    // it, so the table must outlive each reader.
    reader->ffmpeg_ = &*libraries.functions;
    return reader;
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::filesystem::path& file,
                                                       std::optional<AudioFormat> outputFormat, OpenError* error) {
    auto reader = create(error);
    if (!reader) return nullptr;
    return openContainer(std::move(reader), file.c_str(), outputFormat, error);
}

std::unique_ptr<AudioFileReader> AudioFileReader::openFile(const std::filesystem::path& file, FileLimits limits,
                                                           std::optional<AudioFormat> outputFormat, OpenError* error) {
    using Kind = OpenError::Kind;
    constexpr int bufferSize = 64 * 1024;
    // A path with a NUL inside is refused because open() would stop at it and open a different,
    // shorter path.
    if (limits.demuxers.empty() || file.native().find('\0') != std::string::npos) {
        report(error, Kind::cannotOpen, "no demuxer allowed, or no usable path");
        return nullptr;
    }
    auto reader = create(error);
    if (!reader) return nullptr;
    const FFmpegFunctions& ffmpeg = *reader->ffmpeg_;
    reader->file_ = std::make_unique<FileSource>();
    FileSource& source = *reader->file_;
    source.ffmpeg = &ffmpeg;
    source.maxBytes = limits.maxBytes;
    source.deadline = limits.deadline;
    // Never through a link, and never a FIFO or a device: only a regular file has an end.
    source.fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    // The check looks at the opened descriptor, not at the path, so the file that is judged is the
    // file that is read. O_NONBLOCK above lets the open of a FIFO return at once, so that it can
    // be turned away here instead of waiting for a writer.
    if (source.fd < 0 || ::fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        report(error, Kind::cannotOpen, source.fd < 0 ? FFmpegSupport::errorText(AVERROR(errno)) : "not a regular file");
        return nullptr;
    }
    source.size = static_cast<std::int64_t>(status.st_size);
    // The buffer must come from av_malloc() because FFmpeg may free or replace it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (buffer) {
        // The 0 makes the context read-only. The context keeps the bare address of `source`, which
        // stays valid when `reader` is moved because the FileSource lives on the heap.
        source.io = ffmpeg.avio_alloc_context(buffer, bufferSize, 0, &source, &FileSource::read, nullptr,
                                              &FileSource::seek);
        if (!source.io) av_free(buffer);
    }
    reader->container_ = ffmpeg.avformat_alloc_context();
    if (!source.io || !reader->container_) {
        report(error, Kind::cannotOpen, FFmpegSupport::errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    std::string allowed;
    for (const auto& name : limits.demuxers) allowed += (allowed.empty() ? "" : ",") + name;
    reader->container_->pb = source.io;
    // Marks `pb` as the caller's, so closing the container leaves it alone and ~FileSource frees
    // it.
    reader->container_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The container frees its whitelists itself, so each must be its own av_strdup() copy.
    reader->container_->format_whitelist = av_strdup(allowed.c_str());
    reader->container_->protocol_whitelist = av_strdup("");
    // FFmpeg also polls this while it works, so a deadline can end a long probe between reads.
    reader->container_->interrupt_callback = {&FileSource::interrupted, &source};
    // Stopped at a limit, the open fails with FFmpeg's "Immediate exit requested".
    return openContainer(std::move(reader), "", outputFormat, error);
}

// Only openFile() sets limits; a reader opened in another way has no `file_` and answers false.
bool AudioFileReader::stoppedByLimit() const { return file_ && file_->limitReached; }

std::unique_ptr<AudioFileReader> AudioFileReader::openMemory(std::shared_ptr<const std::string> bytes,
                                                             const std::vector<std::string>& demuxers,
                                                             std::optional<AudioFormat> outputFormat,
                                                             OpenError* error) {
    using Kind = OpenError::Kind;
    constexpr int bufferSize = 64 * 1024;
    if (!bytes || demuxers.empty()) {
        report(error, Kind::cannotOpen, "no bytes or no demuxer allowed");
        return nullptr;
    }
    auto reader = create(error);
    if (!reader) return nullptr;
    const FFmpegFunctions& ffmpeg = *reader->ffmpeg_;
    reader->memory_ = std::make_unique<MemorySource>();
    reader->memory_->ffmpeg = &ffmpeg;
    // The source takes over this reference to the bytes, so the caller may drop its own once the
    // call returns.
    reader->memory_->bytes = std::move(bytes);
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (buffer) {
        reader->memory_->io = ffmpeg.avio_alloc_context(buffer, bufferSize, 0, reader->memory_.get(),
                                                        &MemorySource::read, nullptr, &MemorySource::seek);
        if (!reader->memory_->io) av_free(buffer);
    }
    reader->container_ = ffmpeg.avformat_alloc_context();
    if (!reader->memory_->io || !reader->container_) {
        report(error, Kind::cannotOpen, FFmpegSupport::errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    std::string allowed;
    for (const auto& name : demuxers) allowed += (allowed.empty() ? "" : ",") + name;
    reader->container_->pb = reader->memory_->io;
    reader->container_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Nothing in memory may make FFmpeg open a file or an address of its own.
    reader->container_->format_whitelist = av_strdup(allowed.c_str());
    reader->container_->protocol_whitelist = av_strdup("");
    // What the bytes may make FFmpeg keep stays near their own size: it probes no more than they hold, and a few
    // streams with a small index are all a short clip has.
    const auto held = static_cast<std::int64_t>(reader->memory_->bytes->size());
    // 32 is the lowest value FFmpeg's probesize option takes, so tiny inputs are raised to it; a
    // 10,000-byte clip may be probed for 10,000 bytes.
    reader->container_->probesize = std::max<std::int64_t>(32, held);
    reader->container_->max_streams = 8;
    reader->container_->max_index_size = 256 * 1024;
    return openContainer(std::move(reader), "", outputFormat, error);
}

// The order matters: the decoder needs the chosen stream, and measureLength() needs the decoder
// and the output format. When a step fails, the reader is destroyed on return and releases
// whatever was set up so far.
std::unique_ptr<AudioFileReader> AudioFileReader::openContainer(std::unique_ptr<AudioFileReader> reader,
                                                                const char* file,
                                                                std::optional<AudioFormat> outputFormat,
                                                                OpenError* error) {
    const AVCodec* codec = reader->openAudioTrack(file, error);
    if (!codec || !reader->openDecoder(codec, outputFormat, error)) return nullptr;
    reader->measureLength();
    return reader;
}

// Returns the decoder for the best audio stream and stores that stream's index. When
// avformat_open_input() fails it frees the container and nulls `container_`, so the destructor
// finds nothing left to close.
const AVCodec* AudioFileReader::openAudioTrack(const char* file, OpenError* error) {
    using Kind = OpenError::Kind;
    const FFmpegFunctions& ffmpeg = *ffmpeg_;
    int status = ffmpeg.avformat_open_input(&container_, file, nullptr, nullptr);
    if (status < 0) {
        report(error, Kind::cannotOpen, FFmpegSupport::errorText(status));
        return nullptr;
    }
    status = ffmpeg.avformat_find_stream_info(container_, nullptr);
    if (status < 0) {
        report(error, Kind::cannotOpen, FFmpegSupport::errorText(status));
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    status = ffmpeg.av_find_best_stream(container_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // A container without audio gets its own error kind. Audio for which FFmpeg has no decoder is
    // reported as cannotDecode below.
    if (status == AVERROR_STREAM_NOT_FOUND) {
        report(error, Kind::noAudioTrack, FFmpegSupport::errorText(status));
        return nullptr;
    }
    if (status < 0 || !codec) {
        report(error, Kind::cannotDecode, FFmpegSupport::errorText(status < 0 ? status : AVERROR_DECODER_NOT_FOUND));
        return nullptr;
    }
    streamIndex_ = status;
    // Packets of the other streams, such as a video's pictures, would only be read and thrown
    // away; this lets the demuxer skip them.
    for (unsigned i = 0; i < container_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_) container_->streams[i]->discard = AVDISCARD_ALL;
    }
    return codec;
}

// Opens the decoder, settles the output format and builds the converter. Without a requested
// format the output keeps the source's rate and channel count, and only the sample type changes.
bool AudioFileReader::openDecoder(const AVCodec* codec, std::optional<AudioFormat> outputFormat, OpenError* error) {
    using Kind = OpenError::Kind;
    const FFmpegFunctions& ffmpeg = *ffmpeg_;
    decoder_ = ffmpeg.avcodec_alloc_context3(codec);
    if (!decoder_) {
        report(error, Kind::cannotDecode, FFmpegSupport::errorText(AVERROR(ENOMEM)));
        return false;
    }
    int status = ffmpeg.avcodec_parameters_to_context(decoder_, container_->streams[streamIndex_]->codecpar);
    if (status >= 0) status = ffmpeg.avcodec_open2(decoder_, codec, nullptr);
    if (status < 0) {
        report(error, Kind::cannotDecode, FFmpegSupport::errorText(status));
        return false;
    }
    const int rate = decoder_->sample_rate;
    const int channels = decoder_->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0) {
        report(error, Kind::cannotDecode, "the audio track states no rate or no channels");
        return false;
    }
    sourceFormat_ = {static_cast<double>(rate), channels};
    format_ = outputFormat.value_or(sourceFormat_);
    // The converter and FFmpeg's time bases take the rate as an int, so 44100.5 is refused. The
    // INT_MAX test comes before the cast because converting a double that does not fit is
    // undefined.
    if (!format_.isValid() || format_.sampleRate > INT_MAX ||
        format_.sampleRate != static_cast<double>(static_cast<int>(format_.sampleRate))) {
        report(error, Kind::cannotDecode, "the requested output format is not usable");
        return false;
    }
    if (!configureConverter()) {
        report(error, Kind::cannotDecode, errorMessage_);
        return false;
    }
    packet_ = ffmpeg.av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) {
        report(error, Kind::cannotDecode, FFmpegSupport::errorText(AVERROR(ENOMEM)));
        return false;
    }
    return true;
}

// Works out several measures of length that differ in how far they can be relied on: the stated
// frame count, whether the file bears it out, how many frames its size could hold, and the seconds
// it claims.
void AudioFileReader::measureLength() {
    const FFmpegFunctions& ffmpeg = *ffmpeg_;
    AVStream* stream = container_->streams[streamIndex_];
    const int rate = decoder_->sample_rate;
    const int channels = decoder_->ch_layout.nb_channels;
    const AVRational outputBase{1, static_cast<int>(format_.sampleRate)};
    // The stream's own duration goes before the container's, which covers all streams. A duration
    // of 480,000 in a 1/48000 time base is 10 s, so it becomes 160,000 frames at an output rate of
    // 16,000 Hz.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        frameCount_ = av_rescale_q(stream->duration, stream->time_base, outputBase);
    } else if (container_->duration != AV_NOPTS_VALUE && container_->duration > 0) {
        frameCount_ = av_rescale_q(container_->duration, AV_TIME_BASE_Q, outputBase);
    }
    const double statedSeconds = static_cast<double>(frameCount_) / format_.sampleRate;
    frameCountIsExact_ = frameCount_ > 0 && holdsStatedLength(ffmpeg, container_, stream, statedSeconds);
    // An upper bound, since headers count as audio here: 176,444 bytes of 16-bit stereo give
    // 44,111 frames, 11 of them from a 44-byte header. It is set only when output and source
    // formats agree, as otherwise file frames and output frames would differ in number. Formats
    // below 8 bits a sample give 0 bytes a frame and set nothing.
    if (const int bits = ffmpeg.av_get_exact_bits_per_sample(stream->codecpar->codec_id);
        bits > 0 && container_->pb && sourceFormat_ == format_) {
        const std::int64_t fileSize = ffmpeg.avio_size(container_->pb);
        const std::int64_t frameBytes = static_cast<std::int64_t>(bits) / 8 * channels;
        if (fileSize > 0 && frameBytes > 0) heldFrameCount_ = fileSize / frameBytes;
    }
    // A length guessed from the bit rate is not one the file states, so it is left out.
    if (container_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) statedSeconds_ = statedSeconds;
    const std::string_view demuxer = container_->iformat ? container_->iformat->name : "";
    const int exactBits = ffmpeg.av_get_exact_bits_per_sample(stream->codecpar->codec_id);
    // Lets decodeMore() cut a last, incomplete frame off a packet. Codecs without a fixed sample
    // size leave it unset, because their packets must not be trimmed.
    if (exactBits > 0 && decoder_->block_align > 0) wholeFrameBytes_ = decoder_->block_align;
    if (demuxer == "wav" && statedSeconds_ == 0 && wholeFrameBytes_ > 0 && container_->pb) {
        const std::int64_t bytes = wavStatedDataBytes(ffmpeg, container_->pb);
        // The whole-number division drops a partial frame: 176,402 bytes at 4 bytes a frame are
        // 44,100 frames, which is 1 s at 44,100 Hz. The source rate applies here, not the output
        // rate.
        statedSeconds_ = static_cast<double>(bytes / wholeFrameBytes_) / rate;
    }
    // In these bare streams each packet starts where the last one ended, so a jump in position
    // means skipped bytes. In containers that interleave or add headers such jumps are normal.
    packetsAdjoin_ = demuxer == "mp3" || demuxer == "aac" || demuxer == "ac3" || demuxer == "flac";
}

// Each of these calls accepts null, so a reader given up half-way through opening ends here as
// well. The container is closed while the source behind its `pb` still exists, because members are
// destroyed only after this body has run.
AudioFileReader::~AudioFileReader() {
    swr_free(&converter_);
    av_frame_free(&frame_);
    ffmpeg_->av_packet_free(&packet_);
    ffmpeg_->avcodec_free_context(&decoder_);
    ffmpeg_->avformat_close_input(&container_);
}

std::string AudioFileReader::codecName() const { return decoder_ && decoder_->codec ? decoder_->codec->name : ""; }

void AudioFileReader::fail(int code, const char* step) {
    // Later errors are often consequences of the first, so only the first one is kept.
    if (errorMessage_.empty()) errorMessage_ = std::string(step) + ": " + FFmpegSupport::errorText(code);
}

// Also called on each seek, so it starts by freeing the converter in use. On failure `converter_`
// is null again and errorMessage_ says why.
bool AudioFileReader::configureConverter() {
    swr_free(&converter_);
    // Zeroed: copying into a layout first frees what it holds.
    AVChannelLayout input{};
    // Some files state only a channel count. The usual layout for that count is assumed then, such
    // as stereo for 2, since mixing needs to know what each channel is.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&input, decoder_->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&input, &decoder_->ch_layout) < 0) {
        fail(AVERROR(ENOMEM), "channel layout");
        return false;
    }
    AVChannelLayout output{};
    av_channel_layout_default(&output, format_.channelCount);
    const int status =
        swr_alloc_set_opts2(&converter_, &output, AV_SAMPLE_FMT_FLT, static_cast<int>(format_.sampleRate), &input,
                            decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    av_channel_layout_uninit(&output);
    // Mixing down averages the channels rather than summing them, so a loud stereo file cannot clip in mono.
    if (status >= 0) av_opt_set_double(converter_, "rematrix_maxval", 1.0, 0);
    if (status < 0 || swr_init(converter_) < 0) {
        fail(status < 0 ? status : AVERROR(EINVAL), "converter");
        swr_free(&converter_);
        return false;
    }
    // Remembered so that convert() can notice a frame of another shape, which this converter could
    // not read correctly.
    converterInput_ = {decoder_->ch_layout.nb_channels, decoder_->sample_rate, decoder_->sample_fmt};
    return true;
}

std::size_t AudioFileReader::pendingFrames() const {
    // `pending_` holds interleaved samples and `pendingOffset_` counts those already handed out.
    // With 1,000 samples, 200 of them read, stereo has (1000 - 200) / 2 = 400 frames waiting.
    return (pending_.size() - pendingOffset_) / static_cast<std::size_t>(format_.channelCount);
}

// Fills as many whole frames as fit: 1,025 floats in stereo take 512 frames and the last float is
// not touched. Fewer frames than fit means the end or a failure, and frames decoded before a
// failure are still delivered.
std::size_t AudioFileReader::read(std::span<float> interleaved) {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const std::size_t wanted = interleaved.size() / channels;
    while (pendingFrames() < wanted && !ended_ && !failed()) {
        if (!decodeMore()) break;
    }
    const std::size_t frames = std::min(wanted, pendingFrames());
    if (frames > 0) {
        std::memcpy(interleaved.data(), pending_.data() + pendingOffset_, frames * channels * sizeof(float));
        pendingOffset_ += frames * channels;
        position_ += static_cast<std::int64_t>(frames);
    }
    // Read samples are erased only once they make up more than half of the buffer. Each erase then
    // moves fewer samples than it removes, so many small reads do not shift the whole buffer again
    // and again.
    if (pendingOffset_ == pending_.size()) {
        pending_.clear();
        pendingOffset_ = 0;
    } else if (pendingOffset_ > pending_.size() / 2) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingOffset_));
        pendingOffset_ = 0;
    }
    return frames;
}

// Produces at least one more decoded frame, or ends the stream. False at the end or on a failure.
bool AudioFileReader::decodeMore() {
    for (;;) {
        // Frames are taken out before a packet is put in. Reaching the packet code means the
        // decoder has asked for input, so it has room for the packet.
        const int received = ffmpeg_->avcodec_receive_frame(decoder_, frame_);
        // Success can still leave no new samples, when the converter holds them back or a seek
        // drops them; read() simply calls again.
        if (received == 0) {
            const bool converted = convert(frame_);
            av_frame_unref(frame_);
            return converted;
        }
        // The decoder has given up its last frame, but the converter may still hold a tail of
        // samples that belongs to the audio.
        if (received == AVERROR_EOF) {
            drainConverter();
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN)) {
            fail(received, "decode");
            return false;
        }
        if (demuxerEnded_) {
            // The decoder was told the input ended but asks for more: treat it as the end.
            drainConverter();
            ended_ = true;
            return false;
        }
        const int status = ffmpeg_->av_read_frame(container_, packet_);
        if (status < 0) {
            // Some demuxers report a different error when the input runs out, so an I/O context at
            // its end also counts as the end of the input.
            if (status != AVERROR_EOF && !(container_->pb && ffmpeg_->avio_feof(container_->pb))) {
                fail(status, "read");
                return false;
            }
            demuxerEnded_ = true;
            // A null packet tells the decoder that the input is over. The loop then goes on to
            // collect the frames it still held back.
            ffmpeg_->avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (packet_->stream_index == streamIndex_) {
            // Comes before the trimming below, because it needs the packet's full size to know
            // where the next one should start.
            noteSkippedBytes();
            // A file cut inside a frame ends in a packet with part of one: the whole frames before it are the audio.
            if (wholeFrameBytes_ > 0) packet_->size -= packet_->size % wholeFrameBytes_;
            // With 4-byte frames a packet of 4,098 bytes has been trimmed to 4,096, and one of 3
            // bytes to 0. An empty packet is not sent, as the decoder would not take it for audio,
            // and counts as done.
            const int sent = packet_->size > 0 ? ffmpeg_->avcodec_send_packet(decoder_, packet_) : 0;
            // A damaged packet is skipped, as players do; the frames around it still play.
            if (sent == AVERROR_INVALIDDATA) noteGap(packet_->size);
            // The packet is released before leaving, since the release after this block is not
            // reached on this path.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                ffmpeg_->av_packet_unref(packet_);
                fail(sent, "decode");
                return false;
            }
        }
        ffmpeg_->av_packet_unref(packet_);
    }
}

// Reports the bytes between two adjoining packets as a gap. A negative `pos` means the demuxer
// does not know the place, and a negative `lastPacketEnd_` that no packet has been seen since a
// seek, so neither is compared.
void AudioFileReader::noteSkippedBytes() {
    if (!packetsAdjoin_ || packet_->pos < 0) return;
    if (lastPacketEnd_ >= 0 && packet_->pos > lastPacketEnd_) noteGap(packet_->pos - lastPacketEnd_);
    lastPacketEnd_ = packet_->pos + packet_->size;
}

void AudioFileReader::noteGap(std::int64_t bytes) {
    // Turns bytes into time at the average bit rate: 417 bytes at 128,000 bit/s are 417 * 8 /
    // 128000, about 0.026 s. With no known rate the gap is still recorded, with 0 seconds.
    const std::int64_t bitRate = container_->bit_rate;
    const double seconds = bitRate > 0 ? static_cast<double>(bytes) * 8 / static_cast<double>(bitRate) : 0.0;
    // The gap's place in output frames: those already handed out plus those still waiting in the
    // buffer.
    const std::int64_t decoded = position_ + static_cast<std::int64_t>(pendingFrames());
    // Damaged bytes in a row are one stretch.
    if (!gaps_.empty() && gaps_.back().atFrame == decoded) {
        gaps_.back().seconds += seconds;
    } else {
        gaps_.push_back({decoded, seconds});
    }
}

bool AudioFileReader::convert(AVFrame* frame) {
    // An empty frame is no error; returning before the seek handling leaves the target for the
    // first frame that has samples.
    if (frame->nb_samples <= 0) return true;
    // MP3 frames may change channels or rate part way, and a WAV or MP4 passes them on as they are.
    if (ConverterInput{frame->ch_layout.nb_channels, frame->sample_rate, frame->format} != converterInput_) {
        fail(AVERROR_INVALIDDATA, "convert");
        return false;
    }
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    if (seekTarget_) {
        // The first frame after a seek says where it starts; whatever lies before the target is dropped.
        const std::int64_t ts = frame->best_effort_timestamp;
        const AVStream* stream = container_->streams[streamIndex_];
        std::int64_t skip = 0;
        // With the target at frame 16,000 and a first decoded frame at 12,800, the next 3,200
        // frames are dropped. Without a timestamp the start is unknown and nothing is dropped.
        if (ts != AV_NOPTS_VALUE) {
            const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            const std::int64_t at =
                av_rescale_q(ts - start, stream->time_base, AVRational{1, static_cast<int>(format_.sampleRate)});
            skip = std::max<std::int64_t>(0, *seekTarget_ - at);
        }
        dropFrames_ = skip;
        seekTarget_.reset();
    }
    // An upper bound that includes samples the converter still holds from earlier frames. The
    // buffer is grown to it and cut back below to what was really produced.
    const int capacity = swr_get_out_samples(converter_, frame->nb_samples);
    if (capacity < 0) {
        fail(capacity, "convert");
        return false;
    }
    const std::size_t before = pending_.size();
    pending_.resize(before + static_cast<std::size_t>(capacity) * channels);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + before);
    // The output is packed, so a single pointer is enough; the input may be planar, and
    // extended_data reaches all of its channels.
    const int produced = swr_convert(converter_, &out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
    if (produced < 0) {
        pending_.resize(before);
        fail(produced, "convert");
        return false;
    }
    pending_.resize(before + static_cast<std::size_t>(produced) * channels);
    dropLeadingFrames(before);
    return true;
}

// Passing no input makes the converter release what it kept for resampling. Without this the last
// moments of the audio would be missing whenever the rate changes.
bool AudioFileReader::drainConverter() {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const int capacity = swr_get_out_samples(converter_, 0);
    if (capacity <= 0) return true;
    const std::size_t before = pending_.size();
    pending_.resize(before + static_cast<std::size_t>(capacity) * channels);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + before);
    const int produced = swr_convert(converter_, &out, capacity, nullptr, 0);
    // A failed conversion counts as 0 frames, which puts the buffer back to its former size.
    pending_.resize(before + static_cast<std::size_t>(std::max(produced, 0)) * channels);
    dropLeadingFrames(before);
    return produced >= 0;
}

// Drops the frames a seek still has to skip from the samples appended at `from`.
void AudioFileReader::dropLeadingFrames(std::size_t from) {
    if (dropFrames_ <= 0) return;
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const std::size_t appended = (pending_.size() - from) / channels;
    // The drop may span several calls: with 3,200 frames to skip and 1,024 appended each time,
    // three calls drop everything, and the fourth drops 128 and keeps 896.
    const std::size_t drop = std::min<std::size_t>(appended, static_cast<std::size_t>(dropFrames_));
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(from),
                   pending_.begin() + static_cast<std::ptrdiff_t>(from + drop * channels));
    dropFrames_ -= static_cast<std::int64_t>(drop);
}

// Moves to an output frame; negative values mean the start. Nothing is decoded here: the target is
// stored, and the next converted frame decides how much has to be dropped.
bool AudioFileReader::seek(std::int64_t frame) {
    frame = std::max<std::int64_t>(frame, 0);
    AVStream* stream = container_->streams[streamIndex_];
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Compressed formats decode a frame properly only after the one before it (overlapping transforms), so the
    // decode starts a little earlier and drops the lead-in.
    const auto preroll = static_cast<std::int64_t>(format_.sampleRate * 0.2);
    // Frame 16,000 at 16,000 Hz backs up 3,200 frames to 12,800, which is 38,400 in a 1/48000 time
    // base. Targets within the first 0.2 s start at 0. Adding `start` matters for streams whose
    // timestamps do not begin at zero.
    const std::int64_t ts =
        start + av_rescale_q(std::max<std::int64_t>(frame - preroll, 0),
                             AVRational{1, static_cast<int>(format_.sampleRate)}, stream->time_base);
    // BACKWARD asks for a point at or before `ts`. Surplus frames in front can be dropped, but
    // frames after the target could not be won back.
    const int status = ffmpeg_->av_seek_frame(container_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    if (status < 0) {
        fail(status, "seek");
        return false;
    }
    // Also brings a decoder that was told its input had ended back to accepting packets, so
    // seeking works after the end was reached.
    ffmpeg_->avcodec_flush_buffers(decoder_);
    // A fresh converter forgets the samples it held from before the seek.
    if (!configureConverter()) return false;
    // These samples belong to the old position and would otherwise be served as if they came from
    // the new one.
    pending_.clear();
    pendingOffset_ = 0;
    demuxerEnded_ = false;
    ended_ = false;
    // Forgets the last packet, so that the jump made by the seek is not taken for skipped bytes.
    lastPacketEnd_ = -1;
    errorMessage_.clear();
    // Clears what an earlier seek still had to drop; convert() sets a new count once it sees the
    // first frame.
    dropFrames_ = 0;
    seekTarget_ = frame;
    position_ = frame;
    return true;
}

}  // namespace lumenvale
