#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/AudioOutput.hpp"
#include "Platform/Audio/PeakLimiter.hpp"

namespace soundtouch {
class SoundTouch;
}

namespace lumenvale {

// Plays one audio file through a fixed chain: file segment → time stretch (rate without pitch change) → pre-gain
// and peak limiter → output. The player drives it like a player node in an engine: schedule a segment of the
// file, play, pause, stop, and ask how far into the segment the listener has heard.
//
// Control members are called from one thread (the player's). Rendering runs on the output's thread; the segment's
// completion is reported from there too.
class AudioPlaybackEngine {
public:
    using Completion = std::function<void()>;

    // The chain plays in the reader's own format.
    AudioPlaybackEngine(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output);
    ~AudioPlaybackEngine();
    AudioPlaybackEngine(const AudioPlaybackEngine&) = delete;
    AudioPlaybackEngine& operator=(const AudioPlaybackEngine&) = delete;

    const AudioFormat& format() const { return format_; }

    // Opens the output stream (not yet pulling). True when it runs.
    bool start();
    bool isRunning() const;
    // Stops and closes the output; the segment is dropped.
    void stopEngine();

    void setPreGain(float decibels);
    // Playback rate; 1 plays the file as it is, other rates change the tempo and keep the pitch.
    void setRate(float rate);
    float rate() const;

    // Replaces any scheduled segment by `frameCount` frames from `startFrame`. `onPlayedBack` runs once, when
    // the last frame of the segment has been heard; never for a segment that a stop or a new schedule replaced.
    void scheduleSegment(std::int64_t startFrame, std::int64_t frameCount, Completion onPlayedBack);
    // Starts or resumes the scheduled segment; false when nothing is scheduled or the output will not start.
    bool play();
    // Holds the position, so the next play() resumes exactly where the listener stopped hearing.
    void pause();
    // Stops and drops the segment.
    void stop();
    bool isPlaying() const;

    // Frames of the segment heard so far, counted in file frames; nothing while no segment is scheduled.
    std::optional<std::int64_t> playerSampleTime() const;

private:
    struct Segment {
        std::int64_t startFrame = 0;
        std::int64_t frameCount = 0;
        Completion onPlayedBack;
    };

    void render(std::span<float> interleaved, std::int64_t firstFrame);
    void renderLocked(std::span<float> interleaved, std::int64_t firstFrame);
    std::size_t produce(float* out, std::size_t frames);
    std::size_t feed();
    void restartFromLocked(std::int64_t segmentFrame, std::int64_t nextOutputFrame);
    std::int64_t heardLocked(std::int64_t playedFrames) const;
    bool stretching() const { return rate_ != 1.0f; }

    const AudioFormat format_;
    std::unique_ptr<AudioOutput> output_;

    mutable std::mutex mutex_;
    std::unique_ptr<AudioFileReader> reader_;
    std::unique_ptr<soundtouch::SoundTouch> stretcher_;
    PeakLimiter limiter_;
    float rate_ = 1.0f;
    std::optional<Segment> segment_;
    bool playing_ = false;
    std::optional<std::int64_t> pausedAt_;

    // Rendering state of the segment. The anchor is where the current stretch began: output frame and segment
    // frame. Each rendered output frame stands for `rate_` segment frames after it.
    std::int64_t anchorOutputFrame_ = 0;
    double anchorSegmentFrame_ = 0;
    std::int64_t renderedSinceAnchor_ = 0;
    std::int64_t fed_ = 0;  // segment frames read from the file (ahead of what was rendered, when stretching)
    bool sourceEnded_ = false;
    std::optional<std::int64_t> contentEndFrame_;  // output frame after the segment's last audible frame
    bool completionDue_ = false;
    // (output frame, segment frame) pairs the position is interpolated between; the oldest that matters first.
    std::deque<std::pair<std::int64_t, double>> marks_;
    std::vector<float> scratch_;
};

}  // namespace lumenvale
