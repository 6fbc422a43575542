// What the live recogniser costs against the bare engine on the same speech, side by side in one run: the librivox
// clips as one stream (each followed by a second of quiet), heard in real time
// - by the bare engine (a decoder of the pool, the program's settings, the audio in 85 ms bursts as it is captured,
//   an utterance ended where its detector leaves speech), and
// - by the program's live recogniser (SpeechAnalyzerTranscriber over the pocketsphinx backend) given 10 ms capture
//   buffers of 48 kHz stereo, as the sound server hands them on: batching, conversion, the analyser's thread, its
//   results loop, early finalisations and cancellations.
// Reports CPU seconds per second of audio of the engine's thread, of the program's recogniser thread and of the
// program's whole road (every thread of the process while it listens, the feeding one included), their ratios to the
// engine, each one's WER, and the finals' delay after each clip's speech ends (p90).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadTimerService.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

using SteadyClock = std::chrono::steady_clock;

double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds of the process's threads with the given name, from /proc (clock ticks).
double namedThreadsCPUSeconds(const std::string& name) {
    double seconds = 0;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(dir + "/comm"), comm);
        if (comm != name.substr(0, 15)) continue;
        std::string stat;
        std::getline(std::ifstream(dir + "/stat"), stat);
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int index = 3; fields >> field; ++index) {
            if (index == 14) user = std::stod(field);
            if (index == 15) {
                system = std::stod(field);
                break;
            }
        }
        seconds += (user + system) / tick;
    }
    closedir(tasks);
    return seconds;
}

struct CostStream {
    std::vector<std::int16_t> samples;
    std::string reference;
    std::vector<double> speechEnds;  // seconds into the stream
};

CostStream clipsAsOneStream() {
    CostStream stream;
    for (const auto& clip : testing::librivoxClips()) {
        const auto spoken = testing::withoutQuietEnds(clip.samples);
        const auto lead =
            std::search(clip.samples.begin(), clip.samples.end(), spoken.begin(), spoken.end()) - clip.samples.begin();
        stream.speechEnds.push_back(
            static_cast<double>(stream.samples.size() + static_cast<std::size_t>(lead) + spoken.size()) / 16000.0);
        stream.samples.insert(stream.samples.end(), clip.samples.begin(), clip.samples.end());
        stream.samples.insert(stream.samples.end(), 16000, 0);
        stream.reference += clip.reference + " ";
    }
    return stream;
}

