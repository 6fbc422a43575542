#pragma once
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// What an audio file of the history really holds, read from the file itself and never from the index.
namespace RecordingAudioProbe {

struct Measure {
    double duration = 0;  // seconds of audio; 0 when the file holds none
    std::int64_t byteCount = 0;
    std::int64_t sampleRate = 0;
    std::int64_t channelCount = 0;
    // The length the container states outright, 0 when it states none: more than `duration` when the file ended
    // before the audio it announces.
    double statedDuration = 0;
    // Where the first stretch the decoder skipped lies in the audio (seconds), when it skipped any; `skippedSeconds`
    // is roughly how much all of them held (0 when their bytes do not tell).
    std::optional<double> firstGapAt;
    double skippedSeconds = 0;
    // False when the bounds stopped the probe first: `duration` is what decoded until then.
    bool complete = true;
};

// The formats a recording can be in: the session's WAV and the M4A it is compressed into, and the audio the import
// offers (MP3, AAC, FLAC, Ogg and Opus, AIFF, CAF, WMA, MP4 and 3GP, AMR, WebM and Matroska, AC-3). FFmpeg's
// demuxer names; playlists and every other format are refused.
const std::vector<std::string>& recordingDemuxers();

// How much one probe may read and how long it may take; none by default.
struct Bounds {
    std::int64_t bytes = INT64_MAX;
    std::optional<double> seconds;
};

// What the start's rebuild spends on one file at most: a file that needs more is listed with what is known.
inline constexpr Bounds rebuildBounds{256ll * 1024 * 1024, 5.0};

// A session WAV as the recorder writes it, its length taken from the bytes after the header rather than the header's
// own count (a crash leaves that short), up to the first hole of a sparse file: a length no audio backs is not one. With `mayPatch` the header is completed to match, so the audio plays in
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
                               std::string* decodeFailure = nullptr, Bounds bounds = {});

}  // namespace RecordingAudioProbe

}  // namespace lumenvale
