// A long recording transcribed in file mode, as a refinement or an import does: the librivox clips of Debian's
// pocketsphinx test data said over and over with half-second pauses, for the argument's minutes. In one run the same
// file is transcribed with 1, 2, 4 and 8 decoders and with the number the program takes on this machine; for each:
//   wall<N>       seconds of wall time, decoders loaded as the program loads them (one kept idle between runs);
//   speedup<N>    the one-decoder wall time over this one;
//   peakRSS<N>    the process's peak resident MiB during the transcription;
//   startRSS<N>   its resident MiB when the transcription began (the bench's own and the idle decoder's);
//   wer<N>        word error rate in percent against the clips' text;
// and `decoders`, the number the program takes here, heard first. DECODER_COUNTS="1,4" compares other numbers than
// 1, 2, 4 and 8; TRANSCRIPT_OUT=<folder> keeps the program's transcript there (keepTranscript). Not run by CI:
//   out/test-release/bin/FileTranscriptionScalingBench --benchmark_filter='scaling/60'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Refinement/FileTranscriptionWordTimeline.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/RepeatedClips.hpp"

namespace lumenvale {
namespace {

struct Transcribed {
    SpeechAnalyzerFileTranscriptionResult result;
    std::string text;
    double wallSeconds = 0;
    double peakMiB = 0;
    double startMiB = 0;
};

Transcribed transcribe(PocketSphinxSpeechBackend& backend, const std::string& path, std::size_t decoders) {
    ManualExecutor tasks;
    SystemClock clock;
    SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), clock, {}};
    environment.decoders = decoders;
    Transcribed made;
    made.startMiB = processStatusMiB("VmRSS:");
    const auto began = std::chrono::steady_clock::now();
    made.peakMiB = peakResidentMiBDuring([&] {
        auto handle = spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
        while (!handle.isDone()) {
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        made.result = handle.result();
        for (const auto& segment : made.result.segments) made.text += segment.text + " ";
    });
    made.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return made;
}

// With TRANSCRIPT_OUT=<folder> in the environment, the transcript and word timeline a refinement would save, as
// transcript.txt and transcript.words.json: an export bench reads them as an hour's real transcript.
void keepTranscript(const SpeechAnalyzerFileTranscriptionResult& result) {
    const char* folder = std::getenv("TRANSCRIPT_OUT");
    if (folder == nullptr || *folder == '\0') return;
    std::ofstream(std::filesystem::path(folder) / "transcript.txt") << result.sourceText();
    if (const auto timeline = FileTranscriptionWordTimeline::build(result, "apple-analyzer-en")) {
        std::ofstream(std::filesystem::path(folder) / "transcript.words.json") << timeline->toJSON().dump();
    }
}

// The numbers of decoders compared: DECODER_COUNTS="1,4" in the environment, else 1, 2, 4 and 8.
std::vector<std::size_t> decoderCounts() {
    const char* listed = std::getenv("DECODER_COUNTS");
    if (listed == nullptr || *listed == '\0') return {1, 2, 4, 8};
    std::vector<std::size_t> counts;
    std::istringstream in(listed);
    for (std::string each; std::getline(in, each, ',');) {
        if (const auto count = std::strtoul(each.c_str(), nullptr, 10); count > 0) counts.push_back(count);
    }
    return counts;
}

void scaling(benchmark::State& state) {
    const double minutes = static_cast<double>(state.range(0));
    const auto clips = testing::librivoxClips();
    TemporaryFolder folder;
    const auto audio = folder / "long.wav";
    const std::string reference = writeRepeatedClips(audio, clips, 0, minutes * 60);
    PocketSphinxDecoderPool pool(1, {}, PocketSphinxDecoderPool::Background::forThisMachine());
    PocketSphinxSpeechBackend backend(pool);
    const std::size_t programs = pool.backgroundLimits().alone;
    pool.warm(*SpeechModelTable::modelFor("en-US"));  // the program preheats one at start-up
    // The program's number first, on a heap that no larger run has grown: the allocator keeps what eight decoders
    // freed, and a run after theirs starts from their high-water mark.
    std::vector<std::size_t> counts{programs};
    for (const std::size_t each : decoderCounts()) {
        if (each != programs) counts.push_back(each);
    }
    for (auto _ : state) {
        std::vector<std::pair<std::size_t, double>> walls;
        for (const std::size_t decoders : counts) {
            const auto made = transcribe(backend, audio.string(), decoders);
            walls.emplace_back(decoders, made.wallSeconds);
            if (decoders == programs) keepTranscript(made.result);
            testing::WordErrorTally words;
            words.add(reference, made.text);
            const std::string n = std::to_string(decoders);
            state.counters["wall" + n] = made.wallSeconds;
            state.counters["peakRSS" + n] = made.peakMiB;
            state.counters["startRSS" + n] = made.startMiB;
            state.counters["wer" + n] = words.percent();
        }
        const auto one = std::find_if(walls.begin(), walls.end(), [](const auto& wall) { return wall.first == 1; });
        if (one == walls.end()) continue;
        for (const auto& [decoders, wall] : walls)
            state.counters["speedup" + std::to_string(decoders)] = one->second / wall;
    }
    state.counters["decoders"] = static_cast<double>(programs);
}
BENCHMARK(scaling)->Arg(5)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
