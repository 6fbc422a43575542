#include "App/Speech/AnalyzerInputSkip.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace lumenvale {

namespace {

constexpr double skipMeterRate = 16000;

double secondsOf(std::size_t samples) { return static_cast<double>(samples) / skipMeterRate; }

std::size_t samplesIn(double seconds, std::size_t size) {
    return static_cast<std::size_t>(
        std::clamp(std::llround(seconds * skipMeterRate), 0LL, static_cast<long long>(size)));
}

}  // namespace

AnalyzerInputSkip::AnalyzerInputSkip(double reachSeconds, double longestWaitSeconds)
    : reach_(reachSeconds), longestWait_(longestWaitSeconds) {}

void AnalyzerInputSkip::clear() {
    phase_ = Phase::none;
    pauses_ = AudioPauseMeter{};
    heard_ = phaseSince_ = fedTo_ = heldFrom_ = gapFrom_ = carried_ = 0;
    readySince_.reset();
    held_.clear();
    leadIn_.clear();
}

AnalyzerInput AnalyzerInputSkip::input(std::vector<std::int16_t> samples) const {
    AnalyzerInput value;
    value.format = format_;
    value.samples = std::move(samples);
    return value;
}

void AnalyzerInputSkip::meter(const std::vector<std::int16_t>& samples) {
    pauses_.add(samples);
    heard_ += secondsOf(samples.size());
}

AnalyzerInputSkip::Step AnalyzerInputSkip::begin(std::deque<AnalyzerInput> waiting) {
    clear();
    Step step;
    if (waiting.empty()) return step;
    format_ = waiting.front().format;
    pieceSamples_ = std::max<std::size_t>(waiting.front().samples.size(), 1);
    const bool readable = format_.sampleRate == skipMeterRate && format_.channelCount == 1 &&
                          std::all_of(waiting.begin(), waiting.end(),
                                      [&](const AnalyzerInput& value) { return value.format == format_; });
    if (!readable) {
        // No pause can be found: what waits goes whole, and the recogniser goes on with the next batch.
        double earlierGaps = 0;
        for (const auto& value : waiting) {
            step.skippedSeconds += value.duration();
            earlierGaps += std::max(value.skippedBefore, 0.0);
        }
        AnalyzerInput gap = input({});
        gap.skippedBefore = step.skippedSeconds + earlierGaps;
        step.feed.push_back(std::move(gap));
        step.over = true;
        return step;
    }
    // What waits may still hold an earlier skip's ends and gaps that the recogniser has not reached: the first ends
    // the utterance under way where it lies, and the gaps behind it are told with this skip's own.
    std::vector<std::int16_t> samples;
    std::optional<double> earlierEnd;
    for (const auto& value : waiting) {
        if (value.endsUtteranceBefore || value.skippedBefore > 0) {
            if (!earlierEnd) earlierEnd = secondsOf(samples.size());
            carried_ += std::max(value.skippedBefore, 0.0);
        }
        samples.insert(samples.end(), value.samples.begin(), value.samples.end());
    }
    meter(samples);
    auto end = pauses_.firstSentencePauseMiddleIn(0, heard_);
    if (earlierEnd && (!end || *earlierEnd < *end)) end = earlierEnd;
    if (!end) {
        // The utterance under way goes on past what waits: it is heard to its end first.
        phase_ = Phase::finishing;
        fedTo_ = heard_;
        for (auto& value : waiting) step.feed.push_back(std::move(value));
        return step;
    }
    const auto cut = samplesIn(*end, samples.size());
    std::vector<std::int16_t> after(samples.begin() + static_cast<std::ptrdiff_t>(cut), samples.end());
    samples.resize(cut);
    feedInPieces(samples, 0, step);
    startDropping(std::move(after), secondsOf(cut), step);
    return step;
}

void AnalyzerInputSkip::startDropping(std::vector<std::int16_t> after, double from, Step& step) {
    phase_ = Phase::dropping;
    phaseSince_ = from;
    gapFrom_ = from;
    heldFrom_ = from;
    held_ = std::move(after);
    // The recogniser ends the utterance now, not once the gap's length is known.
    AnalyzerInput end = input({});
    end.endsUtteranceBefore = true;
    step.feed.push_back(std::move(end));
}

void AnalyzerInputSkip::feedInPieces(const std::vector<std::int16_t>& samples, std::size_t from, Step& step) const {
    for (std::size_t offset = from; offset < samples.size(); offset += pieceSamples_) {
        const auto end = std::min(samples.size(), offset + pieceSamples_);
        step.feed.push_back(input(std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                                                            samples.begin() + static_cast<std::ptrdiff_t>(end))));
    }
}

