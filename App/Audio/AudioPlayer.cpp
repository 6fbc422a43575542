/*
 * Measures a file's loudness on a worker, then drives a playback engine from the main executor.
 * load leads through measureLoudness to finishLoad, which builds the engine; startPlayback queues
 * a segment when needsSchedule_ asks for one, and a timer publishes the position. Work that
 * finishes late is sorted out by two counters: loadToken_ for loads and scheduleToken_ for segment
 * ends, where a result carrying an old number is ignored. A position is the segment's start frame
 * plus what the engine has played since, so each seek queues a new segment.
 */
#include "App/Audio/AudioPlayer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Platform/Audio/AudioFileReader.hpp"

namespace lumenvale {
namespace {

constexpr std::size_t loudnessChunkFrames = 65536;
// This and the two constants below are in seconds.
constexpr double timerInterval = 0.05;
constexpr double seekGuardSeconds = 0.3;
constexpr double publishInterval = 0.15;

}  // namespace

AudioPlayer::AudioPlayer(Executor& mainExecutor, TimerService& timers, Clock& clock, AudioOutputFactory outputs,
                         Executor& worker)
    : mainExecutor_(mainExecutor),
      timers_(timers),
      clock_(clock),
      outputs_(std::move(outputs)),
      worker_(worker) {}

AudioPlayer::~AudioPlayer() {
    // Invalidated first, so callbacks already on their way find the player gone. release() then
    // stops the engine without setting any published value, unlike teardown().
    liveness_.invalidate();
    release();
}

float AudioPlayer::preGainDB(double sumOfSquares, double sampleCount) {
    // The negated comparisons also catch NaN, which would otherwise pass through the clamp.
    if (!(sampleCount > 0) || !(sumOfSquares > 0)) return 0;
    // Minus ten times the log of the mean square is the distance below full scale in dB. An RMS of
    // 0.01 has a mean square of 0.0001, so it lies 40 dB down and gets 20 dB of gain; an RMS of
    // 0.5 lies about 6 dB down, which clamps to 0; an RMS of 0.001 would need 40 dB and gets 24.
    const auto level = static_cast<float>(-10.0 * std::log10(sumOfSquares / sampleCount));
    return std::clamp(level - 20.0f, 0.0f, 24.0f);
}

std::optional<AudioPlayer::Loudness> AudioPlayer::measureLoudness(const std::filesystem::path& file,
                                                                  const std::atomic<bool>* cancelled) {
    auto reader = AudioFileReader::open(file);
    if (!reader) return std::nullopt;
    const auto channels = static_cast<std::size_t>(reader->format().channelCount);
    std::vector<float> chunk(loudnessChunkFrames * channels);
    double sum = 0;
    double count = 0;
    std::int64_t frames = 0;
    for (;;) {
        // Checked once per chunk, so an abandoned load stops without reading the rest of a long
        // file.
        if (cancelled && cancelled->load(std::memory_order_acquire)) return std::nullopt;
        // read counts frames, while the chunk holds one sample per channel for each frame, hence
        // the multiplications by channels below. All channels weigh equally in the sum.
        const std::size_t got = reader->read(chunk);
        if (got == 0) break;
        for (std::size_t i = 0; i < got * channels; ++i) sum += static_cast<double>(chunk[i]) * chunk[i];
        count += static_cast<double>(got * channels);
        frames += static_cast<std::int64_t>(got);
    }
    if (frames <= 0) return std::nullopt;
    return Loudness{preGainDB(sum, count), frames};
}

void AudioPlayer::load(const std::optional<std::string>& path) {
    teardown();
    if (!path || path->empty()) return;
    const std::uint64_t token = ++loadToken_;
    // Shared with the worker, so the flag remains valid even if the player is destroyed during the
    // measurement.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loadCancelled_ = cancelled;
    // The worker is captured on its own so that the body touches no member before it holds the
    // liveness lock; the player may be gone by the time it runs.
    loadTask_ = spawn(mainExecutor_, [this, alive = liveness_.token(), file = std::filesystem::path(*path), token,
                                      cancelled, &worker = worker_]() -> Task<> {
        // Everything that reads the file, its header included, on the worker.
        auto open = [&]() -> std::optional<OpenedFile> {
            std::error_code error;
            if (!std::filesystem::exists(file, error)) return std::nullopt;
            auto loudness = measureLoudness(file, cancelled.get());
            if (!loudness) return std::nullopt;
            // The measuring reader has been read to its end, so the engine gets a fresh one that
            // starts at the first frame.
            auto reader = AudioFileReader::open(file);
            if (!reader) return std::nullopt;
            return OpenedFile{std::move(reader), *loudness};
        };
        auto opened = co_await offload(worker, std::move(open));
        if (!opened) co_return;
        if (const WeakToken::Lock lock = alive.lock()) finishLoad(std::move(*opened), token);
    });
}

void AudioPlayer::finishLoad(OpenedFile opened, std::uint64_t token) {
    // A newer load or a teardown has happened since this one began, so its file is no longer
    // wanted.
    if (token != loadToken_) return;
    auto& reader = opened.reader;
    // The container's length where it states an exact one (it knows about encoder padding); else what was decoded.
    const std::int64_t frames = reader->frameCountIsExact() ? reader->frameCount() : opened.loudness.frameCount;
    if (frames <= 0) return;
    // Read now because the reader moves into the engine on the next line.
    const double sampleRate = reader->format().sampleRate;
    auto engine = std::make_unique<AudioPlaybackEngine>(std::move(reader), outputs_());
    engine->setPreGain(opened.loudness.gainDB);
    engine_ = std::move(engine);
    sourceSampleRate_ = sampleRate;
    totalFrames_ = frames;
    segmentStartFrame_ = 0;
    needsSchedule_ = true;
    // The chosen rate survives teardown and has to be handed to each new engine.
    engine_->setRate(rate_.get());
    duration_.set(static_cast<double>(totalFrames_) / sourceSampleRate_);
    // Set last, so whoever reacts to it finds the engine and the duration in place.
    isLoaded_.set(true);
}

// Passes through engine start, scheduling and play, and gives up at the first that fails, so
// isPlaying_ turns true only once the engine has accepted play. After a pause the segment is still
// queued and playback just continues.
void AudioPlayer::startPlayback() {
    if (!isLoaded_.get() || !engine_) return;
    if (!engine_->isRunning()) engine_->start();
    if (!engine_->isRunning()) return;
    if (needsSchedule_) scheduleSegment(segmentStartFrame_);
    if (needsSchedule_) return;
    engine_->setRate(rate_.get());
    if (!engine_->play()) return;
    isPlaying_.set(true);
    startTimer();
}

void AudioPlayer::scheduleSegment(std::int64_t fromFrame) {
    if (!engine_) return;
    const std::int64_t remaining = totalFrames_ - fromFrame;
    // Stays set when no frame is left, which is how callers learn that nothing was queued.
    needsSchedule_ = remaining < 1;
    if (needsSchedule_) return;
    segmentStartFrame_ = fromFrame;
    // The new number retires the completion of any earlier segment. The callback captures the
    // executor separately, since it may fire after the player is gone.
    const std::uint64_t token = ++scheduleToken_;
    engine_->scheduleSegment(fromFrame, remaining, [this, alive = liveness_.token(), token, &main = mainExecutor_] {
        postIfAlive(main, alive, [this, token] { segmentDidComplete(token); });
    });
}

// Handles a segment that ran to the end of the file. A sentence close to the file's end can finish
// here before a tick notices its bound; the time then rests at that bound, while ordinary playback
// goes back to 0. In both cases the next start plays from frame 0.
void AudioPlayer::segmentDidComplete(std::uint64_t token) {
    if (token != scheduleToken_) return;
    // Moving the counter on keeps the same completion from counting twice.
    scheduleToken_ = token + 1;
    if (engine_) engine_->stop();
    isPlaying_.set(false);
    if (boundedPlaybackEndTime_) {
        currentTime_.set(std::min(*boundedPlaybackEndTime_, duration_.get()));
        boundedPlaybackEndTime_.reset();
        boundedPlaybackSentenceIndex_.set(std::nullopt);
    } else {
        currentTime_.set(0);
    }
    segmentStartFrame_ = 0;
    needsSchedule_ = true;
    stopTimer();
}

void AudioPlayer::togglePlay() {
    if (!isLoaded_.get() || !engine_) return;
    if (isPlaying_.get()) {
        // The bounded end is kept, so a sentence paused midway still stops at its end when
        // resumed.
        engine_->pause();
        isPlaying_.set(false);
        stopTimer();
    } else {
        startPlayback();
    }
}

// Replaces the queued segment with one from the new position, and keeps playing only if it was
// playing before. Unless told to preserve it, a seek also ends single-sentence playback.
void AudioPlayer::seek(double toTime, bool preservingBoundedPlayback) {
    const double duration = duration_.get();
    if (!isLoaded_.get() || !(duration > 0) || !engine_) return;
    if (!preservingBoundedPlayback) {
        boundedPlaybackEndTime_.reset();
        boundedPlaybackSentenceIndex_.set(std::nullopt);
    }
    const double time = std::clamp(std::isfinite(toTime) ? toTime : 0.0, 0.0, duration);
    // Capped at the last frame so that something is left to queue: in a 10 s file at 16000 Hz,
    // seeking to 10 s gives frame 159999, not 160000.
    const auto frame =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(time * sourceSampleRate_), 0, totalFrames_ - 1);
    const bool wasPlaying = isPlaying_.get();
    // Raised before the stop, so a completion of the old segment is not taken for the end of
    // playback.
    ++scheduleToken_;
    engine_->stop();
    scheduleSegment(frame);
    currentTime_.set(time);
    lastSeekTime_ = clock_.monotonicNow();
    // When playback carries on, the running timer is kept. Otherwise the new segment waits for the
    // next start.
    if (wasPlaying && !needsSchedule_ && engine_->play()) return;
    isPlaying_.set(false);
    stopTimer();
}

