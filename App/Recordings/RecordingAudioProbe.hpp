#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumenvale {

// What an audio file of the history really holds, read from the file itself and never from the index.
namespace RecordingAudioProbe {

struct Measure {
    double duration = 0;  // seconds of audio; 0 when the file holds none
    std::int64_t byteCount = 0;
    std::int64_t sampleRate = 0;
    std::int64_t channelCount = 0;
};

// A session WAV as the recorder writes it, its length taken from the bytes after the header rather than the header's
// own count (a crash leaves that short). With `mayPatch` the header is completed to match, so the audio plays in
// full. Nothing for another kind of file, a link, or anything but a regular file.
std::optional<Measure> sessionWav(const std::filesystem::path& file, bool mayPatch);

enum class Decode {
    whenLengthUnknown,  // trusts a length the container states exactly
    always,             // decodes every file to the end, a WAV too, so a file that fails part-way is known
};

// Any audio file: a session WAV as above, anything else decoded far enough to know its length (what decoded before
// a failure counts). Nothing when it is no audio that can be read. `decodeFailure` receives the decoder's words
// when decoding stopped at an error before the end.
std::optional<Measure> measure(const std::filesystem::path& file, Decode decode = Decode::whenLengthUnknown,
                               std::string* decodeFailure = nullptr);

}  // namespace RecordingAudioProbe

}  // namespace lumenvale
