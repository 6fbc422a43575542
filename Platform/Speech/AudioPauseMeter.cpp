#include "Platform/Speech/AudioPauseMeter.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

namespace {

float frameLevel(std::span<const std::int16_t> frame) {
    double energy = 0;
    for (const auto sample : frame) energy += static_cast<double>(sample) * sample;
    return static_cast<float>(10 * std::log10(energy / static_cast<double>(frame.size()) + 1));
}

std::int64_t frameAt(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * AudioPauseMeter::framesPerSecond));
}

}  // namespace

void AudioPauseMeter::add(std::span<const std::int16_t> samples) {
    const auto whole = static_cast<std::size_t>(frameSamples);
    const auto addFrame = [&](std::span<const std::int16_t> frame) {
        levels_.push_back(frameLevel(frame));
        if (levels_.size() > keptFrames) {
            levels_.pop_front();
            ++firstFrame_;
        }
    };
    if (!partial_.empty()) {
        const auto taken = std::min(whole - partial_.size(), samples.size());
        partial_.insert(partial_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken));
        samples = samples.subspan(taken);
        if (partial_.size() < whole) return;
        addFrame(partial_);
        partial_.clear();
    }
    while (samples.size() >= whole) {
        addFrame(samples.first(whole));
        samples = samples.subspan(whole);
    }
    partial_.assign(samples.begin(), samples.end());
}

void AudioPauseMeter::skip(std::int64_t frames) {
    firstFrame_ += static_cast<std::int64_t>(levels_.size()) + std::max<std::int64_t>(frames, 0);
    levels_.clear();
    partial_.clear();
}

double AudioPauseMeter::percentile(std::int64_t first, std::int64_t last, double reachSeconds,
                                   std::size_t tenths) const {
    const auto reach = static_cast<std::int64_t>(reachSeconds * framesPerSecond);
    return percentileBetween(first - reach, last + reach, tenths);
}

