#pragma once
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/Audio/AudioFormat.hpp"

struct AVFormatContext;
struct AVCodec;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace lumenvale {

struct FFmpegFunctions;

// Decodes the first audio track of any file FFmpeg can read into interleaved 32-bit float samples, at the track's
// own rate and channel count or converted to a requested one. Reads on demand, so a long file is never held in
// memory. Not thread-safe: one thread at a time.
class AudioFileReader {
public:
    struct OpenError {
        enum class Kind {
            cannotOpen,    // missing, unreadable, not a container FFmpeg knows, or FFmpeg itself is missing
            noAudioTrack,  // a container without any audio stream
            cannotDecode,  // an audio stream without a usable decoder
        };
        Kind kind;
        std::string message;  // FFmpeg's own words (the loader's, when FFmpeg is missing), for logs and details
    };

    // `outputFormat` converts (resamples and mixes) to that rate and channel count; by default the track's own.
    static std::unique_ptr<AudioFileReader> open(const std::filesystem::path& file,
                                                 std::optional<AudioFormat> outputFormat = std::nullopt,
                                                 OpenError* error = nullptr);
    // What a file from a folder anyone can fill may make FFmpeg do: only the named demuxers read it (as
    // openMemory's), through the reader's own I/O on the file itself (no protocol, so no playlist reaches another
    // file), and it stops with an error once it has read `maxBytes` or the monotonic clock passes `deadline`.
    struct FileLimits {
        std::vector<std::string> demuxers;
        std::int64_t maxBytes = INT64_MAX;
        std::optional<std::chrono::steady_clock::time_point> deadline;
    };
    static std::unique_ptr<AudioFileReader> openFile(const std::filesystem::path& file, FileLimits limits,
                                                     std::optional<AudioFormat> outputFormat = std::nullopt,
                                                     OpenError* error = nullptr);
    // The same over bytes in memory, read by FFmpeg through the reader's own I/O (no file, no protocol): the
    // bytes are data from elsewhere, so only the named demuxers ("mp3", "mov" for MP4/M4A, "wav", "ogg") may read
    // them. An empty list allows none.
    static std::unique_ptr<AudioFileReader> openMemory(std::shared_ptr<const std::string> bytes,
                                                       const std::vector<std::string>& demuxers,
                                                       std::optional<AudioFormat> outputFormat = std::nullopt,
                                                       OpenError* error = nullptr);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // The format of the samples read() gives.
    const AudioFormat& format() const { return format_; }
    // The track's own format, before any conversion.
    const AudioFormat& sourceFormat() const { return sourceFormat_; }
    // The length in output frames as the container states it (0 when it does not say); a decode may end a little
    // earlier or later for compressed formats.
    std::int64_t frameCount() const { return frameCount_; }
    // The length in seconds the container states outright (a header's count or an index), 0 when it states none or
    // only guesses from the bit rate; a file cut short decodes to less.
    double statedSeconds() const { return statedSeconds_; }
    // A stretch of the file the decoder could not read and skipped: where it lies in the decoded audio (output
    // frames before it) and roughly how much audio its bytes held (0 when the bit rate is unknown).
    struct Gap {
        std::int64_t atFrame = 0;
        double seconds = 0;
    };
    // The stretches skipped so far (packets the decoder refused, and bytes between the packets of a raw MP3, AAC,
    // AC-3 or FLAC stream), in the order they were met; the jump of a seek is none.
    const std::vector<Gap>& gaps() const { return gaps_; }
    // For uncompressed audio, the frames the file's bytes can hold at most (its header's few bytes counted in), known
    // without decoding; 0 for compressed audio or a converted output.
    std::int64_t heldFrameCount() const { return heldFrameCount_; }
    // Whether the file limits stopped the reading.
    bool stoppedByLimit() const;
    // Whether frameCount() is the length the file holds: the container counts every frame and the file still has
    // the bytes for them. A length guessed from the bit rate, or one a cut-off file no longer holds, is not; the
    // caller counts the decoded frames then.
    bool frameCountIsExact() const { return frameCountIsExact_; }
    std::string codecName() const;

