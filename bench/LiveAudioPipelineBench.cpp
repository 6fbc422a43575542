// The live pipeline listening to recorded speech on a private PulseAudio daemon: system-audio capture, the
// pocketsphinx recogniser and the session WAV recorder. Reports the process's CPU share and resident memory while
// listening, and for each clip the time from the end of its playback to the last final event it produced.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadTimerService.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace {

using namespace lumenvale;
using Clock = std::chrono::steady_clock;

double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Resident set size in MB, from /proc/self/status.
double residentMB(const char* key = "VmRSS:") {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    }
    return 0;
}

template <class T>
void runOnMain(ManualExecutor& main, Task<T> task) {
    auto handle = spawn(main, std::move(task));
    while (!handle.isDone()) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    handle.result();
}

void BM_LiveAudioPipelineListening(benchmark::State& state) {
    testing::PulseAudioTestServer pulse;
    if (!pulse.ready()) {
        state.SkipWithError(pulse.error().c_str());
        return;
    }
    testing::ScopedAppSupportBase base;
    const LiveSystemAudioTranscriber::Settings settings{
        .selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID),
        .recordWhileCaptioning = true};
    RecordingCatalog catalog({LumenvalePaths::appSupportBase(), NotificationCenter::shared(), {}, {}});

    ManualExecutor main;
    VirtualClock mainClock;
    ManualTimerService mainTimers(mainClock);
    SerialQueue tasks("Lumenvale.bench.liveTranscriber");
    ThreadTimerService timers(tasks);
    PocketSphinxSpeechBackend backend;

    const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
    const std::vector<std::string> clips = {
        "sense_and_sensibility_01_austen_64kb-0870.wav", "sense_and_sensibility_01_austen_64kb-0880.wav",
        "sense_and_sensibility_01_austen_64kb-0890.wav", "sense_and_sensibility_01_austen_64kb-0920.wav",
        "sense_and_sensibility_01_austen_64kb-0930.wav"};

    for (auto _ : state) {
        std::mutex mutex;
        std::vector<Clock::time_point> finals;
        auto pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, mainTimers, SystemClock::shared(), [settings] { return settings; },
                         LiveSystemAudioTranscriber::speechAnalyzerFactory(SpeechAnalyzerTranscriber::Environment{
                             tasks, timers, SystemClock::shared(), backend, nullptr}),
                         PulseAudioCaptureBackend::factory(30.0), [] {}, nullptr, catalog, nullptr});
        pipeline->onASREvent = [&](const ASREvent& event) {
            if (!event.isFinal()) return;
            std::lock_guard lock(mutex);
            finals.push_back(Clock::now());
        };
        runOnMain(main, pipeline->start(AudioSource::systemAudio()));

        std::vector<double> latencies;
        double peakRSS = residentMB();
        const double cpuStart = processCPUSeconds();
        const auto wallStart = Clock::now();
        for (const auto& clip : clips) {
            if (!pulse.play(dir + clip)) {
                state.SkipWithError("paplay failed");
                return;
            }
            const auto playedEnd = Clock::now();
            // Trailing silence lets voice activity close the utterance; wait up to 6 s for its final.
            std::this_thread::sleep_for(std::chrono::seconds(6));
            main.runUntilIdle();
            peakRSS = std::max(peakRSS, residentMB());
            std::lock_guard lock(mutex);
            std::optional<Clock::time_point> last;
            for (auto at : finals)
                if (at >= playedEnd) last = at;
            if (last) latencies.push_back(std::chrono::duration<double>(*last - playedEnd).count());
        }
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const double cpu = processCPUSeconds() - cpuStart;
        runOnMain(main, pipeline->finishDrainingAndStop());

        std::sort(latencies.begin(), latencies.end());
        state.counters["cpu_pct_of_one_core"] = 100.0 * cpu / wall;
        state.counters["rss_peak_MB"] = peakRSS;
        state.counters["clips_with_final"] = static_cast<double>(latencies.size());
        state.counters["final_latency_median_s"] = latencies.empty() ? -1 : latencies[latencies.size() / 2];
        state.counters["final_latency_max_s"] = latencies.empty() ? -1 : latencies.back();
    }
    tasks.close();
}

BENCHMARK(BM_LiveAudioPipelineListening)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
