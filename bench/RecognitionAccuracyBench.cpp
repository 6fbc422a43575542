// Word error rate and speed of recognition on the five librivox clips of Debian's pocketsphinx test data, each clip
// one session, against the reader's text:
//   batchYardstick  pocketsphinx decoding each whole clip at once, as its own batch tool does;
//   fileMode        the file-mode transcriber over each clip's WAV file;
//   liveRoad        the live transcriber fed 10 ms buffers of 48 kHz capture on virtual time and drained at stop;
//                   the argument asks for an early finalisation every that many tenths of a second of audio (0:
//                   none), as the live session does at the sentence boundaries it decides.
// wer is in percent; rtf is the process's CPU seconds per second of audio. fileModeMemory transcribes a recording
// of the argument's minutes (the clips over and over with half-second pauses) and reports the process's peak
// resident memory during it.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileTranscriber.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Audio/MonoResampler.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

const std::vector<testing::LibrivoxClip>& clips() {
    static const auto all = testing::librivoxClips();
    return all;
}

double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs a task to its end, serving the executor it runs on; the analyser works on its own thread meanwhile.
template <class T>
T runToEnd(ManualExecutor& tasks, Task<T> task) {
    auto handle = spawn(tasks, std::move(task));
    while (!handle.isDone()) {
        if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return handle.result();
}

// Tallies one road over the clips: WER, and CPU per audio second.
struct RoadTally {
    testing::WordErrorTally words;
    double cpuSeconds = 0;
    double audioSeconds = 0;

    void report(benchmark::State& state) const {
        state.counters["wer"] = words.percent();
        state.counters["errors"] = static_cast<double>(words.errors);
        state.counters["referenceWords"] = static_cast<double>(words.referenceWords);
        state.counters["rtf"] = audioSeconds > 0 ? cpuSeconds / audioSeconds : 0;
    }
};

// Runs one road over every clip: its text against the reader's, its CPU per second of audio.
RoadTally runRoad(const std::function<std::string(const testing::LibrivoxClip&)>& road) {
    RoadTally tally;
    for (const auto& clip : clips()) {
        const double began = processCPUSeconds();
        const auto text = road(clip);
        tally.cpuSeconds += processCPUSeconds() - began;
        tally.audioSeconds += clip.seconds();
        tally.words.add(clip.reference, text);
    }
    return tally;
}

void batchYardstick(benchmark::State& state) {
    PocketSphinxDecoderPool pool(1);
    const auto decodeWhole = [&pool](const testing::LibrivoxClip& clip) -> std::string {
        auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
        ps_decoder_t* decoder = lease->decoder();
        ps_start_stream(decoder);
        ps_start_utt(decoder);
        ps_process_raw(decoder, clip.samples.data(), clip.samples.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        std::int32_t score = 0;
        const char* hypothesis = ps_get_hyp(decoder, &score);
        return hypothesis ? hypothesis : "";
    };
    pool.warm(*SpeechModelTable::modelFor("en-US"));
    RoadTally tally;
    for (auto _ : state) tally = runRoad(decodeWhole);
    tally.report(state);
}
BENCHMARK(batchYardstick)->Unit(benchmark::kSecond)->Iterations(1);

SpeechAnalyzerFileTranscriptionResult transcribeFile(const std::string& path) {
    ManualExecutor tasks;
    SystemClock clock;
    SpeechAnalyzerFileTranscriber::Environment environment{PocketSphinxSpeechBackend::shared(), tasks,
                                                           ThreadPool::shared(), clock, {}};
    return runToEnd(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
}

void fileMode(benchmark::State& state) {
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    const auto transcript = [](const testing::LibrivoxClip& clip) {
        std::string text;
        for (const auto& segment : transcribeFile(clip.path).segments) text += segment.text + " ";
        return text;
    };
    RoadTally tally;
    for (auto _ : state) tally = runRoad(transcript);
    tally.report(state);
}
BENCHMARK(fileMode)->Unit(benchmark::kSecond)->Iterations(1);

// One live session over a clip: 48 kHz capture in 10 ms buffers, virtual time moving 10 ms a buffer, an early
// finalisation every `finalizeEvery` seconds of audio (0: none), then the drain. Virtual time stands still during
// the drain, so it lasts as long as the analyser needs. Returns the finals' text.
std::string liveSession(const testing::LibrivoxClip& clip, double finalizeEvery) {
    ManualExecutor tasks;
    VirtualClock clock;
    ManualTimerService timers(clock);
    auto transcriber = SpeechAnalyzerTranscriber::make(
        "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, clock, PocketSphinxSpeechBackend::shared(), {},
                                                        &ThreadPool::shared()});
    std::mutex mutex;
    std::string finals;
    transcriber->onEvent = [&](ASREvent event) {
        if (const auto* final = event.asFinal()) {
            std::lock_guard lock(mutex);
            finals += final->text + " ";
        }
    };
    runToEnd(tasks, transcriber->start("en-US"));

    std::vector<float> source;
    for (auto sample : clip.samples) source.push_back(static_cast<float>(sample) / 32768.0f);
    MonoResampler upsampler(48000);
    auto capture = upsampler.process(source, 16000);
    const auto tail = upsampler.flush();
    capture.insert(capture.end(), tail.begin(), tail.end());

    const AudioFormat format{48000, 1};
    constexpr std::size_t bufferFrames = 480;
    double nextFinalization = finalizeEvery;
    for (std::size_t offset = 0; offset < capture.size(); offset += bufferFrames) {
        const auto count = std::min(bufferFrames, capture.size() - offset);
        transcriber->append(AudioPCMBuffer::fromInterleaved(format, std::span(capture).subspan(offset, count)));
        timers.advance(static_cast<double>(count) / 48000.0);
        tasks.runUntilIdle();
        const double heard = static_cast<double>(offset + count) / 48000.0;
        if (finalizeEvery > 0 && heard >= nextFinalization) {
            transcriber->requestFinalization("sentence");
            nextFinalization += finalizeEvery;
        }
    }
    runToEnd(tasks, transcriber->finishDrainingAndStop());
    std::lock_guard lock(mutex);
    return finals;
}

void liveRoad(benchmark::State& state) {
    const double finalizeEvery = static_cast<double>(state.range(0)) / 10.0;
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    RoadTally tally;
    for (auto _ : state) {
        tally = runRoad([finalizeEvery](const testing::LibrivoxClip& clip) { return liveSession(clip, finalizeEvery); });
    }
    tally.report(state);
}
BENCHMARK(liveRoad)->Arg(0)->Arg(20)->Arg(50)->Unit(benchmark::kSecond)->Iterations(1);

// Peak resident memory of the process since the call, in MiB: the kernel's high-water mark is reset first.
double peakResidentMiBSince(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void fileModeMemory(benchmark::State& state) {
    const double minutes = static_cast<double>(state.range(0));
    TemporaryFolder folder;
    const auto audio = folder / "long.wav";
    {
        std::vector<float> samples;
        const auto total = static_cast<std::size_t>(minutes * 60 * 16000);
        samples.reserve(total);
        while (samples.size() < total) {
            for (const auto& clip : clips()) {
                for (auto sample : clip.samples) samples.push_back(static_cast<float>(sample) / 32768.0f);
                samples.insert(samples.end(), 8000, 0.0f);
            }
        }
        samples.resize(total);
        testing::writeWav(audio, samples, 16000);
    }
    transcribeFile(clips().front().path);  // the decoder is loaded before the measurement starts
    double peak = 0, cpu = 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        const double began = processCPUSeconds();
        peak = peakResidentMiBSince([&] { segments = transcribeFile(audio.string()).segments.size(); });
        cpu = processCPUSeconds() - began;
    }
    state.counters["peakRSSMiB"] = peak;
    state.counters["rtf"] = cpu / (minutes * 60);
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(fileModeMemory)->Arg(10)->Arg(120)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
