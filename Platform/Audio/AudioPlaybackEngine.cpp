/*
 * Plays one segment of an audio file at a time, at a changeable rate, and works out which segment
 * frame the listener hears. The output's thread pulls audio through render(), which takes frames
 * from the reader, by way of SoundTouch when stretching, and sends them through the limiter.
 * marks_ pairs output frame numbers with segment positions, so the count of played frames leads
 * back to a place in the segment. Control calls and the callback share this state under mutex_,
 * which must be free while the output pauses or closes, because both wait for a running render
 * call. play() needs an open output and a scheduled segment.
 */
#include "Platform/Audio/AudioPlaybackEngine.hpp"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace lumenvale {
namespace {

constexpr std::size_t feedFrames = 1024;

}  // namespace

// Members are initialised in the order the class declares them: format_ must come before reader_,
// whose initialiser empties `reader`, and before limiter_, which takes its rate and channel count.
AudioPlaybackEngine::AudioPlaybackEngine(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output)
    : format_(reader->format()),
      output_(std::move(output)),
      reader_(std::move(reader)),
      stretcher_(std::make_unique<soundtouch::SoundTouch>()),
      limiter_(format_.sampleRate, format_.channelCount) {
    // SoundTouch needs the rate and channel count before it is given samples. It counts samples
    // per channel, so its counts are frames here.
    stretcher_->setSampleRate(static_cast<unsigned>(format_.sampleRate));
    stretcher_->setChannels(static_cast<unsigned>(format_.channelCount));
    stretcher_->setTempo(1.0);
    scratch_.resize(feedFrames * static_cast<std::size_t>(format_.channelCount));
}

// The render callback holds `this`, so the output has to be closed before the members it uses go
// away.
AudioPlaybackEngine::~AudioPlaybackEngine() { stopEngine(); }

bool AudioPlaybackEngine::start() {
    if (output_->isOpen()) return true;
    return output_->open(format_, [this](std::span<float> interleaved, std::int64_t firstFrame) {
        render(interleaved, firstFrame);
    }) == 0;
}

bool AudioPlaybackEngine::isRunning() const { return output_->isOpen(); }

void AudioPlaybackEngine::stopEngine() {
    // Closing waits for a render call in progress, which takes the lock: so not under it.
    output_->close();
    std::lock_guard lock(mutex_);
    segment_.reset();
    playing_ = false;
    pausedAt_.reset();
    marks_.clear();
}

void AudioPlaybackEngine::setPreGain(float decibels) {
    std::lock_guard lock(mutex_);
    limiter_.setPreGain(decibels);
}

void AudioPlaybackEngine::setRate(float rate) {
    // Written this way round so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0)) return;
    std::lock_guard lock(mutex_);
    if (rate == rate_) return;
    // The stretcher has read ahead of what it rendered; the new rate starts exactly after the last frame
    // rendered, so what is already queued for the listener and what follows join up.
    if (segment_ && !contentEndFrame_) {
        // Still uses the old rate_, at which these frames were rendered: 1001 frames at 1.5 from
        // anchor 0 give 1501.5. The reader can seek only to whole frame 1501, so the anchor is set
        // again afterwards to keep the half frame.
        const double rendered = anchorSegmentFrame_ + static_cast<double>(renderedSinceAnchor_) * rate_;
        restartFromLocked(static_cast<std::int64_t>(rendered), anchorOutputFrame_ + renderedSinceAnchor_);
        anchorSegmentFrame_ = rendered;
    }
    rate_ = rate;
    stretcher_->setTempo(rate);
}

float AudioPlaybackEngine::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

// Makes `segmentFrame` the source of output frame `nextOutputFrame` and drops what the stretcher
// held. The caller holds the lock, has a segment set, and looks after marks_ and the limiter
// itself.
void AudioPlaybackEngine::restartFromLocked(std::int64_t segmentFrame, std::int64_t nextOutputFrame) {
    segmentFrame = std::clamp<std::int64_t>(segmentFrame, 0, segment_->frameCount);
    reader_->seek(segment_->startFrame + segmentFrame);
    fed_ = segmentFrame;
    stretcher_->clear();
    anchorOutputFrame_ = nextOutputFrame;
    anchorSegmentFrame_ = static_cast<double>(segmentFrame);
    renderedSinceAnchor_ = 0;
    sourceEnded_ = segmentFrame >= segment_->frameCount;
    contentEndFrame_.reset();
}