void AnalyzerInputSkip::resume(double from, Step& step) {
    const auto start = samplesIn(from - heldFrom_, held_.size());
    const double resumeAt = heldFrom_ + secondsOf(start);
    const std::size_t first = step.feed.size();
    feedInPieces(held_, start, step);
    if (step.feed.size() == first) step.feed.push_back(input({}));
    auto& value = step.feed[first];
    // The analyser judges the sound it goes on in by the seconds before it, as it would have heard them.
    value.skippedLeadIn = std::move(leadIn_);
    value.skippedLeadIn.insert(value.skippedLeadIn.end(), held_.begin(),
                               held_.begin() + static_cast<std::ptrdiff_t>(start));
    const auto leadInSamples = samplesIn(AudioPauseMeter::floorReachSeconds, value.skippedLeadIn.size());
    value.skippedLeadIn.erase(value.skippedLeadIn.begin(),
                              value.skippedLeadIn.end() - static_cast<std::ptrdiff_t>(leadInSamples));
    value.skippedBefore = resumeAt - gapFrom_ + carried_;
    value.endsUtteranceBefore = true;
    step.skippedSeconds += resumeAt - gapFrom_;
    step.over = true;
    clear();
}

bool AnalyzerInputSkip::steadySoundAlone() const {
    return heard_ >= steadySoundSeconds && pauses_.holdsOnlySteadySound(heard_ - steadySoundSeconds, heard_);
}

AnalyzerInputSkip::Step AnalyzerInputSkip::next(AnalyzerInput batch, double waitingSeconds) {
    Step step;
    if (phase_ == Phase::none) {
        step.feed.push_back(std::move(batch));
        step.over = true;
        return step;
    }
    if (!(batch.format == format_)) {
        // A new capture format: the meter's times no longer hold; the recogniser goes on with it.
        if (phase_ == Phase::dropping) {
            resume(heard_, step);
        } else {
            clear();
            step.over = true;
        }
        step.feed.push_back(std::move(batch));
        return step;
    }
    const double batchFrom = heard_;
    meter(batch.samples);
    if (phase_ == Phase::finishing) {
        // A pause that began before this batch ends the utterance where this batch begins.
        const auto end = pauses_.firstSentencePauseMiddleIn(std::max(fedTo_ - 0.3, phaseSince_), heard_);
        if (!end && !steadySoundAlone() && heard_ - phaseSince_ < longestWait_) {
            fedTo_ = heard_;
            step.feed.push_back(std::move(batch));
            return step;
        }
        const double at = end ? std::max(*end, batchFrom) : heard_;
        const auto cut = samplesIn(at - batchFrom, batch.samples.size());
        std::vector<std::int16_t> after(batch.samples.begin() + static_cast<std::ptrdiff_t>(cut), batch.samples.end());
        batch.samples.resize(cut);
        if (!batch.samples.empty()) step.feed.push_back(std::move(batch));
        startDropping(std::move(after), batchFrom + secondsOf(cut), step);
        return step;
    }
    held_.insert(held_.end(), batch.samples.begin(), batch.samples.end());
    // Only the newest reach is ever given after the gap.
    const double keepFrom = heard_ - reach_;
    if (keepFrom > heldFrom_) {
        const auto drop = samplesIn(keepFrom - heldFrom_, held_.size());
        leadIn_.insert(leadIn_.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        const auto kept = samplesIn(AudioPauseMeter::floorReachSeconds, leadIn_.size());
        leadIn_.erase(leadIn_.begin(), leadIn_.end() - static_cast<std::ptrdiff_t>(kept));
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        heldFrom_ += secondsOf(drop);
    }
    if (waitingSeconds > reach_) return step;
    // The longest wait for a pause counts from here: a recogniser that took longer than that to catch up would
    // otherwise go on at once, inside a sentence, though its pause may be a moment away.
    if (!readySince_) readySince_ = batchFrom;
    // The latest pause since the gap began that reaches into the audio held: from its middle on, or from the start
    // of what is held when that lies inside the pause already (a long quiet still going on).
    const auto pause = pauses_.latestSentencePauseCentredIn(phaseSince_, heard_);
    if (pause && pause->end > heldFrom_) {
        // The sentence after it starts with what waits and what is held after the pause to hear first: no later
        // than the reach behind, or it would be late again.
        const double from = std::max(pause->middle(), heldFrom_);
        if (waitingSeconds + heard_ - from <= reach_) resume(from, step);
    } else if (steadySoundAlone()) {
        resume(heldFrom_, step);
    } else if (heard_ - std::max(phaseSince_, *readySince_) >= longestWait_) {
        resume(batchFrom, step);
    }
    return step;
}

}  // namespace lumenvale
