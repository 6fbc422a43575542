#include "Platform/Speech/AudioPauseMeter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumenvale {

void AudioPauseMeter::add(std::span<const std::int16_t> frame) {
    double energy = 0;
    for (const auto sample : frame) energy += static_cast<double>(sample) * sample;
    const double mean = frame.empty() ? 0 : energy / static_cast<double>(frame.size());
    levels_.push_back(static_cast<float>(10 * std::log10(mean + 1)));
    if (levels_.size() > keptFrames) {
        levels_.pop_front();
        ++firstFrame_;
    }
}

bool AudioPauseMeter::holdsPause(double from, double to) const {
    const auto first = static_cast<std::int64_t>(std::llround(from * framesPerSecond));
    const auto last = static_cast<std::int64_t>(std::llround(to * framesPerSecond));
    if (last - first < minPauseFrames) return false;
    const std::int64_t heardEnd = firstFrame_ + static_cast<std::int64_t>(levels_.size());
    if (levels_.empty() || first >= heardEnd || last <= firstFrame_) return true;

    const auto reach = static_cast<std::int64_t>(loudReachSeconds * framesPerSecond);
    const auto around = [&](std::int64_t frame) {
        return levels_.begin() + static_cast<std::ptrdiff_t>(std::clamp(frame - firstFrame_, std::int64_t{0},
                                                                        static_cast<std::int64_t>(levels_.size())));
    };
    std::vector<float> sorted(around(first - reach), around(last + reach));
    const auto loudIndex = sorted.size() * 9 / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(loudIndex), sorted.end());
    const double quietBelow = sorted[loudIndex] - quietBelowLoudDecibels;

    int run = 0;
    for (std::int64_t frame = first; frame < last; ++frame) {
        const bool heard = frame >= firstFrame_ && frame < heardEnd;
        const bool quiet = !heard || levels_[static_cast<std::size_t>(frame - firstFrame_)] < quietBelow;
        run = quiet ? run + 1 : 0;
        if (run >= minPauseFrames) return true;
    }
    return false;
}

}  // namespace lumenvale
