// Measuring an audio file of the history, whatever it holds: the probe refuses it or gives a length that is a time,
// within the bounds the start's rebuild gives it, reading only through the demuxers of the formats recorded and
// imported; decoded to the end as the import does, a stated length never hides what decoded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "App/Recordings/RecordingAudioProbe.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::clearScratchFolder();
    const auto file = FuzzSupport::writeScratchFile("Recordings/20260307-100000-00000000.wav", data, size);
    for (const auto decode : {RecordingAudioProbe::Decode::whenLengthUnknown, RecordingAudioProbe::Decode::always}) {
        std::string failure;
        const auto measured = RecordingAudioProbe::measure(file, decode, &failure, RecordingAudioProbe::rebuildBounds);
        if (!measured) continue;
        FuzzSupport::require(std::isfinite(measured->duration) && measured->duration >= 0,
                             "a measured length that is not a time");
        FuzzSupport::require(std::isfinite(measured->statedDuration) && measured->statedDuration >= 0,
                             "a stated length that is not a time");
        FuzzSupport::require(measured->byteCount == static_cast<std::int64_t>(size), "the size is not the file's");
        FuzzSupport::require(measured->duration == 0 || (measured->sampleRate > 0 && measured->channelCount > 0),
                             "audio without a rate or channels");
    }
    return 0;
}
