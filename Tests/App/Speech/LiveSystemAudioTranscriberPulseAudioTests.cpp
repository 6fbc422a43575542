// The whole live road on real parts: a private sound server, speech played into its null sink, the real capture,
// the pocketsphinx recogniser and the session WAV recorder under a temporary application-support base.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/SystemAudioCaptureError.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Speech/DrainLimitHeldTimers.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// Only hang guards: under sanitizers on a loaded machine the decoder may run many times slower than real time,
// and nothing checked here depends on how long it takes.
constexpr auto hangGuard = std::chrono::milliseconds(400'000);

std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string clean;
        for (char c : word)
            if (std::isalpha(static_cast<unsigned char>(c))) clean += static_cast<char>(std::tolower(c));
        if (!clean.empty()) words.insert(clean);
    }
    return words;
}

double wavSeconds(const std::filesystem::path& file) {
    const auto bytes = TemporaryFolder::readAll(file);
    if (bytes.size() < 44) return -1;
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, 4);
    return rate ? static_cast<double>(bytes.size() - 44) / 2.0 / rate : -1;
}

class LiveSystemAudioTranscriberPulseAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, mainTimers, SystemClock::shared(),
                         [] {
                             return LiveSystemAudioTranscriber::Settings{
                                 .selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID),
                                 .recordWhileCaptioning = true};
                         },
                         LiveSystemAudioTranscriber::speechAnalyzerFactory(SpeechAnalyzerTranscriber::Environment{
                             tasks, recogniserTimers, SystemClock::shared(), backend, nullptr}),
                         PulseAudioCaptureBackend::factory(30.0), [this] { ++permissionLatches; }, nullptr, catalog,
                         nullptr});
        pipeline->onASREvent = [this](const ASREvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
        };
    }
    void TearDown() override {
        if (pipeline) {
            pipeline->stop();
            main.runUntilIdle();
        }
        pipeline.reset();
        tasks.close();
    }

    void run(Task<void> task) { testing::runToEnd(main, spawn(main, std::move(task)), hangGuard); }

    // Starts the pipeline, plays the file into the sink, stops in order; returns the seconds the capture ran.
    double listenTo(AudioSource source, const std::filesystem::path& wav) {
        const auto began = std::chrono::steady_clock::now();
        run(pipeline->start(source));
        EXPECT_TRUE(pulse.play(wav));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto stopped = std::chrono::steady_clock::now();
        run(pipeline->finishDrainingAndStop());
        return std::chrono::duration<double>(stopped - began).count();
    }

    // Recognised words, the finals' text and the number of partials.
    struct Heard {
        std::set<std::string> words;
        int partials = 0;
        int finals = 0;
    };
    Heard heard() {
        std::lock_guard lock(mutex);
        Heard result;
        for (const auto& event : events) {
            if (const auto* final = event.asFinal()) {
                ++result.finals;
                result.words.merge(wordsOf(final->text));
            } else {
                ++result.partials;
            }
        }
        return result;
    }

    // The recording is in the index with its end, and its WAV holds what the capture delivered.
    void expectRecording(double playedSeconds, double capturedSeconds) {
        const auto index = testing::runToEnd(main, catalog.load());
        ASSERT_EQ(index.size(), 1u);
        const auto& item = index[0];
        EXPECT_TRUE(item.endedAt.has_value());
        ASSERT_TRUE(std::filesystem::exists(item.filePath));
        const auto header = WavHeader::read(item.filePath);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->channelCount, 1);
        EXPECT_EQ(header->bitsPerSample, 16);
        EXPECT_EQ(header->dataSize + WavHeader::byteSize, std::filesystem::file_size(item.filePath));
        const double seconds = wavSeconds(item.filePath);
        // The whole clip was played while capturing, and the file holds no more than the capture ran.
        EXPECT_GE(seconds, playedSeconds - 0.5);
        EXPECT_LE(seconds, capturedSeconds + 0.5);
        EXPECT_NEAR(item.duration, seconds, 0.05);
        EXPECT_EQ(item.byteCount, static_cast<std::int64_t>(std::filesystem::file_size(item.filePath)));
    }

    ScopedRecordingLog log;
    testing::PulseAudioTestServer pulse;
    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), NotificationCenter::shared(), {}, {}}};
    VirtualClock mainClock;
    ManualTimerService mainTimers{mainClock};
    SerialQueue tasks{"LiveSystemAudioTranscriberPulseAudio"};
    testing::DrainLimitHeldTimers recogniserTimers{tasks};
    PocketSphinxSpeechBackend backend;
    std::atomic<int> permissionLatches{0};
    std::mutex mutex;
    std::vector<ASREvent> events;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
};

