#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;
struct AVFrame;

namespace lumenvale {

struct FFmpegFunctions;

// Encodes float samples to AAC in an MPEG-4 audio (.m4a) file with FFmpeg's own AAC encoder. The file is only
// complete after finish(); a writer dropped before that leaves a file without its index, which no player reads.
// Not thread-safe: one thread at a time.
class M4AFileWriter {
public:
    struct Settings {
        int sampleRate = 16000;
        int channelCount = 1;
        std::int64_t bitRate = 32000;
    };

    // Writes the file's header into `descriptor`, an empty file open for writing, from where on the writer writes
    // and seeks in it; the descriptor stays the caller's and must stay open until the writer is gone. Nothing on
    // failure, with FFmpeg's words in `error` (the loader's, when FFmpeg is missing).
    static std::unique_ptr<M4AFileWriter> create(int descriptor, const Settings& settings,
                                                 std::string* error = nullptr);
    ~M4AFileWriter();
    M4AFileWriter(const M4AFileWriter&) = delete;
    M4AFileWriter& operator=(const M4AFileWriter&) = delete;

    // Interleaved samples at the writer's rate and channel count; any number of whole frames per call.
    bool write(std::span<const float> interleaved);
    // Encodes what is left, writes the index and closes the file.
    bool finish();

    const std::string& errorMessage() const { return errorMessage_; }
    // The system's error behind the first failure (a full disk, say); empty when the library failed on its own.
    std::error_code systemError() const { return systemError_; }
    std::int64_t framesWritten() const { return framesEncoded_; }

private:
    M4AFileWriter() = default;
    bool encodeFrame(std::size_t offset, std::size_t frames);
    bool sendToEncoder(AVFrame* frame);
    bool fail(int code, const char* step);
    // Hands what the output buffer holds to the descriptor and frees it; the status of the last write.
    int releaseOutput();
    void close();

    int descriptor_ = -1;
    const FFmpegFunctions* ffmpeg_ = nullptr;
    AVFormatContext* container_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    Settings settings_;
    std::size_t frameSize_ = 1024;
    // Interleaved samples waiting for a whole encoder frame.
    std::vector<float> pending_;
    std::int64_t framesEncoded_ = 0;
    bool headerWritten_ = false;
    bool finished_ = false;
    std::string errorMessage_;
    std::error_code systemError_;
};

}  // namespace lumenvale
