/*
 * Gives words start and end times. One path spreads a final result's words over the audio ranges
 * of their runs; the other carries those times over to a different wording of the same text,
 * filling the gaps between agreeing words.
 */
#include "App/Speech/AnalyzerFinalTiming.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "Core/Speech/RecogniserText.hpp"

namespace lumenvale {

AnalyzerFinalTiming AnalyzerFinalTiming::of(const SpeechTranscriptionResult& result, double audioEpoch) {
    AnalyzerFinalTiming info;
    std::vector<ASRWordTiming> words;
    std::optional<std::pair<double, double>> span;
    // Where the previous run ended; an untimed run starts and ends here, so its words get zero
    // length.
    double cursor = 0;
    for (const auto& run : result.runs) {
        ++info.runCount;
        double start = cursor;
        double end = cursor;
        if (run.audioTimeRange && std::isfinite(run.audioTimeRange->start) && std::isfinite(run.audioTimeRange->end)) {
            ++info.timedRunCount;
            start = run.audioTimeRange->start;
            // A range that ends before it starts is treated as empty, which keeps the step from
            // going negative.
            end = std::max(run.audioTimeRange->end, start);
            span = span ? std::pair(std::min(span->first, start), std::max(span->second, end)) : std::pair(start, end);
        }
        const auto pieces = RecogniserText::words(run.text);
        const double step = pieces.empty() ? 0 : (end - start) / static_cast<double>(pieces.size());
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            const double wordStart = audioEpoch + start + static_cast<double>(index) * step;
            // The last word takes the run's exact end, free of rounding drift. With epoch 1000,
            // two words over 2 to 3 seconds get 1002 to 1002.5 and 1002.5 to 1003.
            const double wordEnd = index + 1 == pieces.size()
                                       ? audioEpoch + end
                                       : audioEpoch + start + static_cast<double>(index + 1) * step;
            words.push_back(ASRWordTiming{std::string(pieces[index]), wordStart, wordEnd});
        }
        cursor = end;
    }
    if (info.timedRunCount > 0 && !words.empty()) info.words = std::move(words);
    // The span stays in analyser seconds, while the words above already have the epoch added.
    if (info.timedRunCount > 0 && audioEpoch > 0) info.span = span;
    return info;
}

std::vector<ASRWordTiming> AnalyzerFinalTiming::carried(
    const std::vector<ASRWordTiming>& finalWords, const std::vector<std::string_view>& words,
    const std::vector<std::optional<std::size_t>>& agreeingFinalWords, double start, double end) {
    std::vector<ASRWordTiming> timed;
    timed.reserve(words.size());
    // Null when the word has no partner or the index lies outside either list, so such words are
    // timed as part of a gap.
    const auto agreeing = [&](std::size_t index) -> const ASRWordTiming* {
        if (index >= agreeingFinalWords.size() || !agreeingFinalWords[index]) return nullptr;
        const auto j = *agreeingFinalWords[index];
        return j < finalWords.size() ? &finalWords[j] : nullptr;
    };
    std::size_t index = 0;
    while (index < words.size()) {
        if (const auto* word = agreeing(index)) {
            timed.push_back({std::string(words[index]), word->start, word->end});
            ++index;
            continue;
        }
        // A run of words the final does not have, between the times of its neighbours.
        std::size_t runEnd = index;
        while (runEnd < words.size() && !agreeing(runEnd)) ++runEnd;
        const double from = timed.empty() ? start : timed.back().end;
        // Never earlier than `from`: if the next agreeing word starts before the previous one
        // ends, the words between get zero length.
        const double to = std::max(from, runEnd < words.size() ? agreeing(runEnd)->start : std::max(end, from));
        // The run holds at least the word at `index`, so the divisor is not zero. Two words
        // between 10 and 11 get 10 to 10.5 and 10.5 to 11.
        const double step = (to - from) / static_cast<double>(runEnd - index);
        for (std::size_t k = index; k < runEnd; ++k) {
            const double wordStart = from + static_cast<double>(k - index) * step;
            timed.push_back({std::string(words[k]), wordStart, k + 1 == runEnd ? to : wordStart + step});
        }
        index = runEnd;
    }
    return timed;
}

}  // namespace lumenvale
