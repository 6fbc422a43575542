/*
 * Cuts a long recording at quiet places and puts the transcripts of the parts back into one list.
 * findSeams() picks the cut times, pieces() turns them into spans to decode, and join() takes one
 * result list per piece, in piece order, with the same seams. At a seam found in a pause join()
 * only concatenates. At a forced seam both neighbours decoded the overlap, so join() picks a
 * parting time, trims each side to it and mends the two words that meet there. Times are seconds
 * on the recording's clock, and nothing is kept between calls.
 */
#include "App/Speech/FileTranscriptionPieces.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Core/Runtime/Localizer.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Speech/AudioPauseMeter.hpp"

namespace lumenvale::FileTranscriptionPieces {

namespace {

// findSeams() opens the reader at this rate and pauseNear() turns seconds into sample positions
// with it, so both must use the same value.
constexpr double piecesSampleRate = 16000;
// Seams closer than this to each other or to an end would make a piece of next to nothing.
constexpr double minSeamSpacingSeconds = 1;
// Two pieces agree on a boundary between words when their gaps there lie this close.
constexpr double boundaryToleranceSeconds = 0.05;

// Rounds to the pause meter's frame grid, so a seam lies on that grid whether it came from a pause
// or from a bare target.
double onFrame(double seconds) { return std::round(seconds * AudioPauseMeter::framesPerSecond) / AudioPauseMeter::framesPerSecond; }

// Clamping comes first because a float sample can lie beyond full scale, and 1.2 times 32767 would
// not fit in 16 bits. The result stays within -32767 to 32767.
std::int16_t sample16(float value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// The quiet a seam may lie in near `target`: the longest run the pause meter finds centred within the search span.
std::optional<double> pauseNear(AudioFileReader& reader, double target, double seconds, const Options& options) {
    const double reach = AudioPauseMeter::floorReachSeconds;
    // More is read than is searched, by the meter's reach on each side, so quiet at the edge of
    // the search is judged with its surroundings. With a target of 100 and a search of 8 the read
    // runs from 92 less the reach to 108 plus the reach, cut off at the ends of the recording.
    const double from = std::max(0.0, target - options.pauseSearchSeconds - reach);
    const double to = std::min(seconds, target + options.pauseSearchSeconds + reach);
    const auto first = static_cast<std::int64_t>(std::llround(from * piecesSampleRate));
    if (!reader.seek(first)) throw std::runtime_error(localized("无法读取音频文件：") + reader.errorMessage());
    AudioPauseMeter meter;
    // The meter counts from the first sample it is given. base comes from the rounded sample
    // position, is subtracted from the search bounds and is added back to the pause found.
    const double base = static_cast<double>(first) / piecesSampleRate;
    auto left = static_cast<std::int64_t>(std::llround((to - from) * piecesSampleRate));
    std::vector<float> samples(4096);
    std::vector<std::int16_t> converted;
    while (left > 0) {
        // The last request is cut to what is left. A read may return fewer frames than asked, so
        // the returned count is what gets converted and subtracted.
        const std::size_t frames = reader.read(std::span(samples).first(
            static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(samples.size())))));
        if (reader.failed()) throw std::runtime_error(localized("无法读取音频文件：") + reader.errorMessage());
        // The audio can end before the stated length; what was read up to there is still measured.
        if (frames == 0) break;
        converted.resize(frames);
        std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames), converted.begin(), sample16);
        meter.add(converted);
        left -= static_cast<std::int64_t>(frames);
    }
    const auto run = meter.longestQuietCentredIn(target - options.pauseSearchSeconds - base,
                                                 target + options.pauseSearchSeconds - base);
    if (!run || run->seconds() < options.minSeamPauseSeconds) return std::nullopt;
    return base + run->middle();
}

struct TimedWord {
    std::size_t result = 0;
    std::size_t run = 0;
    double start = 0;
    double end = 0;
    double middle() const { return (start + end) / 2; }
};

