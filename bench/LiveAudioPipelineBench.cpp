// The live pipeline listening to recorded speech on a private PulseAudio daemon: system-audio capture, the
// pocketsphinx recogniser and the session WAV recorder. Reports the process's CPU share and resident memory while
// listening, and for each clip the time from the end of its playback to the last final event it produced.
// A second bench runs the program's whole listening path (the session store on the same parts) and reports its CPU
// share over speech and over silence, per thread too, and the speech's CPU against the bare engine's on the same
// clips in the same run (the whole path's and the recogniser thread's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/App/Session/RealPartsLiveSession.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "bench/ProcessFigures.hpp"

namespace {

using namespace lumenvale;
using bench::cpuSecondsByThreadName;
using bench::processCPUSeconds;
using bench::residentMiB;
using Clock = std::chrono::steady_clock;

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
        double peakRSS = residentMiB();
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
            peakRSS = std::max(peakRSS, residentMiB());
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

void reportSpan(benchmark::State& state, const std::string& span, const std::map<std::string, double>& before,
                const std::map<std::string, double>& after, double cpuSeconds, double wallSeconds) {
    state.counters[span + "_cpu_pct_of_one_core"] = 100.0 * cpuSeconds / wallSeconds;
    // Threads that ended during the span are missing from `after`: the process's figure above counts them.
    for (const auto& [name, seconds] : after) {
        const auto earlier = before.find(name);
        const double spent = seconds - (earlier == before.end() ? 0.0 : earlier->second);
        if (100.0 * spent / wallSeconds >= 0.1) {
            state.counters[span + "_thread[" + name + "]_pct"] = 100.0 * spent / wallSeconds;
        }
    }
}

// The program's own listening path: the session store as the program wires it (capture, recogniser, the store's
// caption engine and sentence decisions, English to Spanish, the recorder, the diagnostics at the program's default
// level) on real parts, without its windows. The five clips are played back to back, then as long a stretch of
// silence; each span's CPU share is the process's own time over the span's wall time, and per thread by name.
void BM_ProgramListeningPath(benchmark::State& state) {
    testing::RealPartsLiveSession session;
    if (const auto missing = session.missingPart()) return state.SkipWithError(missing->c_str());
    // The program's defaults: no session diagnostics, the core level.
    session.onMain([&] {
        session.build([](AppSettings& settings) {
            settings.diagnosticsLevel = DiagnosticsLevel::core;
            settings.recordLosslessAudio = true;
        });
    });
    const std::string dir = "/usr/share/pocketsphinx/test/data/librivox/";
    const std::vector<std::string> clips = {
        "sense_and_sensibility_01_austen_64kb-0870.wav", "sense_and_sensibility_01_austen_64kb-0880.wav",
        "sense_and_sensibility_01_austen_64kb-0890.wav", "sense_and_sensibility_01_austen_64kb-0920.wav",
        "sense_and_sensibility_01_austen_64kb-0930.wav"};
    // The fixture logs every frame and event; dropped as the spans go, so the figures are the program's own.
    const auto dropFixtureLogs = [&] {
        std::lock_guard lock(session.mutex);
        std::vector<LiveCaptionDisplayFrame>().swap(session.frames);
        std::vector<testing::RealPartsLiveSession::Event>().swap(session.events);
    };
    for (auto _ : state) {
        session.onMain([&] { session.store->startListening(LiveSessionControlTrigger::toolbarPill()); });
        if (!session.waitFor([&] { return session.phase() == LiveSessionPhase::listening; })) {
            session.shutDown();
            return state.SkipWithError("the session did not start listening");
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double peakRSS = residentMiB();

        auto threadsBefore = cpuSecondsByThreadName();
        double cpuStart = processCPUSeconds();
        auto wallStart = Clock::now();
        for (const auto& clip : clips) {
            if (!session.pulse.play(dir + clip)) {
                session.shutDown();
                return state.SkipWithError("paplay failed");
            }
            peakRSS = std::max(peakRSS, residentMiB());
            dropFixtureLogs();
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the last clip's final
        double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const auto threadsAfterSpeech = cpuSecondsByThreadName();
        const double speechCPU = processCPUSeconds() - cpuStart;
        reportSpan(state, "speech", threadsBefore, threadsAfterSpeech, speechCPU, wall);
        const auto recogniserSeconds = [](const std::map<std::string, double>& threads) {
            const auto found = threads.find("Lumenvale.Recog");
            return found == threads.end() ? 0.0 : found->second;
        };
        const double recogniserCPU = recogniserSeconds(threadsAfterSpeech) - recogniserSeconds(threadsBefore);
        peakRSS = std::max(peakRSS, residentMiB());
        const double words = static_cast<double>(session.committedWords().size());
        dropFixtureLogs();

        threadsBefore = cpuSecondsByThreadName();
        cpuStart = processCPUSeconds();
        wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        reportSpan(state, "silence", threadsBefore, cpuSecondsByThreadName(), processCPUSeconds() - cpuStart, wall);
        peakRSS = std::max(peakRSS, residentMiB());

        session.onMain([&] { session.store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
        session.waitFor([&] { return session.phase() == LiveSessionPhase::idle; });

        // The bare engine on the same clips, fed as capture delivers them: what the speech costs at the least.
        double bareCPU = 0;
        {
            auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
            for (const auto& clip : clips) {
                const auto samples = testing::readWavSamples(dir + clip);
                const double began = bench::callingThreadCPUSeconds();
                benchmark::DoNotOptimize(
                    testing::bareEngineDecode(lease->decoder(), samples, testing::realTimePace(samples.size(), 85 * 16)));
                bareCPU += bench::callingThreadCPUSeconds() - began;
            }
        }
        state.counters["speech_cpu_vs_bare_engine"] = speechCPU / bareCPU;
        state.counters["recogniser_thread_vs_bare_engine"] = recogniserCPU / bareCPU;
        state.counters["rss_peak_MB"] = peakRSS;
        // What the session heard, so that a deaf run cannot pass for a cheap one.
        state.counters["words_heard"] = words;
    }
    session.shutDown();
}

BENCHMARK(BM_ProgramListeningPath)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