// In a 60 s file, a sentence from 10 to 10.3 s is first stretched to 10.8 s, then padded to play
// from 9.85 to 11.05 s.
void AudioPlayer::playBounded(double start, double end, int sentenceIndex) {
    const double duration = duration_.get();
    if (!isLoaded_.get() || !(duration > 0)) return;
    const double s1 = std::min(std::max(start, 0.0), duration);
    const double e1 = std::max(end, s1 + 0.8);
    const double e2 = std::min(e1, duration);
    // Turns away a start at or past the end of the file, and NaN in either time.
    if (!(s1 < e2)) return;
    const double from = std::min(std::max(s1 - 0.15, 0.0), duration);
    const double until = std::min(std::max(from, e2 + 0.25), duration);
    // Set before the seek, which is told to preserve it; a plain seek would clear the bound.
    boundedPlaybackEndTime_ = until;
    boundedPlaybackSentenceIndex_.set(sentenceIndex);
    seek(from, true);
    startPlayback();
}

// Publishes the bound itself, not the slightly later position at which the tick noticed it. The
// engine is only paused and the rest of the file stays queued, so pressing play goes on past the
// sentence.
void AudioPlayer::pauseAtBoundedEnd(double endTime) {
    if (engine_) engine_->pause();
    isPlaying_.set(false);
    currentTime_.set(std::clamp(endTime, 0.0, duration_.get()));
    boundedPlaybackEndTime_.reset();
    boundedPlaybackSentenceIndex_.set(std::nullopt);
    stopTimer();
}