// Flattens the final results into one list in the order they came. Volatile results are passed
// over because their words may still change, and a run without a time cannot be placed against a
// seam. gapsNear() relies on the order, as it treats adjacent entries as neighbours.
std::vector<TimedWord> finalWords(const std::vector<TimedResult>& results) {
    std::vector<TimedWord> words;
    for (std::size_t r = 0; r < results.size(); ++r) {
        if (!results[r].result.isFinal) continue;
        const auto& runs = results[r].result.runs;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (const auto& range = runs[i].audioTimeRange) words.push_back({r, i, range->start, range->end});
        }
    }
    return words;
}

// The gaps between neighbouring words within `reach` of `seam`, as [from, to].
std::vector<std::pair<double, double>> gapsNear(const std::vector<TimedWord>& words, double seam, double reach) {
    std::vector<std::pair<double, double>> gaps;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Neighbouring words may overlap in time: an end at 10.2 followed by a start at 10.1 gives
        // the gap 10.1 to 10.2 instead of an inverted one.
        const double from = std::min(words[i - 1].end, words[i].start);
        const double to = std::max(words[i - 1].end, words[i].start);
        if (std::abs((from + to) / 2 - seam) <= reach) gaps.emplace_back(from, to);
    }
    return gaps;
}

// Where two pieces that both heard the audio around a forced seam part: a boundary between words both place alike,
// the nearest to the seam; the seam itself when they agree on none.
double partingTime(const std::vector<TimedResult>& left, const std::vector<TimedResult>& right, double seam,
                   double reach) {
    const auto leftGaps = gapsNear(finalWords(left), seam, reach);
    const auto rightGaps = gapsNear(finalWords(right), seam, reach);
    std::optional<double> best;
    for (const auto& [leftFrom, leftTo] : leftGaps) {
        for (const auto& [rightFrom, rightTo] : rightGaps) {
            // Both ends of the shared part are widened, so gaps that just miss each other still
            // match. A left gap of 99.8 to 99.9 and a right gap of 99.98 to 100.2 give 99.93 to
            // 99.95, which is not inverted, and the parting falls at 99.94.
            const double from = std::max(leftFrom, rightFrom) - boundaryToleranceSeconds;
            const double to = std::min(leftTo, rightTo) + boundaryToleranceSeconds;
            if (from > to) continue;
            const double middle = (std::max(leftFrom, rightFrom) + std::min(leftTo, rightTo)) / 2;
            if (!best || std::abs(middle - seam) < std::abs(*best - seam)) best = middle;
        }
    }
    return best.value_or(seam);
}

// With wholly set, asks whether the timed runs end by `time`; without it, whether the earliest
// starts before `time`. A result from 98 to 102 against 100 is before only in the second sense, so
// keepSide() keeps such a volatile result on both sides.
bool spanBefore(const SpeechTranscriptionResult& result, double time, bool wholly) {
    double start = INFINITY, end = -INFINITY;
    for (const auto& run : result.runs) {
        if (!run.audioTimeRange) continue;
        start = std::min(start, run.audioTimeRange->start);
        end = std::max(end, run.audioTimeRange->end);
    }
    if (start > end) return !wholly;  // untimed: kept on the left, left out on the right
    return wholly ? end <= time : start < time;
}

// Keeps the runs of each final whose word lies on the wanted side of `time` (an untimed run goes with the run before
// it), and the volatile results that reach that side.
std::vector<TimedResult> keepSide(std::vector<TimedResult> results, double time, bool before) {
    std::vector<TimedResult> kept;
    for (auto& timed : results) {
        auto& result = timed.result;
        if (!result.isFinal) {
            if (before ? spanBefore(result, time, false) : !spanBefore(result, time, true)) kept.push_back(std::move(timed));
            continue;
        }
        std::vector<SpeechTranscriptionRun> runs;
        // Untimed runs ahead of the first timed one have no run to follow, so they stay with the
        // left piece.
        bool keep = before;
        for (auto& run : result.runs) {
            // The middle of the word decides, so a word lying across the parting is not kept twice
            // when both pieces time it alike. From 99.6 to 100.2 the middle is 99.9: at a parting
            // of 100 the left keeps it and the right drops it. A middle equal to the parting goes
            // right.
            if (run.audioTimeRange) keep = ((run.audioTimeRange->start + run.audioTimeRange->end) / 2 < time) == before;
            if (keep) runs.push_back(std::move(run));
        }
        if (runs.empty()) continue;
        // The first run kept may have stood in mid-sentence, and its leading space would now open
        // the result.
        if (!runs.front().text.empty() && runs.front().text.front() == ' ') runs.front().text.erase(0, 1);
        result.runs = std::move(runs);
        result.alternatives.clear();  // they covered the words left out too
        kept.push_back(std::move(timed));
    }
    return kept;
}

