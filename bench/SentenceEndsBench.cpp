// Sentence ends: the live session store on real parts (a private PulseAudio null sink, the capture, pocketsphinx,
// apertium English to Spanish) hears a set of sentences with pauses between them, played as one stretch of audio,
// and the committed rows are compared with the sentences said:
//   cut_inside  row ends inside a sentence (rows of words the speaker did not end);
//   merged      sentence ends with no row end (two sentences in one row);
//   fragments   rows of one or two words where every sentence said is longer: a word the speaker did not say alone
//               ("Know." before "Nobody knew ..."), which the alignment may leave unmatched;
//   delay_*     from the end of a sentence's speech, where its pause begins, to the first published frame that
//               shows its rows committed with their Spanish (on the wall clock).
// Arguments: the settings (0 the defaults, 1 the low-latency preset), the pause in milliseconds, and the white
// noise under the speech in dB (0: none). The sets are espeak-ng's sentences; `librivox` plays the five clips with
// the same pauses. Words are matched after recognition errors by aligning equal words in order, so a row boundary
// is judged by the sentences of the matched words on either side of it. Goal: no cut, no merge down to 20 dB, and
// a delay of 0.60 s median, under 1 s p95 for 0.9 s pauses. The rows each set ended with go to the standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "bench/Support/LiveSessionFrames.hpp"

namespace lumenvale {
namespace {

using EndsClock = StampedFrames::Clock;
constexpr int endsRate = 16000;

struct SpokenSentence {
    std::vector<float> samples;  // 16 kHz, without quiet ends
    std::vector<std::string> words;
};

std::vector<std::string> plainWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c != '\'' && !word.empty()) {
            words.push_back(std::exchange(word, {}));
        }
    }
    return words;
}

std::vector<float> withoutQuietEnds(const std::vector<float>& samples) {
    const auto loud = [](float sample) { return std::abs(sample) > 1000.0f / 32768.0f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

std::vector<SpokenSentence> espeakSentences(const std::filesystem::path& folder) {
    std::vector<SpokenSentence> made;
    for (const char* text : testing::sentencesWithClosures) {
        const auto samples = testing::espeakSpeech(text, folder);
        if (samples.empty()) return {};
        made.push_back({withoutQuietEnds(samples), plainWords(text)});
    }
    return made;
}

std::vector<SpokenSentence> librivoxSentences(const std::vector<testing::LibrivoxClip>& clips) {
    std::vector<SpokenSentence> made;
    for (const auto& clip : clips) {
        std::vector<float> samples;
        for (const auto sample : testing::withoutQuietEnds(clip.samples)) samples.push_back(sample / 32768.0f);
        made.push_back({std::move(samples), plainWords(clip.reference)});
    }
    return made;
}

// The mean power of the louder half of the speech's 10 ms frames: what "the speech's level" means here.
double speechPower(const std::vector<SpokenSentence>& sentences) {
    std::vector<double> frames;
    for (const auto& sentence : sentences) {
        for (std::size_t at = 0; at + 160 <= sentence.samples.size(); at += 160) {
            double energy = 0;
            for (std::size_t i = at; i < at + 160; ++i) energy += sentence.samples[i] * sentence.samples[i];
            frames.push_back(energy / 160);
        }
    }
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (std::size_t i = frames.size() / 2; i < frames.size(); ++i) sum += frames[i];
    return sum / static_cast<double>(frames.size() - frames.size() / 2);
}

struct PlayedSet {
    std::vector<float> samples;
    std::vector<double> sentenceEnds;  // seconds into the samples
    double seconds = 0;
};

// Half a second of quiet, the sentences with `pause` seconds between them, a second and a half after the last;
// white noise `noiseBelow` dB under the speech over all of it (none at 0).
PlayedSet playedSet(const std::vector<SpokenSentence>& sentences, double pause, double noiseBelow) {
    PlayedSet set;
    set.samples.assign(endsRate / 2, 0.0f);
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) set.samples.insert(set.samples.end(), static_cast<std::size_t>(pause * endsRate), 0.0f);
        set.samples.insert(set.samples.end(), sentences[i].samples.begin(), sentences[i].samples.end());
        set.sentenceEnds.push_back(static_cast<double>(set.samples.size()) / endsRate);
    }
    set.samples.insert(set.samples.end(), endsRate * 3 / 2, 0.0f);
    set.seconds = static_cast<double>(set.samples.size()) / endsRate;
    if (noiseBelow > 0) {
        const double deviation = std::sqrt(speechPower(sentences) / std::pow(10.0, noiseBelow / 10));
        std::uint32_t state = 2026;
        for (auto& sample : set.samples) {
            // Twelve uniform draws: close enough to a normal distribution.
            double sum = 0;
            for (int k = 0; k < 12; ++k) {
                state = state * 1664525u + 1013904223u;
                sum += static_cast<double>(state >> 8) / 16777216.0;
            }
            sample = std::clamp(static_cast<float>(sample + (sum - 6) * deviation), -1.0f, 1.0f);
        }
    }
    return set;
}

