/*
 * Converts between the header fields and their fixed 44-byte layout, and reads that layout from a
 * file. Reading by path opens the file and passes its descriptor on; that read fills a buffer and
 * hands it to the parser, so the same checks apply on each way in. Files with another chunk before
 * "data" are turned down rather than searched. The stored RIFF size, byte rate and block align are
 * not compared with the other fields, so writing a parsed header again may give different bytes.
 */
#include "App/Recordings/WavHeader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumenvale {
namespace {

// Shifting the value out byte by byte gives little-endian order whatever the byte order of the
// machine.
void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Does no bounds check: the caller must have made sure that four bytes follow the offset, as parse
// does with its size test.
bool tagAt(std::span<const std::uint8_t> bytes, std::size_t offset, const char* tag) {
    return std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

}  // namespace

std::array<std::uint8_t, WavHeader::byteSize> WavHeader::bytes() const {
    std::array<std::uint8_t, byteSize> out{};
    std::memcpy(out.data(), "RIFF", 4);
    // The RIFF size leaves out its own tag and size field, 8 of the 44 bytes: 1000 bytes of audio
    // give 1036. Above maxDataSize the sum would wrap around.
    put32(out.data() + 4, dataSize + 36);
    std::memcpy(out.data() + 8, "WAVE", 4);
    std::memcpy(out.data() + 12, "fmt ", 4);
    put32(out.data() + 16, 16);
    put16(out.data() + 20, 1);
    put16(out.data() + 22, channelCount);
    put32(out.data() + 24, sampleRate);
    put32(out.data() + 28, byteRate());
    put16(out.data() + 32, blockAlign());
    put16(out.data() + 34, bitsPerSample);
    std::memcpy(out.data() + 36, "data", 4);
    put32(out.data() + 40, dataSize);
    return out;
}

std::optional<WavHeader> WavHeader::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < byteSize) return std::nullopt;
    if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE") || !tagAt(bytes, 12, "fmt ") ||
        !tagAt(bytes, 36, "data")) {
        return std::nullopt;
    }
    if (get32(bytes.data() + 16) != 16 || get16(bytes.data() + 20) != 1) return std::nullopt;
    WavHeader header;
    header.channelCount = get16(bytes.data() + 22);
    header.sampleRate = get32(bytes.data() + 24);
    header.bitsPerSample = get16(bytes.data() + 34);
    header.dataSize = get32(bytes.data() + 40);
    // Samples must fill whole bytes because blockAlign divides by 8: 12 bits would count as a
    // single byte.
    if (header.channelCount == 0 || header.sampleRate == 0 || header.bitsPerSample == 0 ||
        header.bitsPerSample % 8 != 0) {
        return std::nullopt;
    }
    return header;
}

std::optional<WavHeader> WavHeader::read(const std::filesystem::path& file) {
    // Non-blocking and only a regular file: a FIFO in its place can neither hold the open nor the read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    auto header = regular ? read(fd) : std::nullopt;
    ::close(fd);
    return header;
}

std::optional<WavHeader> WavHeader::read(int descriptor) {
    std::array<std::uint8_t, byteSize> buffer{};
    std::size_t filled = 0;
    while (filled < byteSize) {
        // pread takes its own offset and leaves the descriptor's position where the caller had it.
        // A short read continues at the first byte still missing.
        const ssize_t count = ::pread(descriptor, buffer.data() + filled, byteSize - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) continue;
        // Zero means the file ends before a full header, which is treated like a read error.
        if (count <= 0) return std::nullopt;
        filled += static_cast<std::size_t>(count);
    }
    return parse(buffer);
}

}  // namespace lumenvale
