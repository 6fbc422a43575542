// The on-device analyser on the five librivox clips of Debian's pocketsphinx test data: speed when fed as live
// buffers of two sizes. Word error rates are RecognitionAccuracyBench's.
// analyserAgainstEngine: the clips as one stream, each followed by a second of quiet, heard in one run by the bare
// engine (a decoder of the pool, 10 ms steps, an utterance ended where its detector leaves speech) and by the
// analyser as the live transcriber feeds it (85 ms batches). Arguments: an early finalisation every so many tenths
// of a second of audio (0: none); the frames of non-speech after which the detector leaves speech; 1 when an ended
// utterance's words are its lattice's best path; how many times over the clips are said (the session's first
// utterance is heard again once its mean settles, a cost paid once a session). Reports each one's CPU seconds (the
// mean over the runs) and their ratio, the audio each searched, each one's WER, how many utterances the detector
// heard, and how long after each clip's speech ends it leaves speech (median and largest, in seconds of audio): the
// soonest a final can come.
// pacedAgainstUnpaced: what hearing the audio in real time costs over hearing it at once, for the bare engine by the
// size of the bursts it is given and for the analyser as the live transcriber feeds it.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/Support/ProcessFigures.hpp"
#include "bench/Support/RepeatedClips.hpp"

namespace lumenvale {
namespace {

using bench::callingThreadCPUSeconds;
using bench::processCPUSeconds;

const std::vector<testing::LibrivoxClip>& clips() {
    static const auto all = testing::librivoxClips();
    return all;
}

std::chrono::steady_clock::duration audioDuration(std::size_t samples) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / PocketSphinxSpeechAnalyzer::sampleRate));
}

std::exception_ptr await(const std::function<void(SpeechAnalyzer::Completion)>& call) {
    std::promise<std::exception_ptr> promise;
    auto future = promise.get_future();
    call([&promise](std::exception_ptr error) { promise.set_value(error); });
    return future.get();
}

SpeechTranscriberConfiguration liveConfiguration(bool confidences) {
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = "en-US";
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.audioTimeRange = true;
    configuration.transcriptionConfidence = confidences;
    return configuration;
}

// Feeds the samples in buffers of `chunk` samples as capture would, with an early finalisation every
// `finalizeEvery` seconds of audio (0: none) as the live session asks at sentence ends, and returns the text of
// every final result. `paced`: each buffer comes when capture would have it, on the wall clock.
std::string streamFinals(const std::vector<std::int16_t>& samples, std::size_t chunk,
                         const SpeechTranscriberConfiguration& configuration, PocketSphinxDecoderPool& pool,
                         double finalizeEvery = 0, bool paced = false) {
    PocketSphinxSpeechAnalyzer analyzer(configuration, *SpeechModelTable::modelFor("en-US"), pool);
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
    double nextFinalization = finalizeEvery;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t offset = 0; offset < samples.size(); offset += chunk) {
        AnalyzerInput batch;
        batch.format = PocketSphinxSpeechAnalyzer::audioFormat();
        const auto end = std::min(samples.size(), offset + chunk);
        if (paced) std::this_thread::sleep_until(began + audioDuration(end));
        batch.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             samples.begin() + static_cast<std::ptrdiff_t>(end));
        input->yield(std::move(batch));
        const double heard = static_cast<double>(end) / PocketSphinxSpeechAnalyzer::sampleRate;
        if (finalizeEvery > 0 && heard >= nextFinalization) {
            analyzer.finalize(heard - 0.45, [](std::exception_ptr) {});
            nextFinalization += finalizeEvery;
        }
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
            benchmark::DoNotOptimize(
                streamFinals(clip.samples, chunk, liveConfiguration(false), PocketSphinxDecoderPool::shared()));
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            audioSeconds += clip.seconds();
        }
    }
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["audioSeconds"] = audioSeconds;
}
BENCHMARK(liveRealTimeFactor)->Arg(160)->Arg(1360)->Unit(benchmark::kMillisecond)->Iterations(3);

