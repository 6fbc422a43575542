#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/AudioOutput.hpp"
#include "Platform/Audio/AudioPlaybackEngine.hpp"

namespace lumenvale {

// A short clip played once from its start: the reader through an AudioPlaybackEngine as one segment at rate 1,
// without pre-gain. Made and dropped on one thread (the main one); dropping it stops the sound.
class SoundClip {
public:
    // The containers a downloaded or themed clip may be in: MP3, MP4/M4A, WAV, Ogg.
    static const std::vector<std::string>& allowedDemuxers();

    // A clip is a word or an alert: a few seconds. Larger bytes are refused unread.
    static constexpr std::size_t maximumBytes = 2 * 1024 * 1024;

    // Whether the bytes start as an allowed container does and every size its header states before the audio lies
    // inside them: ID3 tags and what follows them, WAV chunks, MP4 boxes, their sample tables and the samples those
    // state together, an Ogg page. A decoder trusts those sizes and allocates them, so bytes that claim more than
    // they hold never reach it. An MP3's frames also all state the channels and rate of its first, in headers FFmpeg
    // decodes.
    static bool hasPlausibleHeader(std::string_view bytes);

    // Below this rate a track is no speech or alert anyone hears, whatever its header says.
    static constexpr double minimumSampleRate = 4000;

    // The bytes as a clip when they are at most maximumBytes, have a plausible header, are in an allowed container
    // at minimumSampleRate or more, and a first frame decodes, again after going back to it; none otherwise.
    // Decodes, so it runs on a worker.
    static std::unique_ptr<AudioFileReader> openPlayable(std::shared_ptr<const std::string> bytes);

    // Starts playing; none when the output will not open or start. `onEnd` runs once, on the output's thread, when
    // the clip has been heard to its end (or the reader failed and it ended early); never after the clip is dropped.
    static std::unique_ptr<SoundClip> play(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output,
                                           std::function<void()> onEnd);

    ~SoundClip() = default;
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;

private:
    SoundClip() = default;

    std::unique_ptr<AudioPlaybackEngine> engine_;
};

}  // namespace lumenvale