void AudioPlaybackEngine::scheduleSegment(std::int64_t startFrame, std::int64_t frameCount, Completion onPlayedBack) {
    // Done before taking the lock, since isPlaying() and a render call in progress both need it.
    if (isPlaying()) output_->pause();
    std::lock_guard lock(mutex_);
    playing_ = false;
    pausedAt_.reset();
    // Replaces any earlier segment without calling its completion. A negative count becomes 0,
    // which leaves nothing to read, so the completion falls due after the limiter's delay.
    segment_ = Segment{startFrame, std::max<std::int64_t>(frameCount, 0), std::move(onPlayedBack)};
    const std::int64_t next = output_->framesPlayed();
    restartFromLocked(0, next);
    limiter_.reset();
    completionDue_ = true;
    marks_.assign(1, {next, 0.0});
}

bool AudioPlaybackEngine::play() {
    {
        std::lock_guard lock(mutex_);
        if (playing_) return true;
        if (!segment_ || !output_->isOpen()) return false;
        // Set before the output starts, because a render call that finds it false gives silence.
        // The lock is released first so that such a call can run.
        playing_ = true;
        pausedAt_.reset();
    }
    if (output_->start() == 0) return true;
    std::lock_guard lock(mutex_);
    playing_ = false;
    return false;
}

void AudioPlaybackEngine::pause() {
    if (!isPlaying()) return;
    output_->pause();
    std::lock_guard lock(mutex_);
    playing_ = false;
    if (!segment_) return;
    const std::int64_t played = output_->framesPlayed();
    // Must be worked out before the restart below replaces the marks that heardLocked() reads.
    const std::int64_t heard = heardLocked(played);
    pausedAt_ = heard;
    if (contentEndFrame_ && played >= *contentEndFrame_) return;
    // What was rendered but not heard is gone with the pause. Render again from the frame the listener hears
    // next, and refill the limiter's look-ahead at once, so the next play() resumes without a gap.
    const auto lookahead = static_cast<std::int64_t>(limiter_.latencyFrames());
    // With a look-ahead of 240 and 48000 frames played, rendering restarts at output frame 47760.
    // The 240 frames that come out now are thrown away, and the next callback, at 48000, starts
    // with the frame at `heard`.
    restartFromLocked(heard, played - lookahead);
    limiter_.reset();
    marks_.assign(1, {played - lookahead, static_cast<double>(heard)});
    std::vector<float> discarded(static_cast<std::size_t>(lookahead) * static_cast<std::size_t>(format_.channelCount));
    renderLocked(discarded, played - lookahead);
}

void AudioPlaybackEngine::stop() {
    if (isPlaying()) output_->pause();
    std::lock_guard lock(mutex_);
    playing_ = false;
    pausedAt_.reset();
    segment_.reset();
    marks_.clear();
    stretcher_->clear();
    limiter_.reset();
    contentEndFrame_.reset();
}

bool AudioPlaybackEngine::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

std::optional<std::int64_t> AudioPlaybackEngine::playerSampleTime() const {
    std::lock_guard lock(mutex_);
    if (!segment_) return std::nullopt;
    // While paused the position stays at the frame noted by pause(), whatever the output counts.
    if (pausedAt_) return pausedAt_;
    if (!playing_) return std::nullopt;
    return heardLocked(output_->framesPlayed());
}

// The segment frame being heard when `playedFrames` output frames have been heard. The limiter delays the
// rendered audio by its look-ahead.
std::int64_t AudioPlaybackEngine::heardLocked(std::int64_t playedFrames) const {
    if (marks_.empty() || !segment_) return 0;
    const std::int64_t at = playedFrames - static_cast<std::int64_t>(limiter_.latencyFrames());
    double frame = marks_.back().second;
    if (at <= marks_.front().first) {
        frame = marks_.front().second;
    } else {
        // Finds the first mark past `at` and interpolates from the one before, so x1 - x0 is above
        // zero. With marks (0, 0) and (1024, 1536), a look-ahead of 240 and 752 frames played,
        // `at` is 512 and the result 768. Past the last mark the position stays at that mark.
        for (std::size_t i = 1; i < marks_.size(); ++i) {
            if (at < marks_[i].first) {
                const auto& [x0, y0] = marks_[i - 1];
                const auto& [x1, y1] = marks_[i];
                frame = y0 + (y1 - y0) * static_cast<double>(at - x0) / static_cast<double>(x1 - x0);
                break;
            }
        }
    }
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(frame), 0, segment_->frameCount);
}