// The sentence ends the rows found, cut and missed, by matching the rows' words with the sentences' words.
struct RowJudgement {
    int cutInside = 0;
    int merged = 0;
    int fragments = 0;
    // Per sentence, the rows holding its matched words.
    std::vector<std::set<Uuid>> rowsOfSentence;
};

RowJudgement judgeRows(const std::vector<LiveCaptionDisplaySegment>& rows,
                       const std::vector<SpokenSentence>& sentences) {
    std::vector<std::string> said;
    std::vector<std::size_t> sentenceOfSaid;
    for (std::size_t s = 0; s < sentences.size(); ++s) {
        for (const auto& word : sentences[s].words) {
            said.push_back(word);
            sentenceOfSaid.push_back(s);
        }
    }
    std::vector<std::string> heard;
    std::vector<std::size_t> rowOfHeard;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const auto& word : plainWords(rows[r].sourceText)) {
            heard.push_back(word);
            rowOfHeard.push_back(r);
        }
    }
    // Which said word each heard word is: the alignment of equal words in order that scores best, a word of five
    // letters or more two points, a shorter one one, less 1.5 for each pair of neighbouring matches that disagree on
    // the boundary between them (one row and two sentences, or two rows and one sentence). A short word misheard
    // into the neighbouring sentence ("the", "that") then marks no boundary; a fragment of a sentence in another
    // row counts once it weighs more than the boundaries it makes: two short words or a long one for one boundary,
    // more than three points for two.
    constexpr double boundaryCost = 1.5;
    const auto weight = [](const std::string& word) { return word.size() >= 5 ? 2.0 : 1.0; };
    const std::size_t n = heard.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (heard, said), in the heard order, then the said
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < said.size(); ++j) {
            if (heard[i] == said[j]) pairs.emplace_back(i, j);
        }
    }
    std::vector<double> best(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) best[p] = weight(heard[pairs[p].first]);
    std::vector<std::optional<std::size_t>> from(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [i, j] = pairs[p];
        for (std::size_t q = 0; q < p; ++q) {
            const auto [pi, pj] = pairs[q];
            if (pi >= i || pj >= j) continue;
            const bool disagree = (rowOfHeard[pi] == rowOfHeard[i]) != (sentenceOfSaid[pj] == sentenceOfSaid[j]);
            const double score = best[q] + weight(heard[i]) - (disagree ? boundaryCost : 0);
            if (score > best[p]) {
                best[p] = score;
                from[p] = q;
            }
        }
    }
    std::vector<std::optional<std::size_t>> match(n);
    if (!pairs.empty()) {
        std::optional<std::size_t> p =
            static_cast<std::size_t>(std::max_element(best.begin(), best.end()) - best.begin());
        for (; p; p = from[*p]) match[pairs[*p].first] = pairs[*p].second;
    }

    RowJudgement judgement;
    judgement.rowsOfSentence.resize(sentences.size());
    std::size_t shortestSaid = std::numeric_limits<std::size_t>::max();
    for (const auto& sentence : sentences) shortestSaid = std::min(shortestSaid, sentence.words.size());
    constexpr std::size_t fragmentWords = 2;
    for (const auto& row : rows) {
        const auto words = plainWords(row.sourceText).size();
        if (words > 0 && words <= fragmentWords && shortestSaid > fragmentWords) ++judgement.fragments;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (match[i]) judgement.rowsOfSentence[sentenceOfSaid[*match[i]]].insert(rows[rowOfHeard[i]].id);
    }
    // A row end between two matched words of one sentence cuts it.
    std::optional<std::size_t> previous;  // the last matched heard word
    for (std::size_t i = 0; i < n; ++i) {
        if (!match[i]) continue;
        if (previous && rowOfHeard[*previous] != rowOfHeard[i] &&
            sentenceOfSaid[*match[*previous]] == sentenceOfSaid[*match[i]]) {
            ++judgement.cutInside;
        }
        // Two sentences' matched words side by side in one row: the end between them is missing.
        if (previous && rowOfHeard[*previous] == rowOfHeard[i] &&
            sentenceOfSaid[*match[*previous]] != sentenceOfSaid[*match[i]]) {
            ++judgement.merged;
        }
        previous = i;
    }
    return judgement;
}

