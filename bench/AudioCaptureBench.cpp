// CPU spent on the sound server's thread per second of captured audio, and whether any audio was lost, for a
// 48 kHz stereo capture done the way the system-audio capture does it (copy out on the server's thread, hand on to
// a serial queue). Runs against a private PulseAudio daemon whose sine source gives a signal whose continuity can be
// checked sample by sample. LUMENVALE_CAPTURE_BENCH_SECONDS sets the length (default 10).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace {

using lumenvale::AudioPCMBuffer;
using lumenvale::testing::PulseAudioTestServer;

double threadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_CaptureStereo48k(benchmark::State& state) {
    const char* configured = std::getenv("LUMENVALE_CAPTURE_BENCH_SECONDS");
    const double seconds = configured ? std::atof(configured) : 10.0;
    PulseAudioTestServer pulse;
    if (!pulse.ready()) {
        state.SkipWithError(pulse.error().c_str());
        return;
    }
    for (auto _ : state) {
        lumenvale::PulseAudioCaptureBackend backend;
        lumenvale::SerialQueue queue("Lumenvale.bench.capture");
        std::atomic<bool> haveClock{false};
        clockid_t serverThreadClock{};
        std::uint64_t frames = 0;
        std::uint64_t breaks = 0;
        double previous[2] = {0, 0};
        const double c = 2 * std::cos(2 * std::numbers::pi * PulseAudioTestServer::microphoneFrequency /
                                      PulseAudioTestServer::sampleRate);

        backend.connect();
        backend.createStream("Bench", {48000, 2}, 512);
        backend.connectStream(PulseAudioTestServer::microphoneName, [&](AudioPCMBuffer&& buffer) {
            if (!haveClock.load(std::memory_order_relaxed)) {
                pthread_getcpuclockid(pthread_self(), &serverThreadClock);
                haveClock.store(true);
            }
            queue.post([&, buffer = std::move(buffer)] {
                // A sine obeys x[n+1] = c·x[n] − x[n−1]; a lost or repeated piece breaks it.
                for (float x : buffer.channel(0)) {
                    if (frames >= 2 && std::abs(x - (c * previous[1] - previous[0])) > 1e-3) ++breaks;
                    previous[0] = previous[1];
                    previous[1] = x;
                    ++frames;
                }
            });
        });
        const double processStart = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        }();
        const auto wallStart = std::chrono::steady_clock::now();
        backend.startStream();
        while (!haveClock) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double threadStart = threadSeconds(serverThreadClock);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double threadEnd = threadSeconds(serverThreadClock);
        backend.stopStream();
        backend.disconnectStream();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        queue.sync([] {});
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double processEnd =
            usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;

        const double audioSeconds = static_cast<double>(frames) / 48000.0;
        state.counters["audio_s"] = audioSeconds;
        state.counters["server_thread_cpu_pct"] = 100.0 * (threadEnd - threadStart) / audioSeconds;
        state.counters["process_cpu_pct"] = 100.0 * (processEnd - processStart) / audioSeconds;
        state.counters["breaks"] = static_cast<double>(breaks);
        state.counters["missing_frames"] = wall * 48000.0 - static_cast<double>(frames);
    }
}

BENCHMARK(BM_CaptureStereo48k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
