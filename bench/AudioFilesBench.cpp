// Post-stop compression of a one-hour session WAV, and the playback chain's CPU cost per second of audio.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

#include "App/Recordings/AudioExporter.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/AudioPlaybackEngine.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "bench/SessionWavFile.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = kSessionWavRate;

// The session WAV of `seconds`, written once into the temporary folder and reused by later runs.
fs::path sessionWav(double seconds) {
    const fs::path file = fs::temp_directory_path() / ("lumenvale-bench-" + std::to_string(int(seconds)) + "s.wav");
    if (!fs::exists(file)) writeSessionWav(file, seconds);
    return file;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The goal: one hour compressed in under 15 s on one core (the transcode is single-threaded).
void BM_CompressOneHourWav(benchmark::State& state) {
    const auto source = sessionWav(3600);
    const auto destination = fs::temp_directory_path() / "lumenvale-bench-hour.m4a";
    for (auto _ : state) {
        const auto failure = AudioExporter::transcodeToM4ANow(source, destination);
        if (failure) state.SkipWithError(failure->localizedDescription().c_str());
    }
    state.counters["m4aMiB"] = double(fs::file_size(destination)) / (1 << 20);
    state.counters["realtimeFactor"] =
        benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove(destination);
}
BENCHMARK(BM_CompressOneHourWav)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The playback chain (decode, time stretch, pre-gain and limiter) rendering one minute of output; the CPU it
// takes over the minute it plays is its share of a core.
void BM_PlaybackCpu(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0)) / 10.0f;
    const auto source = sessionWav(600);
    double cpu = 0;
    double played = 0;
    for (auto _ : state) {
        VirtualClock clock;
        ManualTimerService timers(clock);
        auto record = std::make_shared<FakeAudioOutput::Record>();
        AudioPlaybackEngine engine(AudioFileReader::open(source), std::make_unique<FakeAudioOutput>(timers, record));
        engine.setPreGain(12);
        engine.setRate(rate);
        engine.start();
        engine.scheduleSegment(0, 600 * kRate, nullptr);
        engine.play();
        const double before = processCpuSeconds();
        timers.advance(60.0);
        cpu += processCpuSeconds() - before;
        played += 60.0;
        benchmark::DoNotOptimize(record->played.data());
    }
    state.counters["cpuPercentOfCore"] = 100.0 * cpu / played;
}
BENCHMARK(BM_PlaybackCpu)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumenvale
