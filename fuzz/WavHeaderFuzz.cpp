// The WAV header reader, on bytes and on a file: a header it accepts is written back to the same fields.
#include <cstddef>
#include <cstdint>
#include <span>

#include "App/Recordings/WavHeader.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto parsed = WavHeader::parse(input);
    const auto file = FuzzSupport::writeScratchFile("input.wav", data, size);
    FuzzSupport::require(WavHeader::read(file) == parsed, "reading the file and parsing its bytes disagree");
    if (!parsed) return 0;

    const auto written = parsed->bytes();
    FuzzSupport::require(WavHeader::parse(written) == parsed, "a written header reads back differently");
    // Only the sizes and rates derived from the other fields may differ from what was read.
    for (std::size_t i = 0; i < WavHeader::byteSize; ++i) {
        const bool derived = (i >= 4 && i < 8) || (i >= 28 && i < 34);
        FuzzSupport::require(derived || written[i] == input[i], "a written header changes a field it read");
    }
    return 0;
}
