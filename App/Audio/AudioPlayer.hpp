#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Audio/AudioOutput.hpp"
#include "Platform/Audio/AudioPlaybackEngine.hpp"

namespace lumenvale {

// Plays one recording's audio for the history detail: raises quiet recordings by up to 24 dB through a peak
// limiter, plays at 1×, 1.5× or 2× with the pitch kept, publishes its position for the transcript view, and can
// play one sentence's span alone. Lives on the main executor; the file is measured and opened on a worker, and
// segment ends and timer ticks hop back to the main executor before touching state.
class AudioPlayer {
public:
    // What a loudness pass found.
    struct Loudness {
        float gainDB = 0;
        std::int64_t frameCount = 0;  // frames decoded
    };

    AudioPlayer(Executor& mainExecutor, TimerService& timers, Clock& clock, AudioOutputFactory outputs,
                Executor& worker);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const Published<bool, AudioPlayer>& isPlaying() const { return isPlaying_; }
    const Published<double, AudioPlayer>& currentTime() const { return currentTime_; }
    const Published<double, AudioPlayer>& duration() const { return duration_; }
    const Published<bool, AudioPlayer>& isLoaded() const { return isLoaded_; }
    const Published<float, AudioPlayer>& rate() const { return rate_; }
    const Published<std::optional<int>, AudioPlayer>& boundedPlaybackSentenceIndex() const {
        return boundedPlaybackSentenceIndex_;
    }

    // Unloads, then loads the file in the background (nothing for no path or a missing file).
    void load(const std::optional<std::string>& path);
    void teardown();
    void togglePlay();
    void seek(double toTime, bool preservingBoundedPlayback);
    void cycleRate();
    // "1×", "1.5×", "2×".
    std::string rateLabel() const;
    // Plays one sentence's span alone (at least 0.8 s, from 0.15 s before its start to 0.25 s after its end,
    // within the file) and pauses at its end.
    void playBounded(double start, double end, int sentenceIndex);

    // The gain that brings a file's RMS level to −20 dBFS, never negative and at most 24 dB; 0 for silence.
    static float preGainDB(double sumOfSquares, double sampleCount);
    // Reads the whole file in 65536-frame chunks; nothing when it cannot be opened, holds no audio, or `cancelled`
    // was set before a chunk.
    static std::optional<Loudness> measureLoudness(const std::filesystem::path& file,
                                                   const std::atomic<bool>* cancelled = nullptr);

private:
    // A file opened for playing, with what its loudness pass found.
    struct OpenedFile {
        std::unique_ptr<AudioFileReader> reader;
        Loudness loudness;
    };
    void finishLoad(OpenedFile opened, std::uint64_t token);
    void startPlayback();
    void scheduleSegment(std::int64_t fromFrame);
    void segmentDidComplete(std::uint64_t token);
    void pauseAtBoundedEnd(double endTime);
    double playbackPosition() const;
    void startTimer();
    void stopTimer();
    void tick();
    void release();

    Executor& mainExecutor_;
    TimerService& timers_;
    Clock& clock_;
    AudioOutputFactory outputs_;
    Executor& worker_;

    Published<bool, AudioPlayer> isPlaying_{false};
    Published<double, AudioPlayer> currentTime_{0};
    Published<double, AudioPlayer> duration_{0};
    Published<bool, AudioPlayer> isLoaded_{false};
    Published<float, AudioPlayer> rate_{1.0f};
    Published<std::optional<int>, AudioPlayer> boundedPlaybackSentenceIndex_;

    std::unique_ptr<AudioPlaybackEngine> engine_;
    double sourceSampleRate_ = 16000;
    std::int64_t totalFrames_ = 0;
    std::int64_t segmentStartFrame_ = 0;
    bool needsSchedule_ = true;
    std::uint64_t scheduleToken_ = 0;
    TimerHandle timer_;
    std::optional<double> lastSeekTime_;
    std::optional<double> lastCurrentTimePublishTime_;
    std::optional<double> boundedPlaybackEndTime_;
    std::uint64_t loadToken_ = 0;
    TaskHandle<> loadTask_;
    std::shared_ptr<std::atomic<bool>> loadCancelled_;
    // Callbacks that hop to the main executor do nothing once the player is gone.
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
