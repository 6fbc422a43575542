// One refinement of a 10-minute recording made of the librivox clips of Debian's pocketsphinx test data, repeated:
// decoding, whole-file transcription, onset scan and the saves, with translation off and into Spanish (apertium).
// Reports wall time and CPU time (this process and its children) as fractions of the audio's length, and the
// process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "bench/Support/ProcessFigures.hpp"

namespace lumenvale {
namespace {

constexpr double recordingSeconds = 600;

// Argument 0 refines without translation, 1 with it. Building the recording and the catalog stays
// outside the timed loop, so the figures cover only the refinement.
void refineTenMinutes(benchmark::State& state) {
    const bool translate = state.range(0) != 0;
    TemporaryFolder folder;
    // Set before the catalog and service exist and cleared on the way out, because this static
    // setting outlives the function.
    LumenvalePaths::setAppSupportBaseOverride(folder.path());
    std::filesystem::create_directories(folder / "Recordings");
    std::vector<float> samples;
    const char* clips[] = {"0870", "0880", "0890", "0920", "0930"};
    // The length is checked only between rounds of five clips, so the loop overshoots and the
    // resize below cuts to exactly 600 * 16000 = 9,600,000 samples, possibly inside a word.
    while (static_cast<double>(samples.size()) < recordingSeconds * 16000) {
        for (const char* clip : clips) {
            const auto path = std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-" + clip + ".wav";
            // Scales 16-bit samples into -1 to just under 1: 16384 becomes 0.5.
            for (auto sample : testing::readWavSamples(path)) samples.push_back(static_cast<float>(sample) / 32768.0f);
            // Half a second of silence at 16 kHz, so that one clip's last word does not run into
            // the next clip.
            samples.insert(samples.end(), 8000, 0.0f);
        }
    }
    samples.resize(static_cast<std::size_t>(recordingSeconds * 16000));
    const auto audio = folder / "Recordings" / "ten-minutes.wav";
    testing::writeWav(audio, samples, 16000);
    const Uuid id = Uuid::random();
    RecordingMetadata record;
    record.id = id;
    record.startedAt = 1000;
    record.endedAt = 1000 + recordingSeconds;
    record.filePath = audio.string();
    RecordingCatalog catalog({folder.path(), NotificationCenter::shared(), {}, {}});
    // The request below names this record's id, so the record goes in before anything is
    // scheduled.
    catalog.upsertBlocking(record);

    // Declared before the service, which is therefore destroyed first; the translator factory also
    // holds a reference to this executor.
    ManualExecutor tasks;
    SystemClock clock;
    HistoryRefinementService service(
        {PocketSphinxSpeechBackend::shared(),
         tasks,
         ThreadPool::shared(),
         clock,
         NotificationCenter::shared(),
         catalog,
         {},
         [&tasks] { return ApertiumTranslator::make(tasks, ApertiumTranslationPlatform::shared()); }});
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        bool finished = false;
        const auto began = std::chrono::steady_clock::now();
        const double cpuBegan = bench::processAndChildrenCPUSeconds();
        // "es" is passed either way; only the string before it switches translation.
        service.schedule(HistoryRefinementService::Request{id, audio.string(), "apple-analyzer-en", "en-US",
                                                           translate ? "苹果" : "关闭", "es"},
                         [&finished] { finished = true; });
        // This thread has to run the queued tasks itself. It sleeps only when none were ready,
        // which keeps the wait from inflating the CPU figure.
        while (!finished) {
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        cpu += bench::processAndChildrenCPUSeconds() - cpuBegan;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["wallSeconds"] = wall / runs;
    state.counters["cpuSeconds"] = cpu / runs;
    // A fraction of the audio's length: 150 s of wall time gives 0.25. The CPU fraction can be the
    // larger one when threads work in parallel.
    state.counters["wallPerAudio"] = wall / runs / recordingSeconds;
    state.counters["cpuPerAudio"] = cpu / runs / recordingSeconds;
    // Throws if the transcript does not exist.
    state.counters["sourceBytes"] = static_cast<double>(std::filesystem::file_size(catalog.paths().transcriptURL(id)));
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    // Linux gives ru_maxrss in KiB. It is the peak since the process started, so it includes the
    // samples above (about 37 MiB), and the second argument's figure cannot fall below the
    // first's.
    state.counters["peakRSSMiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
    LumenvalePaths::setAppSupportBaseOverride(std::nullopt);
}
BENCHMARK(refineTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
