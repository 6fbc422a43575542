#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <future>

#include "App/Speech/AnalyzerAudioConverter.hpp"
#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

extern char** environ;

namespace lumenvale {
namespace {

// Runs a program with an argument vector (no shell) and returns its exit status.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::exception_ptr await(const std::function<void(SpeechAnalyzer::Completion)>& call) {
    auto promise = std::make_shared<std::promise<std::exception_ptr>>();
    auto future = promise->get_future();
    call([promise](std::exception_ptr error) { promise->set_value(error); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
}

// Synthesised speech at the synthesiser's own rate (22 050 Hz), converted batch by batch as the live transcriber
// does, is understood by the analyser: some words come out, finals arrive, and word times only move forward.
TEST(AnalyzerAudioConverterPocketSphinx, SynthesisedSpeechConvertedFrom22050HzIsRecognised) {
    TemporaryFolder folder;
    const auto wav = (folder / "speech.wav").string();
    ASSERT_EQ(run({"espeak-ng", "-v", "en-us", "-s", "130", "-w", wav,
                   "the weather is nice today. we will go to the park and play."}),
              0);
    const auto samples = testing::readWavSamples(wav);
    ASSERT_GT(samples.size(), 22050u);

    const AudioFormat capture{22050, 1};
    AnalyzerAudioConverter converter(capture, PocketSphinxSpeechAnalyzer::audioFormat());
    PocketSphinxSpeechBackend backend;
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = "en-US";
    configuration.volatileResults = true;
    configuration.audioTimeRange = true;
    auto analyzer = backend.makeAnalyzer(configuration);
    auto input = std::make_shared<AnalyzerInputStream>();
    ASSERT_EQ(await([&](auto done) { analyzer->prepareToAnalyze(PocketSphinxSpeechAnalyzer::audioFormat(), done); }),
              nullptr);
    ASSERT_EQ(await([&](auto done) { analyzer->start(input, done); }), nullptr);

    // Half a second of quiet on both sides, as a microphone would hear around the sentence.
    std::vector<float> audio(11025, 0.0f);
    for (auto sample : samples) audio.push_back(static_cast<float>(sample) / 32768.0f);
    audio.insert(audio.end(), 11025, 0.0f);
    std::size_t converted = 0;
    for (std::size_t offset = 0; offset < audio.size(); offset += 1874) {  // 85 ms batches
        const auto count = std::min<std::size_t>(1874, audio.size() - offset);
        if (auto batch =
                converter.convert(AudioPCMBuffer::fromInterleaved(capture, std::span(audio).subspan(offset, count)))) {
            converted += batch->samples.size();
            input->yield(std::move(*batch));
        }
    }
    EXPECT_NEAR(static_cast<double>(converted), audio.size() * 16000.0 / 22050.0, 64);
    input->finish();
    ASSERT_EQ(await([&](auto done) { analyzer->finalizeAndFinishThroughEndOfInput(done); }), nullptr);

    std::vector<SpeechTranscriptionResult> results;
    bool ended = false;
    while (!ended) {
        analyzer->results()->next([&](SpeechResultStream::Element element) {
            if (element.value) {
                results.push_back(std::move(*element.value));
            } else {
                ended = true;
            }
        });
    }
    std::size_t finals = 0, words = 0;
    double lastStart = -1;
    for (const auto& result : results) {
        if (!result.isFinal) continue;
        ++finals;
        for (const auto& run : result.runs) {
            ++words;
            ASSERT_TRUE(run.audioTimeRange);
            EXPECT_GE(run.audioTimeRange->start, lastStart);
            EXPECT_LE(run.audioTimeRange->end, converted / 16000.0 + 0.05);
            lastStart = run.audioTimeRange->start;
        }
    }
    EXPECT_GE(finals, 1u);
    EXPECT_GE(words, 4u);
}

}  // namespace
}  // namespace lumenvale
