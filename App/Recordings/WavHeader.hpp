#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace lumenvale {

// The canonical 44-byte RIFF/WAVE header of integer PCM audio, as the session recorder writes it.
struct WavHeader {
    static constexpr std::size_t byteSize = 44;
    // The RIFF size field holds data size + 36 in 32 bits, so this is the largest data size a header can describe.
    static constexpr std::uint64_t maxDataSize = 0xFFFFFFFFull - 36;

    std::uint32_t dataSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t bitsPerSample = 0;

    std::uint16_t blockAlign() const { return static_cast<std::uint16_t>(channelCount * (bitsPerSample / 8)); }
    std::uint32_t byteRate() const { return sampleRate * blockAlign(); }

    // All integers little-endian; byte rate and block align derived from the other fields.
    std::array<std::uint8_t, byteSize> bytes() const;

    // Reads a header of that layout (integer PCM, "fmt " of 16 bytes, "data" at offset 36); nothing otherwise.
    static std::optional<WavHeader> parse(std::span<const std::uint8_t> bytes);
    static std::optional<WavHeader> read(const std::filesystem::path& file);
    // The same from the start of an open file, whatever its offset.
    static std::optional<WavHeader> read(int descriptor);

    friend bool operator==(const WavHeader&, const WavHeader&) = default;
};

}  // namespace lumenvale