void AudioPlaybackEngine::render(std::span<float> interleaved, std::int64_t firstFrame) {
    // Called after the lock is released, so the completion may use members that take it. It still
    // runs inside the render call, so it must not reach the output's control members.
    Completion finished;
    {
        std::lock_guard lock(mutex_);
        if (!playing_ || !segment_) {
            std::fill(interleaved.begin(), interleaved.end(), 0.0f);
            return;
        }
        renderLocked(interleaved, firstFrame);
        const std::int64_t played = output_->framesPlayed();
        // Marks wholly behind the listener are dropped, but the one at or before this frame stays
        // as the start of the interpolation.
        const std::int64_t heardAt = played - static_cast<std::int64_t>(limiter_.latencyFrames());
        while (marks_.size() > 2 && marks_[1].first <= heardAt) marks_.pop_front();
        // Checked against frames heard, not rendered, so the callback has to keep running through
        // the silence after the segment. The flag limits the completion to one call per scheduled
        // segment.
        if (completionDue_ && contentEndFrame_ && played >= *contentEndFrame_) {
            completionDue_ = false;
            finished = segment_->onPlayedBack;
        }
    }
    if (finished) finished();
}

// Renders the output frames numbered from `firstFrame` on: the segment's audio while it lasts, silence after it,
// all through the limiter. Marks where the rendered audio stands in the segment.
void AudioPlaybackEngine::renderLocked(std::span<float> interleaved, std::int64_t firstFrame) {
    std::fill(interleaved.begin(), interleaved.end(), 0.0f);
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(format_.channelCount);
    if (!contentEndFrame_) {
        const std::size_t produced = produce(interleaved.data(), frames);
        renderedSinceAnchor_ += static_cast<std::int64_t>(produced);
        const auto end = firstFrame + static_cast<std::int64_t>(produced);
        if (produced > 0) {
            marks_.emplace_back(end, anchorSegmentFrame_ + static_cast<double>(renderedSinceAnchor_) * rate_);
        }
        // The last frame leaves the limiter one look-ahead late: 300 frames produced from frame
        // 10000 with a look-ahead of 240 put the end at 10540. When the segment fills the buffer
        // exactly, the next call produces 0 and sets the end.
        if (produced < frames) contentEndFrame_ = end + static_cast<std::int64_t>(limiter_.latencyFrames());
    }
    limiter_.process(interleaved);
}

// Fills `out` with up to `frames` rendered frames of the segment; fewer only once the segment has run out.
std::size_t AudioPlaybackEngine::produce(float* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    std::size_t produced = 0;
    if (!stretching()) {
        while (produced < frames && !sourceEnded_) {
            const auto remaining = static_cast<std::size_t>(segment_->frameCount - fed_);
            const std::size_t want = std::min(frames - produced, remaining);
            const std::size_t got = want > 0 ? reader_->read(std::span(out + produced * channels, want * channels)) : 0;
            // Zero frames means the segment is used up, the file ended early or a read failed;
            // each ends the segment here.
            if (got == 0) sourceEnded_ = true;
            fed_ += static_cast<std::int64_t>(got);
            produced += got;
        }
        return produced;
    }
    // Empties the stretcher before feeding it more. One feed may yield nothing yet, so the loop
    // goes on, and the flushed tail is handed out, over several calls if need be, before
    // sourceEnded_ ends it.
    while (produced < frames) {
        if (stretcher_->numSamples() > 0) {
            produced += stretcher_->receiveSamples(out + produced * channels, static_cast<unsigned>(frames - produced));
            continue;
        }
        if (sourceEnded_) break;
        if (feed() == 0) {
            sourceEnded_ = true;
            // Pushes out what the stretcher still holds for the segment's last frames.
            stretcher_->flush();
        }
    }
    return produced;
}

// Moves up to feedFrames frames from the reader into the stretcher, never past the segment's end.
// Returning 0 tells produce() to flush.
std::size_t AudioPlaybackEngine::feed() {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const auto remaining = static_cast<std::size_t>(segment_->frameCount - fed_);
    const std::size_t want = std::min(feedFrames, remaining);
    const std::size_t got = want > 0 ? reader_->read(std::span(scratch_.data(), want * channels)) : 0;
    if (got > 0) stretcher_->putSamples(scratch_.data(), static_cast<unsigned>(got));
    fed_ += static_cast<std::int64_t>(got);
    return got;
}

}  // namespace lumenvale
