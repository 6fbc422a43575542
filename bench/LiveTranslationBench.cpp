// Live translation in the session store with the device's apertium (English to Spanish) on the shared thread pool:
// a generated hour of sentences (about 7,500), committed one a final, first at speaking pace for five minutes, then
// the rest as fast as the store takes them. Measured on the wall clock from the commit's main-executor turn to the
// first published frame whose row carries the sentence's translation. Goals: at speaking pace p99 under 250 ms;
// the whole hour translated in under 3 minutes. LUMENVALE_TRANSLATION_BENCH_PACE_SECONDS shortens the paced part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "bench/Support/Lcg.hpp"
#include "bench/Support/LiveSessionBenchRig.hpp"

namespace lumenvale {
namespace {

using TranslationBenchClock = std::chrono::steady_clock;

// One sentence a final, 6 to 24 words, at the pace of about 7,500 an hour.
std::vector<std::string> translationBenchSentences(std::size_t count) {
    // Every entry must begin with a lowercase ASCII letter, as the capitalising step below relies
    // on it.
    static const char* const words[] = {"the",    "weather", "was",   "cold",   "so",      "we",     "stayed",
                                        "inside", "and",     "talked", "about", "plans",   "for",    "next",
                                        "week",   "because", "nobody", "knew",  "what",    "would",  "happen",
                                        "after",  "lunch",   "maybe", "people", "should", "just",   "wait",
                                        "city",   "river",   "house", "school", "friend", "morning", "garden"};
    Lcg random;
    std::vector<std::string> sentences;
    sentences.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int length = random.between(6, 24);
        std::string text;
        for (int word = 0; word < length; ++word) {
            std::string next = words[random.next() % std::size(words)];
            // Shifts the first letter by the distance between the two alphabets: "we" becomes
            // "We".
            if (word == 0) next[0] = static_cast<char>(next[0] - 'a' + 'A');
            if (!text.empty()) text += ' ';
            text += next;
        }
        sentences.push_back(text + ".");
    }
    return sentences;
}

// Nearest-rank percentile on a sorted copy, so the caller's order is kept; fraction must lie
// between 0 and 1. With 625 values, 0.99 gives 617.76 + 0.5, cut to index 618. An empty list
// returns 0 before size() - 1 could wrap.
double translationBenchPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

void BM_LiveTranslationHour(benchmark::State& state) {
    constexpr std::size_t sentencesPerHour = 7500;
    // 3600 / 7500 is 0.48 s between two sentences, so the default 300 s pace covers 625 of them.
    constexpr double spacing = 3600.0 / sentencesPerHour;
    const char* configured = std::getenv("LUMENVALE_TRANSLATION_BENCH_PACE_SECONDS");
    // Text that is no number reads as 0 and is raised to 1 s, which still leaves two paced
    // sentences.
    const double paceSeconds = configured != nullptr ? std::max(1.0, std::atof(configured)) : 300.0;
    const auto paced = static_cast<std::size_t>(paceSeconds / spacing);
    const auto sentences = translationBenchSentences(sentencesPerHour);

    for (auto _ : state) {
        LiveSessionBenchRig rig(
            &SystemClock::shared(),
            [](AppSettings& settings) {
                settings.translationBackend = std::string(TranslationSupport::apertiumBackendName);
                settings.translationTargetLanguage = std::string("es");
                settings.recordWhileCaptioning = false;
            },
            [](std::string_view, const nlohmann::json&, bool, std::source_location) {},
            [] { return ApertiumTranslator::make(ThreadPool::shared(), ApertiumTranslationPlatform::shared()); });
        rig.startListening();

        // Commit time of each sentence, and when its translation first showed in a published frame.
        std::vector<TranslationBenchClock::time_point> committedAt;
        // -1 marks a sentence not yet seen translated; a measured latency cannot be negative on a
        // steady clock.
        std::vector<double> latencyMs(sentences.size(), -1);
        // Every sentence below firstOpen is already translated. With 3 and 5 done but 4 open it
        // stays at 4, and 5 is not counted twice because its latency is already set.
        std::size_t firstOpen = 0;
        std::size_t translated = 0;
        // Declared after the rig and the vectors its callback refers to, so it is destroyed before
        // them.
        const Subscription frames = rig.display.frame.subscribe([&](const LiveCaptionDisplayFrame& frame) {
            const auto now = TranslationBenchClock::now();
            std::size_t index = 0;
            // Rows are matched to sentences by position alone, which relies on one row per final
            // and on the frame starting at the first sentence.
            for (const auto& row : frame.sourceTextTail) {
                // A row past the last commit has no commit time to measure from.
                if (index >= committedAt.size()) break;
                // The test for a negative latency keeps the first showing; later frames carry the
                // same translation again.
                if (index >= firstOpen && latencyMs[index] < 0 && !row.translatedText.empty()) {
                    latencyMs[index] = std::chrono::duration<double, std::milli>(now - committedAt[index]).count();
                    ++translated;
                }
                ++index;
            }
            while (firstOpen < committedAt.size() && latencyMs[firstOpen] >= 0) ++firstOpen;
        });

        auto lastPump = TranslationBenchClock::now();
        // Moves the manual timers on by the real time since the last pump, then drains the main
        // executor. Nothing else here advances them, so every wait below must keep pumping. A
        // result of 0 means no work ran and the caller may sleep.
        const auto pump = [&] {
            const auto now = TranslationBenchClock::now();
            rig.timers.advance(std::chrono::duration<double>(now - lastPump).count());
            lastPump = now;
            return rig.main.runUntilIdle();
        };
        const auto commit = [&](std::size_t i) {
            const double wall = rig.clock.wallNow();
            // Stamped before the event goes in: the pump below may already publish the row, and
            // the frame callback ignores rows without a commit time.
            committedAt.push_back(TranslationBenchClock::now());
            rig.transcriber->onEvent(ASREvent::final(sentences[i], wall - 2.0, wall, EndpointReason::engineFinal));
            pump();
        };

        const auto began = TranslationBenchClock::now();
        for (std::size_t i = 0; i < paced; ++i) {
            // Due times count from the start, not from the previous commit, so one late sentence
            // does not delay the rest: sentence 10 is due at 4.8 s whatever came before.
            const auto due = began + std::chrono::duration_cast<TranslationBenchClock::duration>(
                                         std::chrono::duration<double>(spacing * static_cast<double>(i)));
            while (TranslationBenchClock::now() < due) {
                if (pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            commit(i);
        }
        // The paced part is over once its last sentence shows translated.
        const auto giveUp = TranslationBenchClock::now() + std::chrono::minutes(10);
        // Only paced sentences are committed so far, so the total count is enough here.
        while (translated < paced && TranslationBenchClock::now() < giveUp) {
            if (pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Copied before the rush, so a paced translation that arrives later still counts as
        // untranslated.
        std::vector<double> pacedLatencies(latencyMs.begin(), latencyMs.begin() + static_cast<long>(paced));

        const auto rushBegan = TranslationBenchClock::now();
        // Each commit pumps, so translations can already show while later sentences are going in.
        for (std::size_t i = paced; i < sentences.size(); ++i) commit(i);
        const auto committedAll = TranslationBenchClock::now();
        const auto rushGiveUp = committedAll + std::chrono::minutes(20);
        while (translated < sentences.size() && TranslationBenchClock::now() < rushGiveUp) {
            if (pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double rushSeconds = std::chrono::duration<double>(TranslationBenchClock::now() - rushBegan).count();
        const std::size_t rushSentences = sentences.size() - paced;
        // The min keeps the unsigned subtraction from wrapping when fewer than the paced number
        // were translated.
        const std::size_t rushTranslated = translated - std::min(translated, paced);

        const std::size_t pacedMissing = static_cast<std::size_t>(
            std::count_if(pacedLatencies.begin(), pacedLatencies.end(), [](double ms) { return ms < 0; }));
        // The missing ones are counted above, then removed, as their -1 would pull the percentiles
        // down.
        pacedLatencies.erase(std::remove_if(pacedLatencies.begin(), pacedLatencies.end(), [](double ms) { return ms < 0; }),
                             pacedLatencies.end());
        state.counters["paced_sentences"] = static_cast<double>(paced);
        state.counters["paced_untranslated"] = static_cast<double>(pacedMissing);
        state.counters["paced_p50_ms"] = translationBenchPercentile(pacedLatencies, 0.50);
        state.counters["paced_p99_ms"] = translationBenchPercentile(pacedLatencies, 0.99);
        state.counters["paced_max_ms"] = pacedLatencies.empty() ? 0 : *std::max_element(pacedLatencies.begin(), pacedLatencies.end());
        state.counters["rush_sentences"] = static_cast<double>(rushSentences);
        state.counters["rush_translated"] = static_cast<double>(rushTranslated);
        state.counters["rush_commit_s"] = std::chrono::duration<double>(committedAll - rushBegan).count();
        state.counters["rush_s"] = rushSeconds;
        // Scales the rush to a full hour: 6,875 translated in 110 s gives 120 s. Here 0 means
        // nothing was translated, not a fast run.
        state.counters["hour_s_at_rush_rate"] =
            rushTranslated > 0 ? rushSeconds * static_cast<double>(sentencesPerHour) / static_cast<double>(rushTranslated) : 0;
        if (rig.store->sessionPhase.get() != LiveSessionPhase::listening) {
            state.SkipWithError("the session stopped before the hour ended");
        }
    }
}
// One iteration, as a single pass already takes minutes, and the counters would keep only the last
// pass's values.
BENCHMARK(BM_LiveTranslationHour)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
