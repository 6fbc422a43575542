#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumenvale {

// What a captioning session listens to: everything the computer plays, or a microphone (a given input device, or
// the default input at the time of the start).
class AudioSource {
public:
    enum class Kind { systemAudio, microphone };

    static AudioSource systemAudio() { return AudioSource(Kind::systemAudio, std::nullopt); }
    static AudioSource microphone(std::optional<std::uint32_t> deviceID = std::nullopt) {
        return AudioSource(Kind::microphone, deviceID);
    }

    Kind kind() const { return kind_; }
    bool isSystemAudio() const { return kind_ == Kind::systemAudio; }
    bool isMicrophone() const { return kind_ == Kind::microphone; }
    // The chosen input device of a microphone; empty for the default input and for system audio.
    std::optional<std::uint32_t> deviceID() const { return deviceID_; }

    // "systemAudio", or "microphone:" followed by the device number or "default".
    std::string logName() const;

    friend bool operator==(const AudioSource&, const AudioSource&) = default;

private:
    AudioSource(Kind kind, std::optional<std::uint32_t> deviceID) : kind_(kind), deviceID_(deviceID) {}

    Kind kind_;
    std::optional<std::uint32_t> deviceID_;
};

}  // namespace lumenvale

template <>
struct std::hash<lumenvale::AudioSource> {
    std::size_t operator()(const lumenvale::AudioSource& source) const noexcept;
};
