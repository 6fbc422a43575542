/*
 * Builds a source's log name and a hash from the same two fields that equality compares.
 */
#include "App/Audio/AudioSource.hpp"

namespace lumenvale {

std::string AudioSource::logName() const {
    if (isSystemAudio()) return "systemAudio";
    return "microphone:" + (deviceID_ ? std::to_string(*deviceID_) : std::string("default"));
}

}  // namespace lumenvale

std::size_t std::hash<lumenvale::AudioSource>::operator()(const lumenvale::AudioSource& source) const noexcept {
    const std::size_t kind = source.isSystemAudio() ? 0 : 1;
    // Bit 32 keeps "no device" apart from every device number.
    const std::size_t device = source.deviceID() ? (std::size_t{1} << 32) | *source.deviceID() : 0;
    // Doubling leaves bit 0 for the kind: system audio combines to 0, the default microphone to 1.
    return std::hash<std::size_t>()(device * 2 + kind);
}