// Comparing floats exactly works here because 1, 1.5 and 2 have exact binary forms. The rate can
// change with no file loaded; finishLoad applies it later.
void AudioPlayer::cycleRate() {
    const float current = rate_.get();
    float next = 1.5f;
    if (current == 1.0f)
        next = 1.5f;
    else if (current == 1.5f)
        next = 2.0f;
    else if (current == 2.0f)
        next = 1.0f;
    rate_.set(next);
    if (engine_) engine_->setRate(next);
}

std::string AudioPlayer::rateLabel() const {
    const float rate = rate_.get();
    const bool whole = rate == std::floor(rate);
    char text[32];
    // to_chars ignores the locale, so the label has a point, not a comma, everywhere.
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(rate), std::chars_format::fixed, whole ? 0 : 1);
    return std::string(text, result.ptr) + "×";
}

// With a segment queued from frame 160000 at 16000 Hz and 8000 frames played since, the position
// is 10.5 s.
double AudioPlayer::playbackPosition() const {
    double position = static_cast<double>(segmentStartFrame_) / sourceSampleRate_;
    if (engine_) {
        if (const auto heard = engine_->playerSampleTime()) position += static_cast<double>(*heard) / sourceSampleRate_;
    }
    return std::min(position, duration_.get());
}

// Stops the old timer first so that two never run together. Clearing the publish time lets the
// first tick that gets past the seek guard publish at once.
void AudioPlayer::startTimer() {
    stopTimer();
    lastCurrentTimePublishTime_.reset();
    timer_ = timers_.every(timerInterval, [this, alive = liveness_.token(), &main = mainExecutor_] {
        postIfAlive(main, alive, [this] { tick(); });
    });
}

