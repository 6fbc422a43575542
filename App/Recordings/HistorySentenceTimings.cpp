#include "App/Recordings/HistorySentenceTimings.hpp"


namespace lumenvale {

HistorySentenceTimings::HistorySentenceTimings(const HistoryWordTimeline& timeline)
    : hasTimeline_(true), timingKind_(timeline.timingKind), sentences_(timeline.effectiveSentences()) {
    starts_.reserve(sentences_.size());
    for (const auto& sentence : sentences_) starts_.push_back(sentence.start);
}

const HistoryWordTimeline::Sentence* HistorySentenceTimings::timing(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sentences_.size()) return nullptr;
    return &sentences_[static_cast<std::size_t>(index)];
}

std::optional<std::size_t> HistorySentenceTimings::activeIndex(double time) const {
    if (starts_.empty() || !(time >= starts_.front())) return std::nullopt;  // also nothing for NaN
    // The stored order is searched as it is, as the timeline's own lookup does: the last start not after `time`.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(starts_.size()) - 1;
    std::size_t found = 0;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (starts_[static_cast<std::size_t>(mid)] <= time) {
            found = static_cast<std::size_t>(mid);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

}  // namespace lumenvale
