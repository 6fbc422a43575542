#include "App/Recordings/RecordingAudioProbe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "App/Recordings/WavHeader.hpp"
#include "Platform/Audio/AudioFileReader.hpp"

namespace lumenvale::RecordingAudioProbe {
namespace {

// The bytes of the file up to its first hole from `from` on: bytes past a hole were never written, so a file made
// with a false length holds no audio there.
std::uint64_t backedBytes(int fd, std::uint64_t size, std::uint64_t from) {
    if (const off_t hole = ::lseek(fd, static_cast<off_t>(from), SEEK_HOLE); hole >= 0) {
        return std::min<std::uint64_t>(size, static_cast<std::uint64_t>(hole));
    }
    return size;
}

std::optional<std::uint64_t> backedBytes(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::uint64_t> backed;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        backed = backedBytes(fd, static_cast<std::uint64_t>(status.st_size), 0);
    }
    ::close(fd);
    return backed;
}

std::optional<Measure> measureOpenWav(int fd, bool mayPatch) {
    // Only a regular file: a FIFO or device in its place could block the read or never end.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < static_cast<off_t>(WavHeader::byteSize)) return std::nullopt;
    auto header = WavHeader::read(fd);
    if (!header || header->blockAlign() == 0 || header->sampleRate == 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t backed = backedBytes(fd, size, WavHeader::byteSize);
    std::uint64_t dataBytes = backed - WavHeader::byteSize;
    dataBytes = std::min<std::uint64_t>(dataBytes, WavHeader::maxDataSize);
    dataBytes -= dataBytes % header->blockAlign();
    if (dataBytes != header->dataSize && mayPatch) {
        WavHeader patched = *header;
        patched.dataSize = static_cast<std::uint32_t>(dataBytes);
        const auto bytes = patched.bytes();
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) ::fsync(fd);
    }
    const double frames = static_cast<double>(dataBytes / header->blockAlign());
    return Measure{frames / header->sampleRate, static_cast<std::int64_t>(size), header->sampleRate,
                   header->channelCount};
}

}  // namespace

std::optional<Measure> sessionWav(const std::filesystem::path& file, bool mayPatch) {
    if (file.empty() || file.native().find('\0') != std::string::npos) return std::nullopt;
    // A link in place of the file is never followed: the file checked is the file opened. Non-blocking, so that a
    // FIFO without a writer cannot hold the open.
    const int fd =
        ::open(file.c_str(), (mayPatch ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    auto measured = measureOpenWav(fd, mayPatch);
    ::close(fd);
    return measured;
}

const std::vector<std::string>& recordingDemuxers() {
    static const std::vector<std::string> names = {"wav",  "mov",  "mp3", "aac", "flac",     "ogg",
                                                   "aiff", "caf",  "asf", "amr", "matroska", "ac3"};
    return names;
}

std::optional<Measure> measure(const std::filesystem::path& file, Decode decode, std::string* decodeFailure,
                               Bounds bounds) {
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::regular) {
        return std::nullopt;
    }
    if (decode == Decode::whenLengthUnknown) {
        if (auto wav = sessionWav(file, false)) return wav;
    }
    AudioFileReader::FileLimits limits{recordingDemuxers(), bounds.bytes, std::nullopt};
    if (bounds.seconds) {
        limits.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(*bounds.seconds));
    }
    auto reader = AudioFileReader::openFile(file, limits);
    if (!reader || reader->format().sampleRate <= 0 || reader->format().channelCount <= 0) return std::nullopt;
    std::int64_t frames = reader->frameCount();
    // Uncompressed audio whose header states more than the file holds is as long as its bytes: no decoding needed
    // to know it, however large the file.
    const bool held = decode == Decode::whenLengthUnknown && frames > 0 && reader->heldFrameCount() > 0;
    if (held) frames = std::min(frames, reader->heldFrameCount());
    const bool decodes = decode == Decode::always || frames <= 0 || (!reader->frameCountIsExact() && !held);
    if (decodes) {
        std::vector<float> chunk(4096 * static_cast<std::size_t>(reader->format().channelCount));
        frames = 0;
        while (const std::size_t got = reader->read(chunk)) frames += static_cast<std::int64_t>(got);
        if (reader->failed() && !reader->stoppedByLimit() && decodeFailure != nullptr) {
            *decodeFailure = reader->errorMessage();
        }
    }
    const auto size = std::filesystem::file_size(file, error);
    // Uncompressed audio is only as long as the bytes written before the file's first hole, however it was read.
    if (const std::int64_t held = reader->heldFrameCount(); held > 0 && !error && size > 0) {
        if (const auto backed = backedBytes(file); backed && *backed < size) {
            const auto backedFrames = static_cast<std::int64_t>(static_cast<long double>(held) * *backed / size);
            frames = std::min(frames, backedFrames);
        }
    }
    double duration = static_cast<double>(frames) / reader->format().sampleRate;
    if (!std::isfinite(duration) || duration < 0) duration = 0;
    Measure measured{duration, error ? 0 : static_cast<std::int64_t>(size),
                     static_cast<std::int64_t>(reader->sourceFormat().sampleRate),
                     static_cast<std::int64_t>(reader->sourceFormat().channelCount)};
    measured.statedDuration = reader->statedSeconds();
    if (const auto& gaps = reader->gaps(); !gaps.empty()) {
        measured.firstGapAt = static_cast<double>(gaps.front().atFrame) / reader->format().sampleRate;
        for (const auto& gap : gaps) measured.skippedSeconds += gap.seconds;
    }
    // A length the container states and the file's bytes back needs no reading: it is whole whatever the bounds.
    measured.complete = !decodes || !reader->stoppedByLimit();
    return measured;
}

}  // namespace lumenvale::RecordingAudioProbe
