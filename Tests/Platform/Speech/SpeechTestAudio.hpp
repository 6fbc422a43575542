#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumenvale::testing {

inline const char* librivoxDir() { return "/usr/share/pocketsphinx/test/data/librivox/"; }

// The 16-bit samples of a PCM WAV file's "data" chunk; empty when the file cannot be read.
inline std::vector<std::int16_t> readWavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + offset + 4, 4);
        if (std::memcmp(bytes.data() + offset, "data", 4) == 0) {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset - 8) / 2;
            std::vector<std::int16_t> samples(count);
            std::memcpy(samples.data(), bytes.data() + offset + 8, count * 2);
            return samples;
        }
        offset += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace lumenvale::testing