    // Fills `interleaved` from its start with whole frames (size ÷ channels at most) and returns how many it
    // wrote. Fewer than asked only at the end of the file or on a read error; failed() tells the two apart.
    std::size_t read(std::span<float> interleaved);
    bool failed() const { return !errorMessage_.empty(); }
    const std::string& errorMessage() const { return errorMessage_; }
    bool atEnd() const { return ended_ && pendingFrames() == 0; }

    // The output frame the next read() starts at.
    std::int64_t position() const { return position_; }
    // Moves to an output frame; the next read starts exactly there (or at the end when past it). False when the
    // file cannot seek, leaving the position unknown until the next successful seek.
    bool seek(std::int64_t frame);

private:
    struct MemorySource;
    struct FileSource;

    AudioFileReader() = default;
    // A reader with the FFmpeg functions to read with, or nothing when they cannot be loaded.
    static std::unique_ptr<AudioFileReader> create(OpenError* error);
    static std::unique_ptr<AudioFileReader> openContainer(std::unique_ptr<AudioFileReader> reader, const char* file,
                                                          std::optional<AudioFormat> outputFormat, OpenError* error);
    // Opens the container and picks its audio track (the others are skipped): the track's codec, or nothing.
    const AVCodec* openAudioTrack(const char* file, OpenError* error);
    // The decoder, the output format and its converter, the packet and frame to decode through.
    bool openDecoder(const AVCodec* codec, std::optional<AudioFormat> outputFormat, OpenError* error);
    // What the file states of its length, and how its packets lie.
    void measureLength();
    bool configureConverter();
    bool decodeMore();
    bool receiveFrames();
    // Records a gap when the packet just read starts past where the one before it ended.
    void noteSkippedBytes();
    // Records `bytes` of the track the decoder could not use, where the decoded audio stands now.
    void noteGap(std::int64_t bytes);
    bool convert(AVFrame* frame);
    bool drainConverter();
    void dropLeadingFrames(std::size_t from);
    std::size_t pendingFrames() const;
    void fail(int code, const char* step);

    // The bytes openMemory() reads; freed after the destructor closed the container that reads through them.
    std::unique_ptr<MemorySource> memory_;
    std::unique_ptr<FileSource> file_;
    const FFmpegFunctions* ffmpeg_ = nullptr;
    AVFormatContext* container_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* converter_ = nullptr;
    // What the converter was set up to read; a frame that differs would make it read planes the frame lacks.
    struct ConverterInput {
        int channels = 0;
        int sampleRate = 0;
        int sampleFormat = -1;
        bool operator==(const ConverterInput&) const = default;
    };
    ConverterInput converterInput_;
    int streamIndex_ = -1;

    AudioFormat format_;
    AudioFormat sourceFormat_;
    std::int64_t frameCount_ = 0;
    bool frameCountIsExact_ = false;
    double statedSeconds_ = 0;
    std::int64_t heldFrameCount_ = 0;

    // Converted samples not read yet, from pendingOffset_ on.
    std::vector<float> pending_;
    std::size_t pendingOffset_ = 0;
    std::int64_t position_ = 0;
    // After a seek: output frames still to drop before the target, once the first decoded frame said where it is.
    std::optional<std::int64_t> seekTarget_;
    std::int64_t dropFrames_ = 0;
    // Where the last packet of the track ended in the file, to see the bytes the demuxer skipped; -1 when unknown.
    std::int64_t lastPacketEnd_ = -1;
    // Whether the track's packets lie back to back in the file, so that bytes between them were skipped.
    bool packetsAdjoin_ = false;
    // For uncompressed audio, the bytes of one frame: a packet cut inside a frame sends only the whole ones.
    int wholeFrameBytes_ = 0;
    std::vector<Gap> gaps_;
    bool demuxerEnded_ = false;
    bool ended_ = false;
    std::string errorMessage_;
};

}  // namespace lumenvale