struct EngineRun {
    std::string words;
    std::vector<double> speechLeft;  // seconds into the stream where the detector left speech
};

// The engine's own streaming decode: what listening costs at the least.
EngineRun engineAlone(PocketSphinxDecoderPool& pool, const std::vector<std::int16_t>& samples) {
    auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
    EngineRun run;
    const auto utterances = testing::bareEngineDecode(lease->decoder(), samples);
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        run.words += utterances[i].words + " ";
        if (i + 1 < utterances.size()) run.speechLeft.push_back(utterances[i].speechLeft);
    }
    return run;
}

// How long after each speech end the detector first left speech; the median and the largest.
std::pair<double, double> speechHold(const std::vector<double>& speechEnds, const std::vector<double>& speechLeft) {
    std::vector<double> lags;
    for (const double end : speechEnds) {
        const auto left = std::lower_bound(speechLeft.begin(), speechLeft.end(), end);
        if (left != speechLeft.end()) lags.push_back(*left - end);
    }
    if (lags.empty()) return {-1, -1};
    std::sort(lags.begin(), lags.end());
    return {lags[lags.size() / 2], lags.back()};
}

// Seconds of audio the pool's decoder has searched over its life (what it skipped as silence not counted).
double searchedSeconds(PocketSphinxDecoderPool& pool) {
    auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
    double speech = 0, cpu = 0, wall = 0;
    ps_get_all_time(lease->decoder(), &speech, &cpu, &wall);
    return speech;
}