SteadyClock::duration audioTime(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

double p90(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

// Delay of the last final that came for each clip after its speech ended.
std::vector<double> finalDelays(const std::vector<double>& speechEnds, const std::vector<double>& finalsAt) {
    std::vector<double> delays;
    for (std::size_t i = 0; i < speechEnds.size(); ++i) {
        const double next = i + 1 < speechEnds.size() ? speechEnds[i + 1] - 0.5 : 1e9;
        std::optional<double> last;
        for (double at : finalsAt) {
            if (at >= speechEnds[i] && at < next) last = at;
        }
        if (last) delays.push_back(*last - speechEnds[i]);
    }
    return delays;
}

struct EngineCost {
    double cpu = 0;
    std::string words;
};

EngineCost bareEngine(const CostStream& stream) {
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    constexpr std::size_t burst = 85 * 16;
    const auto began = SteadyClock::now();
    const auto pace = [&](std::size_t offset) {
        if (offset % burst == 0) {
            std::this_thread::sleep_until(
                began + audioTime(static_cast<double>(std::min(offset + burst, stream.samples.size())) / 16000.0));
        }
    };
    EngineCost cost;
    const double cpuBegan = threadCPUSeconds();
    for (const auto& utterance : testing::bareEngineDecode(lease->decoder(), stream.samples, pace)) {
        cost.words += utterance.words + " ";
    }
    cost.cpu = threadCPUSeconds() - cpuBegan;
    return cost;
}

struct ProgramCost {
    double recogniserThreadCPU = 0;
    double wholeCPU = 0;
    std::string finals;
    std::vector<double> finalsAt;  // seconds into the stream
};

template <class T>
T awaitOn(TaskHandle<T> handle) {
    while (!handle.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return handle.result();
}

ProgramCost programRecogniser(const CostStream& stream) {
    SerialQueue tasks("Lumenvale.bench.recogniser");
    ThreadTimerService timers(tasks);
    PocketSphinxSpeechBackend backend;
    ProgramCost cost;
    std::mutex mutex;
    SteadyClock::time_point began;
    {
        auto transcriber = SpeechAnalyzerTranscriber::make(
            "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, SystemClock::shared(), backend, nullptr});
        transcriber->onEvent = [&](ASREvent event) {
            if (!event.isFinal()) return;
            std::lock_guard lock(mutex);
            cost.finals += event.asFinal()->text + " ";
            cost.finalsAt.push_back(std::chrono::duration<double>(SteadyClock::now() - began).count());
        };
        awaitOn(spawn(tasks, transcriber->start("en-US")));

        // 10 ms buffers of 48 kHz stereo, each when capture would hand it on; the upsampling is linear.
        constexpr std::size_t frames = 480;
        const double recogniserBegan = namedThreadsCPUSeconds("Lumenvale.Recog");
        const double processBegan = processCPUSeconds();
        began = SteadyClock::now();
        const std::size_t total = stream.samples.size() * 3;
        std::vector<float> interleaved(frames * 2);
        for (std::size_t offset = 0; offset < total; offset += frames) {
            const std::size_t count = std::min(frames, total - offset);
            for (std::size_t i = 0; i < count; ++i) {
                const double at = static_cast<double>(offset + i) / 3.0;
                const auto index = static_cast<std::size_t>(at);
                const double fraction = at - static_cast<double>(index);
                const double next = index + 1 < stream.samples.size() ? stream.samples[index + 1] : 0;
                const auto value =
                    static_cast<float>((stream.samples[index] * (1 - fraction) + next * fraction) / 32768.0);
                interleaved[2 * i] = interleaved[2 * i + 1] = value;
            }
            std::this_thread::sleep_until(began + audioTime(static_cast<double>(offset + count) / 48000.0));
            transcriber->append(AudioPCMBuffer::fromInterleaved(
                AudioFormat{48000, 2}, std::span<const float>(interleaved).subspan(0, count * 2)));
        }
        // The last clip's final: the second of quiet after it ends its utterance.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        cost.recogniserThreadCPU = namedThreadsCPUSeconds("Lumenvale.Recog") - recogniserBegan;
        cost.wholeCPU = processCPUSeconds() - processBegan;
        awaitOn(spawn(tasks, transcriber->finishDrainingAndStop()));
    }
    tasks.close();
    return cost;
}

void recogniserAgainstEngine(benchmark::State& state) {
    const auto stream = clipsAsOneStream();
    const double audioSeconds = static_cast<double>(stream.samples.size()) / 16000.0;
    PocketSphinxDecoderPool::shared().warm(*SpeechModelTable::modelFor("en-US"));
    for (auto _ : state) {
        const auto engine = bareEngine(stream);
        const auto program = programRecogniser(stream);
        testing::WordErrorTally engineWords, programWords;
        engineWords.add(stream.reference, engine.words);
        programWords.add(stream.reference, program.finals);
        state.counters["audio_s"] = audioSeconds;
        state.counters["engine_cpu_per_audio_s"] = engine.cpu / audioSeconds;
        state.counters["recogniser_thread_cpu_per_audio_s"] = program.recogniserThreadCPU / audioSeconds;
        state.counters["program_road_cpu_per_audio_s"] = program.wholeCPU / audioSeconds;
        state.counters["recogniser_thread_per_engine"] = engine.cpu > 0 ? program.recogniserThreadCPU / engine.cpu : 0;
        state.counters["program_road_per_engine"] = engine.cpu > 0 ? program.wholeCPU / engine.cpu : 0;
        state.counters["engine_wer"] = engineWords.percent();
        state.counters["program_wer"] = programWords.percent();
        state.counters["finals_delay_p90_s"] = p90(finalDelays(stream.speechEnds, program.finalsAt));
    }
}
BENCHMARK(recogniserAgainstEngine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
