// Downloaded audio is data: whatever the bytes, opening them as a clip either refuses them or gives a reader that
// decodes in a usable format without crashing, reading only through the allowed demuxers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/Words/SoundClip.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    auto reader = SoundClip::openPlayable(bytes);
    if (!reader) return 0;
    FuzzSupport::require(reader->format().isValid(), "a playable clip without a usable format");
    FuzzSupport::require(reader->sourceFormat().sampleRate >= SoundClip::minimumSampleRate,
                         "a playable clip at a rate nobody hears");
    // Enough of it to reach the decoder's paths; a clip's length is the server's to state.
    std::vector<float> chunk(4096 * static_cast<std::size_t>(reader->format().channelCount));
    for (int i = 0; i < 64 && reader->read(chunk) > 0; ++i) {
    }
    FuzzSupport::require(reader->seek(0), "a playable clip that cannot go back to its start");
    return 0;
}