double AudioPauseMeter::percentileBetween(std::int64_t begin, std::int64_t end, std::size_t tenths) const {
    const auto around = [&](std::int64_t frame) {
        return levels_.begin() + static_cast<std::ptrdiff_t>(std::clamp(frame - firstFrame_, std::int64_t{0},
                                                                        static_cast<std::int64_t>(levels_.size())));
    };
    if (end <= begin) return 0;
    std::vector<float> sorted(around(begin), around(end));
    if (sorted.empty()) return 0;
    const auto index = (sorted.size() - 1) * tenths / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

double AudioPauseMeter::quietBelow(std::int64_t first, std::int64_t last) const {
    const double loud = percentile(first, last, loudReachSeconds, 9);
    const double floor = percentile(first, last, floorReachSeconds, 1);
    // Half the way from the floor to the loud level at most: audio with no quiet part at all has no pause.
    return std::max(loud - quietBelowLoudDecibels, floor + std::min(floorMarginDecibels, (loud - floor) / 2));
}

bool AudioPauseMeter::holdsOnlySteadySound(double from, double to) const {
    const auto first = frameAt(from);
    const auto last = std::max(frameAt(to), first + 1);
    const std::int64_t heardEnd = firstFrame_ + static_cast<std::int64_t>(levels_.size());
    if (levels_.empty() || first >= heardEnd || last <= firstFrame_) return false;
    const double loud = percentile(first, last, wordReachSeconds, 9);
    const auto reach = static_cast<std::int64_t>(floorReachSeconds / 2 * framesPerSecond);
    // The floor is the sound's own from its start: a silence the sound began after is no level of it (music that
    // follows a quiet output would otherwise rise far above a floor the silence holds). Silence after the word still
    // counts, so a lone word between two silences keeps its floor.
    const auto began = soundBeganAt(first, loud - silenceBelowLoudDecibels);
    double floor = percentileBetween(std::max(first - reach, began), last + reach, 1);
    // A sound that had gone on for the whole reach before the word keeps the floor it had: music that stops or fades
    // out under the word would otherwise rise above the quiet after it, as a voice does.
    if (began <= first - reach && first - reach >= firstFrame_) {
        floor = std::max(floor, percentileBetween(first - reach, first, 1));
    }
    return loud - floor < voiceAboveFloorDecibels;
}

std::int64_t AudioPauseMeter::soundBeganAt(std::int64_t frame, double silentBelow) const {
    const auto reach = static_cast<std::int64_t>(floorReachSeconds / 2 * framesPerSecond);
    // A silence that ends inside the reach counts however far before it began.
    const std::int64_t earliest = std::max(firstFrame_, frame - reach - silenceBeforeSoundFrames);
    int run = 0;
    for (std::int64_t at = std::min(frame, firstFrame_ + static_cast<std::int64_t>(levels_.size())) - 1; at >= earliest;
         --at) {
        run = levels_[static_cast<std::size_t>(at - firstFrame_)] < silentBelow ? run + 1 : 0;
        if (run >= silenceBeforeSoundFrames) return at + run;
    }
    return earliest;
}

bool AudioPauseMeter::quietAt(std::int64_t frame, double below) const {
    const float level = levels_[static_cast<std::size_t>(frame - firstFrame_)];
    // Digital silence is quiet whatever lies around it, also where nothing louder does.
    return level < below || level < digitalSilenceDecibels;
}

bool AudioPauseMeter::holdsPause(double from, double to) const {
    const auto first = frameAt(from);
    const auto last = frameAt(to);
    if (last - first < minPauseFrames) return false;
    const std::int64_t heardEnd = firstFrame_ + static_cast<std::int64_t>(levels_.size());
    if (levels_.empty() || first >= heardEnd || last <= firstFrame_) return true;

    const double below = quietBelow(first, last);
    int run = 0;
    for (std::int64_t frame = first; frame < last; ++frame) {
        const bool heard = frame >= firstFrame_ && frame < heardEnd;
        run = !heard || quietAt(frame, below) ? run + 1 : 0;
        if (run >= minPauseFrames) return true;
    }
    return false;
}

bool AudioPauseMeter::holdsSentencePauseCentredIn(double from, double to) const {
    return sentencePauseMiddleIn(from, to).has_value();
}

std::vector<AudioPauseMeter::QuietRun> AudioPauseMeter::quietRunsCentredIn(double from, double to, double reachSeconds,
                                                                           int minFrames) const {
    std::vector<QuietRun> runs;
    const std::int64_t heardEnd = firstFrame_ + static_cast<std::int64_t>(levels_.size());
    // A run centred in the span reaches at most its own length past either end; runs longer than the reach are no
    // concern.
    const auto reach = static_cast<std::int64_t>(reachSeconds * framesPerSecond);
    const std::int64_t first = std::max(frameAt(from) - reach, firstFrame_);
    const std::int64_t last = std::min(frameAt(to) + reach, heardEnd);
    if (last - first < minFrames) return runs;
    // Run middles are compared in half frames.
    const std::int64_t middleFrom = 2 * frameAt(from), middleTo = 2 * frameAt(to);
    const double below = quietBelow(frameAt(from), frameAt(to));
    std::int64_t runStart = first;
    for (std::int64_t frame = first; frame <= last; ++frame) {
        if (frame < last && quietAt(frame, below)) continue;
        const std::int64_t middle = runStart + frame;  // twice the middle of [runStart, frame)
        if (frame - runStart >= minFrames && middle >= middleFrom && middle < middleTo) {
            runs.push_back({static_cast<double>(runStart) / framesPerSecond, static_cast<double>(frame) / framesPerSecond});
        }
        runStart = frame + 1;
    }
    return runs;
}

std::optional<double> AudioPauseMeter::sentencePauseMiddleIn(double from, double to) const {
    const auto runs = quietRunsCentredIn(from, to, loudReachSeconds, minSentencePauseFrames);
    if (runs.empty()) return std::nullopt;
    return runs.back().middle();
}

std::optional<AudioPauseMeter::QuietRun> AudioPauseMeter::latestSentencePauseCentredIn(double from, double to) const {
    const auto runs = quietRunsCentredIn(from, to, loudReachSeconds, minSentencePauseFrames);
    if (runs.empty()) return std::nullopt;
    return runs.back();
}

std::optional<double> AudioPauseMeter::firstSentencePauseMiddleIn(double from, double to) const {
    const auto runs = quietRunsCentredIn(from, to, loudReachSeconds, minSentencePauseFrames);
    if (runs.empty()) return std::nullopt;
    return runs.front().middle();
}

std::optional<AudioPauseMeter::QuietRun> AudioPauseMeter::longestQuietCentredIn(double from, double to) const {
    std::optional<QuietRun> longest;
    for (const auto& run : quietRunsCentredIn(from, to, floorReachSeconds, minPauseFrames)) {
        if (!longest || run.seconds() > longest->seconds() + 0.5 / framesPerSecond) longest = run;
    }
    return longest;
}

bool AudioPauseMeter::endsInQuietAfterSound(double since, int frames) const {
    if (frames <= 0 || levels_.size() < static_cast<std::size_t>(frames)) return false;
    const std::int64_t heardEnd = firstFrame_ + static_cast<std::int64_t>(levels_.size());
    const double below = quietBelow(heardEnd - frames, heardEnd);
    std::int64_t frame = heardEnd - 1;
    for (; frame >= heardEnd - frames; --frame) {
        if (!quietAt(frame, below)) return false;
    }
    for (const std::int64_t first = std::max(frameAt(since), firstFrame_); frame >= first; --frame) {
        if (!quietAt(frame, below)) return true;
    }
    return false;
}

}  // namespace lumenvale
