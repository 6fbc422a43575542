// A long recording transcribed in file mode, as a refinement or an import does: the librivox clips of Debian's
// pocketsphinx test data said over and over with half-second pauses, for the argument's minutes. In one run the same
// file is transcribed with 1, 2, 4 and 8 decoders and with the number the program takes on this machine; for each:
//   wall<N>       seconds of wall time, decoders loaded as the program loads them (one kept idle between runs);
//   speedup<N>    the one-decoder wall time over this one;
//   peakRSS<N>    the process's peak resident MiB during the transcription;
//   wer<N>        word error rate in percent against the clips' text;
// and `decoders`, the number the program takes here. Not run by CI:
//   out/test-release/bin/FileTranscriptionScalingBench --benchmark_filter='scaling/60'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

// Peak resident memory of the process during `work`, in MiB: the kernel's high-water mark is reset first.
double peakResidentMiBDuring(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

struct Transcribed {
    std::string text;
    double wallSeconds = 0;
    double peakMiB = 0;
};

Transcribed transcribe(PocketSphinxSpeechBackend& backend, const std::string& path, std::size_t decoders) {
    ManualExecutor tasks;
    SystemClock clock;
    SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), clock, {}};
    environment.decoders = decoders;
    Transcribed made;
    const auto began = std::chrono::steady_clock::now();
    made.peakMiB = peakResidentMiBDuring([&] {
        auto handle = spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
        while (!handle.isDone()) {
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (const auto& segment : handle.result().segments) made.text += segment.text + " ";
    });
    made.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return made;
}

void scaling(benchmark::State& state) {
    const double minutes = static_cast<double>(state.range(0));
    const auto clips = testing::librivoxClips();
    TemporaryFolder folder;
    const auto audio = folder / "long.wav";
    std::string reference;
    {
        std::vector<float> samples;
        const auto total = static_cast<std::size_t>(minutes * 60 * 16000);
        while (samples.size() < total) {
            for (const auto& clip : clips) {
                for (auto sample : clip.samples) samples.push_back(static_cast<float>(sample) / 32768.0f);
                samples.insert(samples.end(), 8000, 0.0f);
                reference += clip.reference + " ";
            }
        }
        testing::writeWav(audio, samples, 16000);
    }
    PocketSphinxDecoderPool pool(1, {}, PocketSphinxDecoderPool::Background::forThisMachine());
    PocketSphinxSpeechBackend backend(pool);
    const std::size_t programs = pool.backgroundLimits().alone;
    pool.warm(*SpeechModelTable::modelFor("en-US"));  // the program preheats one at start-up
    for (auto _ : state) {
        double one = 0;
        std::vector<std::size_t> counts{1, 2, 4, 8};
        if (std::find(counts.begin(), counts.end(), programs) == counts.end()) counts.push_back(programs);
        for (const std::size_t decoders : counts) {
            const auto made = transcribe(backend, audio.string(), decoders);
            if (decoders == 1) one = made.wallSeconds;
            testing::WordErrorTally words;
            words.add(reference, made.text);
            const std::string n = std::to_string(decoders);
            state.counters["wall" + n] = made.wallSeconds;
            state.counters["speedup" + n] = one / made.wallSeconds;
            state.counters["peakRSS" + n] = made.peakMiB;
            state.counters["wer" + n] = words.percent();
        }
    }
    state.counters["decoders"] = static_cast<double>(programs);
}
BENCHMARK(scaling)->Arg(5)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
