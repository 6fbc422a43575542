#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "App/Recordings/HistoryWordTimeline.hpp"

namespace lumenvale {

// The sentences of one word timeline as playback asks for them, worked out once: the timeline's own sentences or,
// when it has none, the ones its words give, with their start times. The timeline itself derives them again on
// every call, which a playback position update must not pay for.
class HistorySentenceTimings {
public:
    HistorySentenceTimings() = default;
    explicit HistorySentenceTimings(const HistoryWordTimeline& timeline);

    bool hasTimeline() const { return hasTimeline_; }
    const std::string& timingKind() const { return timingKind_; }
    std::size_t count() const { return sentences_.size(); }
    const std::vector<HistoryWordTimeline::Sentence>& sentences() const { return sentences_; }

    // Sentence `index`; none outside the list.
    const HistoryWordTimeline::Sentence* timing(int index) const;
    // The last sentence whose start is at or before `time`; none before the first start or without sentences.
    std::optional<std::size_t> activeIndex(double time) const;

private:
    bool hasTimeline_ = false;
    std::string timingKind_;
    std::vector<HistoryWordTimeline::Sentence> sentences_;
    std::vector<double> starts_;
};

}  // namespace lumenvale