// The pointer reaches into `results`, so erasing or adding runs or results can leave it dangling.
SpeechTranscriptionRun* lastFinalRun(std::vector<TimedResult>& results) {
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
        if (it->result.isFinal && !it->result.runs.empty()) return &it->result.runs.back();
    }
    return nullptr;
}

SpeechTranscriptionRun* firstFinalRun(std::vector<TimedResult>& results) {
    for (auto& timed : results) {
        if (timed.result.isFinal && !timed.result.runs.empty()) return &timed.result.runs.front();
    }
    return nullptr;
}

// Reduces a word to what two decoders should agree on: " Hello," and "hello" both give "hello".
// The casts keep negative char values away from the character functions, where they would be
// undefined.
std::string wordKey(const std::string& text) {
    std::string key;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

// These words keep their capital in mid-sentence. The key must come from wordKey(), already in
// lower case.
bool isFirstPerson(const std::string& key) { return key == "i" || key == "i'm" || key == "i'll" || key == "i've" || key == "i'd"; }

// The words on either side of a forced seam: the left piece saw both sides of its last word, so its verdict on
// whether a sentence ends there stands; the right piece's first word is written to match. A word both heard across
// the seam itself is kept once.
void mendSeam(std::vector<TimedResult>& left, std::vector<TimedResult>& right, bool rightStartsItsOwnText) {
    SpeechTranscriptionRun* last = lastFinalRun(left);
    SpeechTranscriptionRun* first = firstFinalRun(right);
    if (!last || !first) return;
    // The same word counts as heard twice only when the two also overlap in time. "there" from
    // 99.7 to 100.1 and "There" from 99.9 are one word, while a repeat starting at 100.1 or later
    // is kept.
    if (last->audioTimeRange && first->audioTimeRange && wordKey(last->text) == wordKey(first->text) &&
        first->audioTimeRange->start < last->audioTimeRange->end) {
        for (auto& timed : right) {
            auto& runs = timed.result.runs;
            if (!timed.result.isFinal || runs.empty()) continue;
            runs.erase(runs.begin());
            if (!runs.empty() && !runs.front().text.empty() && runs.front().text.front() == ' ') runs.front().text.erase(0, 1);
            break;
        }
        std::erase_if(right, [](const TimedResult& timed) { return timed.result.isFinal && timed.result.runs.empty(); });
        // The erasures above may have freed the run `first` pointed to, so it is looked up again.
        first = firstFinalRun(right);
        // The word now in front was not the first the right piece wrote, so its capital, if it has
        // one, was chosen in context and stays.
        rightStartsItsOwnText = false;
        if (!first) return;
    }
    auto& text = first->text;
    if (text.empty()) return;
    if (!last->text.empty() && last->text.back() == '.') {
        if (text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
    } else if (rightStartsItsOwnText && !isFirstPerson(wordKey(text)) && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
}

}  // namespace

double pieceSecondsFor(double seconds, std::size_t decoders, const Options& options) {
    if (options.pieceSeconds > 0) return options.pieceSeconds;
    // Aims at three pieces a decoder, counting zero decoders as one. With the default bounds, 1200
    // seconds on 4 decoders gives 100, and 3600 seconds gives 300, which is held to 240.
    const double perDecoder = seconds / (3.0 * static_cast<double>(std::max<std::size_t>(decoders, 1)));
    return std::clamp(perDecoder, options.minPieceSeconds, options.maxPieceSeconds);
}

std::vector<Seam> findSeams(const std::filesystem::path& path, double seconds, double pieceSeconds,
                            const Options& options) {
    std::vector<Seam> seams;
    // The negated comparison also turns away a NaN. With the default minimum and pieces of 100,
    // anything under 60 seconds stays whole.
    if (!(pieceSeconds > 0) || seconds < 2 * std::min(pieceSeconds, options.minPieceSeconds)) return seams;
    // The recording is divided evenly, so no short remainder is left over: 1000 seconds at 240
    // rounds to 4 pieces, with targets at 250, 500 and 750. A count below 2 returns before the
    // file is opened.
    const auto count = static_cast<std::size_t>(std::max(1.0, std::round(seconds / pieceSeconds)));
    if (count < 2) return seams;
    AudioFileReader::OpenError error;
    auto reader = AudioFileReader::open(path, AudioFormat{piecesSampleRate, 1}, &error);
    if (!reader) throw std::runtime_error(localized("无法读取音频文件：") + error.message);
    double previous = 0;
    for (std::size_t k = 1; k < count; ++k) {
        const double target = seconds * static_cast<double>(k) / static_cast<double>(count);
        // The seam starts out forced at its target and is replaced only if a long enough pause is
        // found.
        Seam seam{onFrame(target), true};
        if (options.pauseSearchSeconds > 0) {
            if (const auto pause = pauseNear(*reader, target, seconds, options)) seam = {onFrame(*pause), false};
        }
        // Search spans can overlap when pieces are short, so two targets may find the same pause.
        // Dropping the later seam merges two pieces and keeps the seam times rising.
        if (seam.time < previous + minSeamSpacingSeconds || seam.time > seconds - minSeamSpacingSeconds) continue;
        seams.push_back(seam);
        previous = seam.time;
    }
    return seams;
}

// Gives one piece more than there are seams, so no seams means one piece for the whole recording.
std::vector<Piece> pieces(const std::vector<Seam>& seams, double seconds, const Options& options) {
    std::vector<Piece> made;
    for (std::size_t i = 0; i <= seams.size(); ++i) {
        Piece piece;
        piece.start = i == 0 ? 0 : seams[i - 1].time;
        piece.end = i == seams.size() ? seconds : seams[i].time;
        const bool forcedBefore = i > 0 && seams[i - 1].forced;
        const bool forcedAfter = i < seams.size() && seams[i].forced;
        // Only the decoded span grows at a forced seam. With the seam at 100 and an overlap of 3,
        // the left piece decodes to 103 and the right from 97, while both still meet at 100.
        piece.decodeStart = forcedBefore ? std::max(0.0, piece.start - options.seamOverlapSeconds) : piece.start;
        piece.decodeEnd = forcedAfter ? std::min(seconds, piece.end + options.seamOverlapSeconds) : piece.end;
        made.push_back(piece);
    }
    return made;
}

std::vector<TimedResult> join(std::vector<std::vector<TimedResult>> pieceResults, const std::vector<Seam>& seams,
                              const Options& options) {
    std::vector<TimedResult> joined;
    if (pieceResults.empty()) return joined;
    std::vector<TimedResult> current = std::move(pieceResults.front());
    for (std::size_t i = 1; i < pieceResults.size(); ++i) {
        auto next = std::move(pieceResults[i]);
        // Seam i - 1 lies between pieces i - 1 and i. With no such seam the default one applies,
        // which is not forced, and the lists are simply put end to end.
        const Seam seam = i - 1 < seams.size() ? seams[i - 1] : Seam{};
        if (seam.forced) {
            // Half the overlap keeps the parting away from the ends of what either piece heard,
            // where a word may be cut: with an overlap of 3, only gaps centred within 1.5 of the
            // seam count.
            const double reach = options.seamOverlapSeconds / 2;
            const double parting = partingTime(current, next, seam.time, reach);
            current = keepSide(std::move(current), parting, true);
            // The first word is noted before and after trimming. The same start time means the
            // trim left the right piece's opening word in place.
            const auto firstBefore = finalWords(next);
            next = keepSide(std::move(next), parting, false);
            const auto firstAfter = finalWords(next);
            // The right piece's own first word opened its text with a capital whether or not a sentence begins there.
            const bool startsItsOwnText = !firstBefore.empty() && !firstAfter.empty() &&
                                          firstBefore.front().start == firstAfter.front().start;
            mendSeam(current, next, startsItsOwnText);
        }
        joined.insert(joined.end(), std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
        // The right piece, already trimmed at its start, becomes the left one for the next seam
        // and may be trimmed again at its end.
        current = std::move(next);
    }
    joined.insert(joined.end(), std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
    return joined;
}

}  // namespace lumenvale::FileTranscriptionPieces