void sentenceEnds(benchmark::State& state, bool librivox) {
    testing::RealPartsLiveSession session;
    if (const auto missing = session.missingPart()) return state.SkipWithError(missing->c_str());
    TemporaryFolder scratch;
    const auto sentences = librivox ? librivoxSentences(session.clips) : espeakSentences(scratch.path());
    if (sentences.empty()) return state.SkipWithError("espeak-ng did not speak");
    const double pause = static_cast<double>(state.range(1)) / 1000;
    const double noiseBelow = static_cast<double>(state.range(2));
    StampedFrames stamped;
    auto& mutex = stamped.mutex;
    auto& frames = stamped.frames;
    if (const auto failed = startListeningInSpanish(session, state.range(0) == 1, stamped)) {
        session.shutDown();
        return state.SkipWithError(failed->c_str());
    }
    const auto wav = session.pulse.folder() / "sentences.wav";
    // The recogniser hears a speaker first: the session's first sentence is not what is measured.
    testing::writeWav(wav, session.spokenClips(0, 1, 0), endsRate);
    if (!session.pulse.play(wav)) {
        session.shutDown();
        return state.SkipWithError("paplay failed");
    }
    const auto played = playedSet(sentences, pause, noiseBelow);
    testing::writeWav(wav, played.samples, endsRate);

    int cutInside = 0, merged = 0, fragments = 0, unshown = 0;
    std::vector<double> delays;
    for (auto _ : state) {
        std::set<Uuid> earlier;
        for (const auto& segment : session.committed()) earlier.insert(segment.id);
        // Rows the warm-up left live settle first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (const auto failed = playAfresh(session, stamped, wav, earlier)) return state.SkipWithError(failed->c_str());
        const auto playEnded = EndsClock::now();
        // Until the last frame shows nothing live and every new row translated, or ten seconds.
        const auto newRows = [&](const LiveCaptionDisplayFrame& frame) {
            std::vector<LiveCaptionDisplaySegment> rows;
            for (const auto& row : frame.sourceTextTail) {
                if (!earlier.contains(row.id)) rows.push_back(row);
            }
            return rows;
        };
        const auto settled = [&] {
            std::lock_guard lock(mutex);
            if (frames.empty()) return false;
            const auto& last = frames.back().second;
            if (!last.liveTailRows.empty() || last.livePartialRow) return false;
            const auto rows = newRows(last);
            return !rows.empty() &&
                   std::all_of(rows.begin(), rows.end(), [](const auto& row) { return !row.translatedText.empty(); });
        };
        const auto deadline = playEnded + std::chrono::seconds(10);
        while (!settled() && EndsClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));

        std::lock_guard lock(mutex);
        if (frames.empty()) {
            unshown += static_cast<int>(sentences.size());
            continue;
        }
        // What the set ended with, to read the figures against.
        for (const auto& row : newRows(frames.back().second)) {
            std::fprintf(stderr, "row: %s | %s\n", row.sourceText.c_str(), row.translatedText.c_str());
        }
        const auto judgement = judgeRows(newRows(frames.back().second), sentences);
        cutInside += judgement.cutInside;
        merged += judgement.merged;
        fragments += judgement.fragments;
        for (std::size_t s = 0; s < sentences.size(); ++s) {
            const auto& wanted = judgement.rowsOfSentence[s];
            const auto sentenceEnded =
                playEnded - std::chrono::duration_cast<EndsClock::duration>(
                                std::chrono::duration<double>(played.seconds - played.sentenceEnds[s]));
            std::optional<EndsClock::time_point> shown;
            for (const auto& [when, frame] : frames) {
                std::size_t translated = 0;
                for (const auto& row : frame.sourceTextTail) {
                    if (wanted.contains(row.id) && !row.translatedText.empty()) ++translated;
                }
                if (!wanted.empty() && translated == wanted.size()) {
                    shown = when;
                    break;
                }
            }
            if (!shown) {
                ++unshown;
                continue;
            }
            delays.push_back(std::chrono::duration<double>(*shown - sentenceEnded).count());
        }
    }
    session.shutDown();
    state.counters["sentences"] = static_cast<double>(sentences.size());
    state.counters["cut_inside"] = cutInside;
    state.counters["merged"] = merged;
    state.counters["fragments"] = fragments;
    state.counters["unshown"] = unshown;
    state.counters["delay_median_s"] = quantile(delays, 0.5);
    state.counters["delay_p95_s"] = quantile(delays, 0.95);
}

void espeakSets(benchmark::State& state) { sentenceEnds(state, false); }
void librivoxSet(benchmark::State& state) { sentenceEnds(state, true); }

void espeakArguments(benchmark::internal::Benchmark* benchmark) {
    for (int preset : {0, 1}) {
        for (int pauseMs : {450, 900}) {
            for (int noiseBelow : {40, 30, 25, 20, 15}) benchmark->Args({preset, pauseMs, noiseBelow});
        }
    }
    benchmark->ArgNames({"preset", "pause_ms", "noise_db"})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

BENCHMARK(espeakSets)->Apply(espeakArguments);
BENCHMARK(librivoxSet)
    ->Args({0, 900, 0})
    ->Args({1, 900, 0})
    ->ArgNames({"preset", "pause_ms", "noise_db"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumenvale
