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
    double cursor = 0;
    for (const auto& run : result.runs) {
        ++info.runCount;
        double start = cursor;
        double end = cursor;
        if (run.audioTimeRange && std::isfinite(run.audioTimeRange->start) && std::isfinite(run.audioTimeRange->end)) {
            ++info.timedRunCount;
            start = run.audioTimeRange->start;
            end = std::max(run.audioTimeRange->end, start);
            span = span ? std::pair(std::min(span->first, start), std::max(span->second, end)) : std::pair(start, end);
        }
        const auto pieces = RecogniserText::words(run.text);
        const double step = pieces.empty() ? 0 : (end - start) / static_cast<double>(pieces.size());
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            const double wordStart = audioEpoch + start + static_cast<double>(index) * step;
            const double wordEnd = index + 1 == pieces.size()
                                       ? audioEpoch + end
                                       : audioEpoch + start + static_cast<double>(index + 1) * step;
            words.push_back(ASRWordTiming{std::string(pieces[index]), wordStart, wordEnd});
        }
        cursor = end;
    }
    if (info.timedRunCount > 0 && !words.empty()) info.words = std::move(words);
    if (info.timedRunCount > 0 && audioEpoch > 0) info.span = span;
    return info;
}

}  // namespace lumenvale
