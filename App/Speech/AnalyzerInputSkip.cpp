#include "App/Speech/AnalyzerInputSkip.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Platform/Speech/AudioPauseMeter.hpp"

namespace lumenvale {

namespace {

constexpr double skipMeterRate = 16000;

double waitingSeconds(const std::deque<AnalyzerInput>& waiting) {
    double seconds = 0;
    for (const auto& value : waiting) seconds += value.duration();
    return seconds;
}

AnalyzerInput piece(const SpeechAnalyzerAudioFormat& format, const std::vector<std::int16_t>& samples,
                    std::size_t from, std::size_t to) {
    AnalyzerInput input;
    input.format = format;
    input.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(from),
                         samples.begin() + static_cast<std::ptrdiff_t>(to));
    return input;
}

}  // namespace

AnalyzerInputSkip AnalyzerInputSkip::between(const std::deque<AnalyzerInput>& waiting, double reachSeconds) {
    AnalyzerInputSkip skip;
    skip.skippedSeconds = waitingSeconds(waiting);
    if (waiting.empty()) return skip;
    const SpeechAnalyzerAudioFormat format = waiting.front().format;
    const bool readable = format.sampleRate == skipMeterRate && format.channelCount == 1 &&
                          std::all_of(waiting.begin(), waiting.end(),
                                      [&](const AnalyzerInput& value) { return value.format == format; });
    if (!readable) return skip;

    std::vector<std::int16_t> samples;
    for (const auto& value : waiting) samples.insert(samples.end(), value.samples.begin(), value.samples.end());
    AudioPauseMeter pauses;
    pauses.add(samples);
    const double total = static_cast<double>(samples.size()) / skipMeterRate;
    if (!(total > 2 * reachSeconds)) return skip;
    const auto head = pauses.longestQuietCentredIn(0, reachSeconds);
    const auto tail = pauses.longestQuietCentredIn(total - reachSeconds, total);
    if (!tail) return skip;

    const auto sampleAt = [&](double seconds) {
        return static_cast<std::size_t>(std::clamp(std::lround(seconds * skipMeterRate), 0L,
                                                   static_cast<long>(samples.size())));
    };
    // Without a pause near the start the skip begins where the recogniser stopped hearing: that utterance is cut
    // as it was left, and the one after the skip still begins at a pause.
    const std::size_t headEnd = head ? sampleAt(head->middle()) : 0;
    const std::size_t tailStart = sampleAt(tail->middle());
    if (tailStart <= headEnd) return skip;
    if (headEnd > 0) skip.head.push_back(piece(format, samples, 0, headEnd));
    if (tailStart < samples.size()) skip.tail.push_back(piece(format, samples, tailStart, samples.size()));
    skip.skippedSeconds = static_cast<double>(tailStart - headEnd) / skipMeterRate;
    return skip;
}

}  // namespace lumenvale