void analyserAgainstEngine(benchmark::State& state) {
    const double finalizeEvery = static_cast<double>(state.range(0)) / 10.0;
    const auto stream = clipsAsOneStream(clips(), static_cast<int>(state.range(3)));
    PocketSphinxDecoderPool pool(
        1, {.speechHoldFrames = static_cast<int>(state.range(1)), .bestPath = state.range(2) != 0});
    pool.warm(*SpeechModelTable::modelFor("en-US"));
    double engineCPU = 0, analyserCPU = 0, engineSearched = 0, analyserSearched = 0;
    testing::WordErrorTally engineWords, analyserWords;
    std::pair<double, double> hold;
    std::size_t utterances = 0;
    // The machine's load swings the CPU either road takes from one second to the next: each run's ratio is taken
    // over the two roads heard back to back, and the median ratio reported.
    std::vector<double> ratios;
    for (auto _ : state) {
        double searched = searchedSeconds(pool);
        double began = callingThreadCPUSeconds();
        const auto engine = engineAlone(pool, stream.samples);
        const double engineRunCPU = callingThreadCPUSeconds() - began;
        engineCPU += engineRunCPU;
        engineSearched = searchedSeconds(pool) - searched;
        searched = searchedSeconds(pool);
        engineWords = {};
        engineWords.add(stream.reference, engine.words);
        hold = speechHold(stream.speechEnds, engine.speechLeft);
        utterances = engine.speechLeft.size();

        // The analyser decodes on its own thread; this one only feeds it and waits.
        const double processBegan = processCPUSeconds();
        began = callingThreadCPUSeconds();
        const auto finals = streamFinals(stream.samples, 1360, liveConfiguration(true), pool, finalizeEvery);
        const double analyserRunCPU = (processCPUSeconds() - processBegan) - (callingThreadCPUSeconds() - began);
        analyserCPU += analyserRunCPU;
        ratios.push_back(engineRunCPU > 0 ? analyserRunCPU / engineRunCPU : 0);
        analyserSearched = searchedSeconds(pool) - searched;
        analyserWords = {};
        analyserWords.add(stream.reference, finals);
    }
    const double audioSeconds = static_cast<double>(stream.samples.size()) / PocketSphinxSpeechAnalyzer::sampleRate;
    state.counters["audio_s"] = audioSeconds;
    const auto runs = static_cast<double>(state.iterations());
    state.counters["engine_cpu_s"] = engineCPU / runs;
    state.counters["analyser_cpu_s"] = analyserCPU / runs;
    std::sort(ratios.begin(), ratios.end());
    state.counters["analyser_per_engine"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["engine_searched_s"] = engineSearched;
    state.counters["analyser_searched_s"] = analyserSearched;
    state.counters["engine_wer"] = engineWords.percent();
    state.counters["analyser_wer"] = analyserWords.percent();
    state.counters["speech_left_median_s"] = hold.first;
    state.counters["speech_left_max_s"] = hold.second;
    state.counters["utterances"] = static_cast<double>(utterances);
}
BENCHMARK(analyserAgainstEngine)
    ->ArgNames({"finalise_tenths", "hold_frames", "bestpath", "rounds"})
    ->Args({0, 50, 1, 1})
    ->Args({20, 50, 1, 1})
    ->Args({0, 35, 1, 1})
    ->Args({20, 35, 1, 1})
    ->Args({0, 30, 1, 1})
    ->Args({20, 30, 1, 1})
    ->Args({0, 20, 1, 1})
    ->Args({0, 30, 0, 1})
    ->Args({20, 30, 0, 1})
    ->Args({0, 30, 1, 3})
    ->Args({0, 35, 1, 3})
    ->Unit(benchmark::kSecond)
    ->Iterations(5);

// The clips as one stream heard in real time, as capture hands it on, against the same audio at once, back to back:
// the bare engine given a burst of the argument's milliseconds when that much audio has been captured (road 0), or
// the analyser fed as the live transcriber feeds it (road 1; its batches are the argument's milliseconds). Reports
// each one's CPU seconds per second of audio and their ratio (the median over the runs).
void pacedAgainstUnpaced(benchmark::State& state) {
    const bool analyser = state.range(0) != 0;
    const auto burst = static_cast<std::size_t>(state.range(1)) * 16;
    const auto stream = clipsAsOneStream(clips(), 1);
    PocketSphinxDecoderPool pool;
    pool.warm(*SpeechModelTable::modelFor("en-US"));
    const auto heard = [&](bool paced) {
        if (analyser) {
            const double processBegan = processCPUSeconds();
            const double began = callingThreadCPUSeconds();
            benchmark::DoNotOptimize(streamFinals(stream.samples, burst, liveConfiguration(false), pool, 0, paced));
            return (processCPUSeconds() - processBegan) - (callingThreadCPUSeconds() - began);
        }
        auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
        const auto pace = paced ? testing::realTimePace(stream.samples.size(), burst) : nullptr;
        const double began = callingThreadCPUSeconds();
        benchmark::DoNotOptimize(testing::bareEngineDecode(lease->decoder(), stream.samples, pace));
        return callingThreadCPUSeconds() - began;
    };
    const double audioSeconds = static_cast<double>(stream.samples.size()) / PocketSphinxSpeechAnalyzer::sampleRate;
    double pacedCPU = 0, unpacedCPU = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double unpaced = heard(false);
        const double paced = heard(true);
        unpacedCPU += unpaced;
        pacedCPU += paced;
        ratios.push_back(paced / unpaced);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["unpaced_cpu_per_audio_s"] = unpacedCPU / runs / audioSeconds;
    state.counters["paced_cpu_per_audio_s"] = pacedCPU / runs / audioSeconds;
    std::sort(ratios.begin(), ratios.end());
    state.counters["paced_per_unpaced"] = ratios[ratios.size() / 2];
}
BENCHMARK(pacedAgainstUnpaced)
    ->ArgNames({"analyser", "burst_ms"})
    ->Args({0, 10})
    ->Args({0, 80})
    ->Args({0, 160})
    ->Args({0, 320})
    ->Args({1, 85})
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace
}  // namespace lumenvale
