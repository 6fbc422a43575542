// Pause to translated row: the live session store on real parts (a private PulseAudio null sink, the capture,
// pocketsphinx, apertium English to Spanish) hears each librivox clip as one spoken sentence followed by quiet, two
// rounds over the five clips. Measured on the wall clock from the end of the clip's playback, where the pause
// begins, to the first published frame that shows the sentence committed whole with its Spanish. The argument
// picks the settings: 0 the defaults, 1 the low-latency preset (target Spanish either way). Goal: median and p95
// under 1.5 s. The commit figures take the same sentences to their committed rows, before the translation; first_s
// is the session's first sentence, which the recogniser hears before it has heard the speaker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tests/Support/TestAudioFiles.hpp"
#include "bench/Support/LiveSessionFrames.hpp"

namespace lumenvale {
namespace {

using PauseClock = StampedFrames::Clock;

void pauseToTranslatedRow(benchmark::State& state) {
    testing::RealPartsLiveSession session;
    if (const auto missing = session.missingPart()) return state.SkipWithError(missing->c_str());
    // When each frame was published, stamped on the store's queue as it comes.
    StampedFrames stamped;
    auto& mutex = stamped.mutex;
    auto& frames = stamped.frames;
    // The moment a frame first showed the sentence whole: nothing of it live any more, and its new committed rows
    // (not among `earlier`) hold at least three of the words said and, when `translated`, all carry Spanish.
    const auto sentenceShown = [&](const std::set<std::string>& said, const std::set<Uuid>& earlier,
                                   bool translated) -> std::optional<PauseClock::time_point> {
        std::lock_guard lock(mutex);
        for (const auto& [at, frame] : frames) {
            if (!frame.liveTailRows.empty() || frame.livePartialRow) continue;
            std::string heard;
            bool allTranslated = true;
            for (const auto& row : frame.sourceTextTail) {
                if (earlier.contains(row.id)) continue;
                heard += row.sourceText + " ";
                allTranslated = allTranslated && (!translated || !row.translatedText.empty());
            }
            if (allTranslated && testing::endToEndShared(testing::endToEndWords(heard), said) >= 3) return at;
        }
        return std::nullopt;
    };

    if (const auto failed = startListeningInSpanish(session, state.range(0) == 1, stamped)) {
        session.shutDown();
        return state.SkipWithError(failed->c_str());
    }

    constexpr int rounds = 2;
    std::vector<double> latencies, commitLatencies;
    std::size_t untranslated = 0;
    std::optional<double> first;
    const auto wav = session.pulse.folder() / "sentence.wav";
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t index = 0; index < session.clips.size(); ++index) {
                // No quiet after the speech: the playback ends where the pause begins, and the sink goes on silent.
                testing::writeWav(wav, session.spokenClips(index, 1, 0, 0), 16000);
                std::set<Uuid> earlier;
                if (const auto failed = playAfresh(session, stamped, wav, earlier)) {
                    return state.SkipWithError(failed->c_str());
                }
                const auto pauseBegan = PauseClock::now();
                const auto said = testing::endToEndWords(session.clips[index].reference);
                std::optional<PauseClock::time_point> shown;
                // A row the recogniser heard too badly never shows; the next clip is not waited for longer.
                const auto deadline = pauseBegan + std::chrono::seconds(10);
                while (!(shown = sentenceShown(said, earlier, true)) && PauseClock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (!shown) {
                    ++untranslated;
                    continue;
                }
                latencies.push_back(std::chrono::duration<double>(*shown - pauseBegan).count());
                if (round == 0 && index == 0) first = latencies.back();
                const auto committedAt = sentenceShown(said, earlier, false);
                commitLatencies.push_back(
                    std::chrono::duration<double>(committedAt.value_or(*shown) - pauseBegan).count());
            }
        }
    }
    session.shutDown();
    std::sort(latencies.begin(), latencies.end());
    std::sort(commitLatencies.begin(), commitLatencies.end());
    state.counters["sentences"] = static_cast<double>(latencies.size());
    state.counters["untranslated"] = static_cast<double>(untranslated);
    state.counters["median_s"] = quantile(latencies, 0.5);
    state.counters["p95_s"] = quantile(latencies, 0.95);
    state.counters["max_s"] = latencies.empty() ? -1 : latencies.back();
    state.counters["first_s"] = first.value_or(-1);
    // The part of it before the translation: pause to the sentence's committed rows.
    state.counters["commit_median_s"] = quantile(commitLatencies, 0.5);
    state.counters["commit_p95_s"] = quantile(commitLatencies, 0.95);
}
BENCHMARK(pauseToTranslatedRow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