void AudioPlayer::stopTimer() {
    timer_.cancel();
    timer_ = TimerHandle();
}

void AudioPlayer::tick() {
    // A tick posted before the timer was cancelled can still arrive.
    if (!isPlaying_.get()) return;
    const double now = clock_.monotonicNow();
    // Right after a seek the engine still reports the old segment's last frames; the seek's own time stands.
    if (lastSeekTime_ && now - *lastSeekTime_ < seekGuardSeconds) return;
    const double time = playbackPosition();
    // Tested before the publish interval, so the end of a sentence is checked at the 0.05 s tick
    // rate and not only every 0.15 s.
    if (boundedPlaybackEndTime_ && *boundedPlaybackEndTime_ <= time) {
        pauseAtBoundedEnd(*boundedPlaybackEndTime_);
        return;
    }
    // Three 0.05 s ticks make the interval; a hair of tolerance keeps rounding from stretching it to four.
    const bool due = !lastCurrentTimePublishTime_ || now - *lastCurrentTimePublishTime_ >= publishInterval - 1e-6 ||
                     time >= duration_.get();
    if (!due) return;
    // Changes of a millisecond or less are not worth waking observers for, though the interval
    // still restarts.
    if (std::fabs(time - currentTime_.get()) > 0.001) currentTime_.set(time);
    lastCurrentTimePublishTime_ = now;
}

void AudioPlayer::release() {
    loadTask_.cancel();
    loadTask_ = TaskHandle<>();
    // Tells a measurement already running on the worker to stop at its next chunk.
    if (loadCancelled_) loadCancelled_->store(true, std::memory_order_release);
    loadCancelled_.reset();
    // A load whose measurement has already finished must not complete after this either.
    ++loadToken_;
    stopTimer();
    ++scheduleToken_;
    if (engine_) {
        engine_->stop();
        engine_->stopEngine();
    }
    engine_.reset();
}

// Releases the engine first, then returns the published state to that of an empty player. rate_ is
// left as the user set it.
void AudioPlayer::teardown() {
    release();
    isPlaying_.set(false);
    currentTime_.set(0);
    duration_.set(0);
    isLoaded_.set(false);
    totalFrames_ = 0;
    segmentStartFrame_ = 0;
    needsSchedule_ = true;
    lastSeekTime_.reset();
    lastCurrentTimePublishTime_.reset();
    boundedPlaybackEndTime_.reset();
    boundedPlaybackSentenceIndex_.set(std::nullopt);
}

}  // namespace lumenvale