TEST_F(LiveSystemAudioTranscriberPulseAudio, RecordedSpeechOnSystemAudioBecomesCaptionsAndARecording) {
    const std::string clip = std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav";
    const auto samples = testing::readWavSamples(clip);
    ASSERT_GT(samples.size(), 16000u);
    const double clipSeconds = static_cast<double>(samples.size()) / 16000.0;

    const double captured = listenTo(AudioSource::systemAudio(), clip);
    main.runUntilIdle();

    const auto result = heard();
    EXPECT_GT(result.partials, 0);
    EXPECT_GT(result.finals, 0);
    // "he was not an ill disposed young man": most of it should come back.
    std::size_t known = 0;
    for (const char* word : {"he", "was", "not", "an", "ill", "disposed", "young", "man"}) known += result.words.count(word);
    EXPECT_GE(known, 3u) << ::testing::PrintToString(result.words);
    EXPECT_EQ(permissionLatches, 1);
    EXPECT_GT(pipeline->perfStats().at("audioBufferCount"), 0);
    expectRecording(clipSeconds, captured);
}

TEST_F(LiveSystemAudioTranscriberPulseAudio, SynthesisedSpeechThroughAVirtualMicrophone) {
    // A virtual microphone that hears whatever plays into the null sink.
    ASSERT_TRUE(testing::runProgram({"pactl", "load-module", "module-virtual-source",
                                     "source_name=lumenvale_virtual_mic",
                                     "master=" + pulse.monitorName()}));
    const auto wav = pulse.folder() / "speech.wav";
    ASSERT_TRUE(testing::runProgram({"espeak-ng", "-v", "en-us", "-s", "140", "-w", wav.string(),
                                     "the weather is nice today and we will go to the park"}));
    const double spoken = wavSeconds(wav);
    ASSERT_GT(spoken, 1.0);

    const double captured =
        listenTo(AudioSource::microphone(AudioInputDevices::deviceID("lumenvale_virtual_mic")), wav);
    main.runUntilIdle();

    const auto result = heard();
    EXPECT_GT(result.finals, 0);
    std::size_t known = 0;
    for (const char* word : {"the", "weather", "is", "nice", "today", "and", "we", "will", "go", "to", "park"})
        known += result.words.count(word);
    EXPECT_GE(known, 2u) << ::testing::PrintToString(result.words);
    EXPECT_EQ(permissionLatches, 0);
    expectRecording(spoken, captured);
}

TEST_F(LiveSystemAudioTranscriberPulseAudio, WithoutASoundServerTheStartFailsWithTheServersReason) {
    const std::string missing = "unix:" + (pulse.folder() / "no-such-server").string();
    ScopedEnvironment noServer("PULSE_SERVER", missing.c_str());
    try {
        run(pipeline->start(AudioSource::systemAudio()));
        ADD_FAILURE() << "the start succeeded without a server";
    } catch (const SystemAudioCaptureError& error) {
        EXPECT_EQ(error.kind(), SystemAudioCaptureError::Kind::failedToCreateTap);
        const std::string reason = PulseAudioCaptureBackend().errorText(error.status());
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(error.serverReason(), reason);
        EXPECT_EQ(std::string(error.what()),
                  "创建系统音频 Tap 失败：" + SystemAudioCaptureError::describe(error.status()) + " (" + reason + ")。");
    }
    // The recogniser that had started is gone again.
    EXPECT_EQ(pipeline->currentTranscriber(), nullptr);
}

}  // namespace
}  // namespace lumenvale
