// How soon the first word of speech shows after what came before it: the pocketsphinx analyser as the live road
// feeds it (85 ms batches of 16 kHz, in real time), a session that hears LEAD_SECONDS (default 5) of exact digital
// zeros (a sink's monitor while nothing plays), of faint noise (a quiet room), or nothing, then a clip (its own quiet
// ends cut off, so its speech starts right after the lead). Reports, per lead, the median over REPEATS (default 3) of
// the wall-clock seconds from the moment the clip's first sample was fed to the moment the first running result with
// a word arrived (first_word_s), and the same for the first final after the clip's end (final_s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

using SteadyClock = std::chrono::steady_clock;

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// When the first running result with words and the first final arrived.
struct Arrivals {
    std::mutex mutex;
    std::optional<SteadyClock::time_point> firstWord, firstFinal;
    std::atomic<bool> ended = false;

    void pull(const std::shared_ptr<SpeechResultStream>& results) {
        results->next([this, results](SpeechResultStream::Element element) {
            if (!element.value) {
                ended = true;
                return;
            }
            {
                std::lock_guard lock(mutex);
                const auto now = SteadyClock::now();
                const bool words = element.value->plainText().find_first_not_of(' ') != std::string::npos;
                if (words && !firstWord) firstWord = now;
                if (words && element.value->isFinal && !firstFinal) firstFinal = now;
            }
            pull(results);
        });
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

enum class Lead { zeros, faintNoise, none };

std::vector<std::int16_t> leadOf(Lead lead, double seconds) {
    std::vector<std::int16_t> samples;
    if (lead == Lead::none) return samples;
    std::uint32_t noise = 12345;
    for (int i = 0; i < static_cast<int>(seconds * 16000); ++i) {
        noise = noise * 1664525u + 1013904223u;
        samples.push_back(lead == Lead::zeros ? 0 : static_cast<std::int16_t>(static_cast<int>(noise >> 26) - 32));
    }
    return samples;
}

void BM_FirstWordAfterSilence(benchmark::State& state) {
    const auto lead = static_cast<Lead>(state.range(0));
    const double leadSeconds = envNumber("LEAD_SECONDS", 5);
    const auto clip = testing::withoutQuietEnds(
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav"));
    const auto model = *SpeechModelTable::modelFor("en-US");
    PocketSphinxDecoderPool::shared().warm(model);
    // As the live transcriber asks, without the diagnostics' confidences.
    const SpeechTranscriberConfiguration configuration{
        .localeIdentifier = "en-US", .volatileResults = true, .fastResults = true, .audioTimeRange = true};
    std::vector<double> firstWords, finals;
    for (auto _ : state) {
        for (int repeat = 0; repeat < envNumber("REPEATS", 3); ++repeat) {
            auto samples = leadOf(lead, leadSeconds);
            const std::size_t onset = samples.size();
            samples.insert(samples.end(), clip.begin(), clip.end());
            const std::size_t speechEnd = samples.size();
            samples.insert(samples.end(), 2 * 16000, 0);

            PocketSphinxSpeechAnalyzer analyzer(configuration, model);
            Arrivals arrivals;
            arrivals.pull(analyzer.results());
            auto input = std::make_shared<AnalyzerInputStream>();
            std::atomic<int> ready = 0;
            analyzer.prepareToAnalyze(std::nullopt, [&](std::exception_ptr) { ++ready; });
            analyzer.start(input, [&](std::exception_ptr) { ++ready; });
            while (ready < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));

            constexpr std::size_t batch = 1360;  // 85 ms
            const auto began = SteadyClock::now();
            std::optional<SteadyClock::time_point> onsetFed, endFed;
            for (std::size_t offset = 0; offset < samples.size(); offset += batch) {
                const auto due = began + std::chrono::microseconds(static_cast<long>(offset * 1e6 / 16000));
                std::this_thread::sleep_until(due);
                const std::size_t end = std::min(samples.size(), offset + batch);
                AnalyzerInput value{PocketSphinxSpeechAnalyzer::audioFormat(),
                                    std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                                                              samples.begin() + static_cast<std::ptrdiff_t>(end))};
                input->yield(std::move(value));
                const auto now = SteadyClock::now();
                if (!onsetFed && end > onset) onsetFed = now;
                if (!endFed && end >= speechEnd) endFed = now;
            }
            input->finish();
            std::atomic<bool> finished = false;
            analyzer.finalizeAndFinishThroughEndOfInput([&](std::exception_ptr) { finished = true; });
            while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(arrivals.mutex);
            if (arrivals.firstWord && onsetFed)
                firstWords.push_back(std::chrono::duration<double>(*arrivals.firstWord - *onsetFed).count());
            if (arrivals.firstFinal && endFed)
                finals.push_back(std::chrono::duration<double>(*arrivals.firstFinal - *endFed).count());
        }
    }
    state.counters["first_word_s"] = median(firstWords);
    state.counters["final_s"] = median(finals);
    state.counters["runs"] = static_cast<double>(firstWords.size());
}
BENCHMARK(BM_FirstWordAfterSilence)
    ->ArgName("lead")
    ->Arg(static_cast<int>(Lead::zeros))
    ->Arg(static_cast<int>(Lead::faintNoise))
    ->Arg(static_cast<int>(Lead::none))
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumenvale
