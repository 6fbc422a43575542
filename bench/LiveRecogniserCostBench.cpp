// What the live recogniser costs against the bare engine on the same speech, side by side in one run: the librivox
// clips as one stream (each followed by a second of quiet),
// - decoded by the bare engine in one pass (a decoder of the pool, the program's settings, all the audio given in one
//   call as one utterance, no running hypothesis asked for): the least the engine itself costs, and heard in real time
// - by the bare engine fed as capture delivers (the audio in 85 ms bursts, an utterance ended where its detector
//   leaves speech), and
// - by the program's live recogniser (SpeechAnalyzerTranscriber over the pocketsphinx backend) given 10 ms capture
//   buffers of 48 kHz stereo, as the sound server hands them on: batching, conversion, the analyser's thread, its
//   results loop, and the early finalisations the session asks for when a running hypothesis holds a whole
//   sentence (and the cancellations after them).
// Reports CPU seconds per second of audio of the engine's one pass, of its burst-fed thread, of the program's
// recogniser thread and of the program's whole road (every thread of the process while it listens, the feeding one
// included), their ratios to the burst-fed engine (_per_engine) and to the one pass (_per_one_pass), the audio each
// one's decoder searched (re-decodes count again), each one's WER, and the finals' delay after each clip's speech
// ends (p90). Argument: how many times over the clips are said.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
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
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/Support/DecoderPoolFigures.hpp"
#include "bench/Support/ProcessFigures.hpp"
#include "bench/Support/RepeatedClips.hpp"

namespace lumenvale {
namespace {

using bench::callingThreadCPUSeconds;
using bench::namedThreadsCPUSeconds;
using bench::processCPUSeconds;
using bench::searchedSeconds;

using SteadyClock = std::chrono::steady_clock;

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

EngineCost bareEngine(const ClipStream& stream) {
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    const auto pace = testing::realTimePace(stream.samples.size(), 85 * 16);
    EngineCost cost;
    const double cpuBegan = callingThreadCPUSeconds();
    for (const auto& utterance : testing::bareEngineDecode(lease->decoder(), stream.samples, pace)) {
        cost.words += utterance.words + " ";
    }
    cost.cpu = callingThreadCPUSeconds() - cpuBegan;
    return cost;
}

EngineCost onePassEngine(const ClipStream& stream) {
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    ps_decoder_t* decoder = lease->decoder();
    EngineCost cost;
    const double cpuBegan = callingThreadCPUSeconds();
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    ps_process_raw(decoder, stream.samples.data(), stream.samples.size(), FALSE, FALSE);
    ps_end_utt(decoder);
    std::int32_t score = 0;
    if (const char* hypothesis = ps_get_hyp(decoder, &score)) cost.words = hypothesis;
    cost.cpu = callingThreadCPUSeconds() - cpuBegan;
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

ProgramCost programRecogniser(const ClipStream& stream) {
    SerialQueue tasks("Lumenvale.bench.recogniser");
    ThreadTimerService timers(tasks);
    PocketSphinxSpeechBackend backend;
    ProgramCost cost;
    std::mutex mutex;
    SteadyClock::time_point began;
    {
        auto transcriber = SpeechAnalyzerTranscriber::make(
            "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, SystemClock::shared(), backend, nullptr});
        std::weak_ptr<SpeechAnalyzerTranscriber> weak = transcriber;
        transcriber->onEvent = [&, weak](ASREvent event) {
            // As the session asks when a running hypothesis holds a whole sentence of three words or more.
            if (const auto* partial = event.asPartial()) {
                const auto mark = partial->text.find_first_of(".?!");
                const auto words = std::count(
                    partial->text.begin(),
                    partial->text.begin() + static_cast<std::ptrdiff_t>(std::min(mark, partial->text.size())), ' ');
                if (mark != std::string::npos && mark + 1 < partial->text.size() && words >= 2) {
                    if (auto self = weak.lock()) self->requestFinalization("boundary.terminalPunctuation");
                }
                return;
            }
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

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The machine's load swings the CPU either road takes from one minute to the next: each run's ratios are taken over
// the two roads heard back to back, and the median of the runs reported.
void recogniserAgainstEngine(benchmark::State& state) {
    const auto stream = clipsAsOneStream(testing::librivoxClips(), static_cast<int>(state.range(0)));
    const double audioSeconds = static_cast<double>(stream.samples.size()) / 16000.0;
    PocketSphinxDecoderPool::shared().warm(*SpeechModelTable::modelFor("en-US"));
    std::vector<double> onePassCPU, engineCPU, threadCPU, roadCPU, threadRatios, roadRatios, threadPerOnePass,
        roadPerOnePass, delays;
    double onePassSearched = 0, engineSearched = 0, programSearched = 0, onePassWER = 0, engineWER = 0, programWER = 0;
    for (auto _ : state) {
        double searched = searchedSeconds();
        const auto onePass = onePassEngine(stream);
        onePassSearched = searchedSeconds() - searched;
        searched = searchedSeconds();
        const auto engine = bareEngine(stream);
        engineSearched = searchedSeconds() - searched;
        searched = searchedSeconds();
        const auto program = programRecogniser(stream);
        programSearched = searchedSeconds() - searched;
        testing::WordErrorTally onePassWords, engineWords, programWords;
        onePassWords.add(stream.reference, onePass.words);
        engineWords.add(stream.reference, engine.words);
        programWords.add(stream.reference, program.finals);
        onePassWER = onePassWords.percent();
        engineWER = engineWords.percent();
        programWER = programWords.percent();
        onePassCPU.push_back(onePass.cpu / audioSeconds);
        engineCPU.push_back(engine.cpu / audioSeconds);
        threadCPU.push_back(program.recogniserThreadCPU / audioSeconds);
        roadCPU.push_back(program.wholeCPU / audioSeconds);
        threadRatios.push_back(engine.cpu > 0 ? program.recogniserThreadCPU / engine.cpu : 0);
        roadRatios.push_back(engine.cpu > 0 ? program.wholeCPU / engine.cpu : 0);
        threadPerOnePass.push_back(onePass.cpu > 0 ? program.recogniserThreadCPU / onePass.cpu : 0);
        roadPerOnePass.push_back(onePass.cpu > 0 ? program.wholeCPU / onePass.cpu : 0);
        delays.push_back(p90(finalDelays(stream.speechEnds, program.finalsAt)));
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["one_pass_cpu_per_audio_s"] = median(onePassCPU);
    state.counters["engine_cpu_per_audio_s"] = median(engineCPU);
    state.counters["recogniser_thread_cpu_per_audio_s"] = median(threadCPU);
    state.counters["program_road_cpu_per_audio_s"] = median(roadCPU);
    state.counters["recogniser_thread_per_engine"] = median(threadRatios);
    state.counters["program_road_per_engine"] = median(roadRatios);
    state.counters["recogniser_thread_per_one_pass"] = median(threadPerOnePass);
    state.counters["program_road_per_one_pass"] = median(roadPerOnePass);
    state.counters["one_pass_searched_s"] = onePassSearched;
    state.counters["engine_searched_s"] = engineSearched;
    state.counters["recogniser_searched_s"] = programSearched;
    state.counters["one_pass_wer"] = onePassWER;
    state.counters["engine_wer"] = engineWER;
    state.counters["program_wer"] = programWER;
    state.counters["finals_delay_p90_s"] = median(delays);
}
// One round is a short session, where the recogniser's once-a-session work (its first utterance heard again once its
// mean settles) weighs most; three rounds come closer to a long one.
BENCHMARK(recogniserAgainstEngine)
    ->ArgName("rounds")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumenvale
