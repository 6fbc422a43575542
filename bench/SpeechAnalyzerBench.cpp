// The on-device analyser on the five librivox clips of Debian's pocketsphinx test data: speed when fed as live
// buffers of two sizes. Word error rates are RecognitionAccuracyBench's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

const std::vector<testing::LibrivoxClip>& clips() {
    static const auto all = testing::librivoxClips();
    return all;
}

std::exception_ptr await(const std::function<void(SpeechAnalyzer::Completion)>& call) {
    std::promise<std::exception_ptr> promise;
    auto future = promise.get_future();
    call([&promise](std::exception_ptr error) { promise.set_value(error); });
    return future.get();
}

// Feeds the clip in buffers of `chunk` samples as capture would and returns the text of every final result.
std::string streamClip(const testing::LibrivoxClip& clip, std::size_t chunk) {
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = "en-US";
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.audioTimeRange = true;
    PocketSphinxSpeechAnalyzer analyzer(configuration, *SpeechModelTable::modelFor("en-US"));
    auto input = std::make_shared<AnalyzerInputStream>();
    auto results = analyzer.results();
    std::mutex mutex;
    std::string finals;
    std::function<void()> pull = [&] {
        results->next([&](SpeechResultStream::Element element) {
            if (!element.value) return;
            if (element.value->isFinal) {
                std::lock_guard lock(mutex);
                finals += element.value->plainText() + " ";
            }
            pull();
        });
    };
    pull();
    await([&](auto done) { analyzer.prepareToAnalyze(std::nullopt, done); });
    await([&](auto done) { analyzer.start(input, done); });
    for (std::size_t offset = 0; offset < clip.samples.size(); offset += chunk) {
        AnalyzerInput batch;
        batch.format = PocketSphinxSpeechAnalyzer::audioFormat();
        const auto end = std::min(clip.samples.size(), offset + chunk);
        batch.samples.assign(clip.samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             clip.samples.begin() + static_cast<std::ptrdiff_t>(end));
        input->yield(std::move(batch));
    }
    input->finish();
    await([&](auto done) { analyzer.finalizeAndFinishThroughEndOfInput(done); });
    std::lock_guard lock(mutex);
    return finals;
}

void liveRealTimeFactor(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    double audioSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        for (const auto& clip : clips()) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(streamClip(clip, chunk));
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            audioSeconds += clip.seconds();
        }
    }
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["audioSeconds"] = audioSeconds;
}
BENCHMARK(liveRealTimeFactor)->Arg(160)->Arg(1360)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumenvale
