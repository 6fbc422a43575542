#pragma once
#include <pulse/sample.h>

#include <optional>

#include "Core/Audio/AudioFormat.hpp"

namespace lumenvale {

// The server's description of 32-bit float samples in the machine's byte order at `format`'s rate and channel
// count; nothing when the server cannot take that rate or channel count.
std::optional<pa_sample_spec> pulseAudioFloatSampleFormat(const AudioFormat& format);

}  // namespace lumenvale
