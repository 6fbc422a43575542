// What a live recording's road costs its refinement against importing the same speech as a file: the librivox clips
// of Debian's pocketsphinx test data back to back (half a second of quiet after each) as one recording, transcribed
// the way a refinement hears it (pieces of 20 s on four decoders). Arguments, each a step of the session's road:
//   0  the 16 kHz WAV as imported;
//   1  that WAV compressed to the M4A the stop leaves (AAC, 16 kHz, mono, 32 kbit/s);
//   2  captured at 48 kHz and resampled to the recorder's 16 kHz, then compressed;
//   3  as 2, after 5 s of silence before the speech (a session started before the sound);
//   4  as 2, 6 dB quieter.
// wer is in percent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Recordings/AudioExporter.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/MonoResampler.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/RepeatedClips.hpp"

namespace lumenvale {
namespace {

SpeechAnalyzerFileTranscriptionResult transcribeRecording(const std::string& path) {
    ManualExecutor tasks;
    SystemClock clock;
    SpeechAnalyzerFileTranscriber::Environment environment{PocketSphinxSpeechBackend::shared(), tasks,
                                                           ThreadPool::shared(), clock, {}};
    environment.decoders = 4;
    environment.pieces.pieceSeconds = 20;
    environment.pieces.minPieceSeconds = 10;
    auto handle = spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
    while (!handle.isDone()) {
        if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return handle.result();
}

// The recording as the session's capture would hold it: at 48 kHz and back at 16 kHz, through the same resampler.
std::vector<float> throughCaptureRate(const std::vector<float>& samples) {
    MonoResampler up(48000);
    auto captured = up.process(samples, 16000);
    const auto upTail = up.flush();
    captured.insert(captured.end(), upTail.begin(), upTail.end());
    MonoResampler down(16000);
    auto recorded = down.process(captured, 48000);
    const auto downTail = down.flush();
    recorded.insert(recorded.end(), downTail.begin(), downTail.end());
    return recorded;
}

void refinementSource(benchmark::State& state) {
    const auto road = state.range(0);
    TemporaryFolder folder;
    const auto wav = folder / "session.wav";
    const std::string reference = writeRepeatedClips(wav, testing::librivoxClips(), 1);
    auto heard = wav;
    if (road >= 2) {
        // The same clips and pauses as the WAV above.
        std::vector<float> recording;
        if (road == 3) recording.assign(5 * 16000, 0.0f);
        const float gain = road == 4 ? 0.5f : 1.0f;
        for (const auto& clip : testing::librivoxClips()) {
            for (const auto sample : clip.samples) recording.push_back(gain * static_cast<float>(sample) / 32768.0f);
            recording.insert(recording.end(), 8000, 0.0f);
        }
        heard = folder / "recorded.wav";
        testing::writeWav(heard, throughCaptureRate(recording), 16000);
    }
    if (road >= 1) {
        const auto compressed = folder / "session.m4a";
        if (auto failure = AudioExporter::transcodeToM4ANow(heard, compressed)) {
            state.SkipWithError("the M4A could not be written");
            return;
        }
        heard = compressed;
    }
    transcribeRecording(wav.string());  // loads the model, as the app's start-up preheating does
    testing::WordErrorTally words;
    for (auto _ : state) {
        std::string text;
        for (const auto& segment : transcribeRecording(heard.string()).segments) text += segment.text + " ";
        words = {};
        words.add(reference, text);
    }
    state.counters["wer"] = words.percent();
    state.counters["errors"] = static_cast<double>(words.errors);
}
BENCHMARK(refinementSource)->DenseRange(0, 4)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
