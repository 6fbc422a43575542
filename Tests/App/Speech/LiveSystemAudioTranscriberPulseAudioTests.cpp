// The whole live road on real parts: a private sound server, speech played into its null sink, the real capture,
// the pocketsphinx recogniser and the session WAV recorder under a temporary application-support base.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <optional>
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
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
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

// Splits at whitespace, drops everything but letters and lower-cases the rest, so "Man," and "man"
// match. Being a set, the result counts a repeated word once.
std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string clean;
        for (char c : word)
            if (std::isalpha(static_cast<unsigned char>(c))) clean += static_cast<char>(std::tolower(c));
        // A token without letters, such as a number, would otherwise enter the set as an empty
        // word.
        if (!clean.empty()) words.insert(clean);
    }
    return words;
}

// Takes the file as a 44-byte header followed by 16-bit mono samples, with the sample rate at byte
// 24. A file of 32,044 bytes at 16,000 Hz thus gives 32,000 / 2 / 16,000 = 1 second. A file
// shorter than the header, or one with a rate of zero, gives -1.
double wavSeconds(const std::filesystem::path& file) {
    const auto bytes = TemporaryFolder::readAll(file);
    if (bytes.size() < 44) return -1;
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, 4);
    return rate ? static_cast<double>(bytes.size() - 44) / 2.0 / rate : -1;
}

// The real recogniser, whose model check waits while the gate is closed: a recogniser still getting ready.
class GatedSpeechBackend final : public SpeechAnalyzerBackend, private SpeechAssetInventory {
public:
    // Returns itself as the inventory, so that the asset request passes the gate below, while
    // formats and analysers come straight from the real backend.
    SpeechAssetInventory& assetInventory() override { return *this; }
    std::optional<SpeechAnalyzerAudioFormat> bestAvailableAudioFormat(
        const SpeechTranscriberConfiguration& configuration) override {
        return real_.bestAvailableAudioFormat(configuration);
    }
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(const SpeechTranscriberConfiguration& configuration) override {
        return real_.makeAnalyzer(configuration);
    }

    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            // The flag changes under the mutex the waiter tests it with, so the wake-up cannot
            // fall between its test and its sleep.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Whether a start is waiting at the closed gate.
    bool waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    // Blocks the calling thread until the gate is open, then passes the request on to the real
    // inventory. With the gate open it goes straight through.
    std::unique_ptr<SpeechAssetInstallationRequest> assetInstallationRequest(const std::string& locale) override {
        {
            std::unique_lock lock(mutex_);
            // Set under the lock before the wait, which releases the mutex while it sleeps; that
            // is what lets waiting() see the flag and open() change the other one.
            waiting_ = !open_;
            changed_.wait(lock, [this] { return open_; });
            waiting_ = false;
        }
        return real_.assetInventory().assetInstallationRequest(locale);
    }

    PocketSphinxSpeechBackend real_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool waiting_ = false;
};

// Keeps every core of the machine busy while it lives.
class BusyCores {
public:
    BusyCores() {
        // hardware_concurrency() may return 0 when the count is unknown; the maximum keeps at
        // least one spinner.
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            spinners_.emplace_back([this] {
                std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005u + 1442695040888963407u;
                // Publishing the result gives the loop's arithmetic a use, so it cannot be dropped
                // as dead work. The value itself means nothing.
                sink_.fetch_add(x, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores() {
        // The flag has to be set before the joins, or they would wait for ever; the joins have to
        // happen before the vector goes, because destroying a joinable thread ends the program.
        stop_ = true;
        for (auto& spinner : spinners_) spinner.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> spinners_;
};

// Where a 16-bit WAV's samples first and last pass `level`, in seconds.
std::pair<double, double> loudSpan(const std::filesystem::path& file, int level) {
    // Gives the time of the first and last sample louder than `level`, counted from the start of
    // the samples. At 16,000 Hz, loud samples from index 8,000 to 40,000 give {0.5, 2.5}. A file
    // with no such sample, or without a usable rate, gives {-1, -1}.
    const auto bytes = TemporaryFolder::readAll(file);
    std::uint32_t rate = 0;
    if (bytes.size() > 44) std::memcpy(&rate, bytes.data() + 24, 4);
    std::optional<std::size_t> first, last;
    // The bound asks for both bytes of a sample, so an odd byte at the end is ignored.
    for (std::size_t i = 0; 44 + 2 * i + 1 < bytes.size(); ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 44 + 2 * i, 2);
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        if (std::abs(static_cast<int>(sample)) > level) {
            if (!first) first = i;
            last = i;
        }
    }
    if (!first || rate == 0) return {-1, -1};
    return {static_cast<double>(*first) / rate, static_cast<double>(*last) / rate};
}

// Builds the pipeline on a real sound server and recogniser. The main executor is manual and moves
// when a test drives it, through run(), runToEnd() or runUntilIdle(); the recogniser has its own
// task queue and timers. The event list is filled and read under `mutex`.
class LiveSystemAudioTranscriberPulseAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        // No recogniser is passed in, so the pipeline makes one through the factory. Recording is
        // on, which the checks on the catalogue depend on.
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, mainTimers, SystemClock::shared(),
                         [] {
                             return LiveSystemAudioTranscriber::Settings{
                                 .selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID),
                                 .recordWhileCaptioning = true};
                         },
                         LiveSystemAudioTranscriber::speechAnalyzerFactory(SpeechAnalyzerTranscriber::Environment{
                             tasks, recogniserTimers, SystemClock::shared(), speech, nullptr}),
                         PulseAudioCaptureBackend::factory(30.0), [this] { ++permissionLatches; }, nullptr, catalog,
                         nullptr});
        pipeline->onASREvent = [this](const ASREvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
        };
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at its first assertion, and then there is no
        // pipeline to stop.
        if (pipeline) {
            pipeline->stop();
            // The stop leaves work on the main executor; it has to run while the pipeline still
            // exists.
            main.runUntilIdle();
        }
        pipeline.reset();
        // The recogniser's queue closes last, after the pipeline that used it has been let go.
        tasks.close();
    }

    void run(Task<void> task) { testing::runToEnd(main, spawn(main, std::move(task)), hangGuard); }

    // Starts the pipeline, plays the file into the sink, stops in order; returns the seconds the capture ran.
    double listenTo(AudioSource source, const std::filesystem::path& wav) {
        // The measured span takes in the start and the pause after playing but not the drain, so
        // it is an upper bound for what the recording may hold.
        const auto began = std::chrono::steady_clock::now();
        run(pipeline->start(source));
        EXPECT_TRUE(pulse.play(wav));
        // Leaves the end of the clip time to pass through the server into the capture before the
        // stop.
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
    // Sorts the events so far into finals and the rest. Words are gathered from the finals alone,
    // so a word that appeared in a partial and was later revised does not count.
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
        // The assertions in this helper leave the helper, not the test that called it.
        const auto index = testing::runToEnd(main, catalog.load());
        ASSERT_EQ(index.size(), 1u);
        const auto& item = index[0];
        EXPECT_TRUE(item.endedAt.has_value());
        ASSERT_TRUE(std::filesystem::exists(item.filePath));
        const auto header = WavHeader::read(item.filePath);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->channelCount, 1);
        EXPECT_EQ(header->bitsPerSample, 16);
        // Holds only if the size in the header agrees with the last samples written.
        EXPECT_EQ(header->dataSize + WavHeader::byteSize, std::filesystem::file_size(item.filePath));
        const double seconds = wavSeconds(item.filePath);
        // The whole clip was played while capturing, and the file holds no more than the capture ran.
        EXPECT_GE(seconds, playedSeconds - 0.5);
        // Both limits allow half a second: a 3 s clip in a 4.2 s capture may give a file of 2.5 to
        // 4.7 s.
        EXPECT_LE(seconds, capturedSeconds + 0.5);
        EXPECT_NEAR(item.duration, seconds, 0.05);
        EXPECT_EQ(item.byteCount, static_cast<std::int64_t>(std::filesystem::file_size(item.filePath)));
    }

    // Members are destroyed in reverse order, so the pipeline, declared last, goes before the
    // executors, timers, catalogue and server it was built on.
    ScopedRecordingLog log;
    testing::PulseAudioTestServer pulse;
    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), NotificationCenter::shared(), {}, {}}};
    // No test here moves this clock, so a wait on mainTimers does not come due.
    VirtualClock mainClock;
    ManualTimerService mainTimers{mainClock};
    SerialQueue tasks{"LiveSystemAudioTranscriberPulseAudio"};
    testing::DrainLimitHeldTimers recogniserTimers{tasks};
    // The gate starts open; a test that wants a slow recogniser closes it before its start.
    GatedSpeechBackend speech;
    std::atomic<int> permissionLatches{0};
    std::mutex mutex;
    std::vector<ASREvent> events;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
};

TEST_F(LiveSystemAudioTranscriberPulseAudio, RecordedSpeechOnSystemAudioBecomesCaptionsAndARecording) {
    const std::string clip = std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav";
    const auto samples = testing::readWavSamples(clip);
    // More than one second at 16,000 samples a second, so that a missing or cut-off clip stops the
    // test here.
    ASSERT_GT(samples.size(), 16000u);
    const double clipSeconds = static_cast<double>(samples.size()) / 16000.0;

    const double captured = listenTo(AudioSource::systemAudio(), clip);
    // Runs callbacks still queued on the main executor before the events are counted.
    main.runUntilIdle();

    const auto result = heard();
    EXPECT_GT(result.partials, 0);
    EXPECT_GT(result.finals, 0);
    // "he was not an ill disposed young man": most of it should come back.
    std::size_t known = 0;
    for (const char* word : {"he", "was", "not", "an", "ill", "disposed", "young", "man"}) known += result.words.count(word);
    EXPECT_GE(known, 3u) << ::testing::PrintToString(result.words);
    // Many buffers arrive in a session, but the permission is latched once.
    EXPECT_EQ(permissionLatches, 1);
    EXPECT_GT(pipeline->perfStats().at("audioBufferCount"), 0);
    expectRecording(clipSeconds, captured);
}

// Closes the gate, starts, and waits until audio flows and the recogniser is held. The clip is
// then played before the gate opens, so the words recognised must come from audio kept in the
// meantime.
TEST_F(LiveSystemAudioTranscriberPulseAudio, SpeechFromTheFirstBufferOnIsKeptWhileTheRecogniserGetsReadyOnABusyMachine) {
    const std::string clip = std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav";
    const auto samples = testing::readWavSamples(clip);
    ASSERT_GT(samples.size(), 16000u);
    // The length of the speech without its quiet ends, to compare with the loud part of the
    // recording, whose silence before and after depends on timing.
    const auto speechSpan = testing::withoutQuietEnds(samples).size() / 16000.0;
    std::optional<double> recordingStartedAt;
    pipeline->onRecordingStarted = [&](const RecordingMetadata& item) {
        std::lock_guard lock(mutex);
        recordingStartedAt = item.startedAt;
    };
    // Lives to the end of the test, so the decoding and the drain run under load too.
    const BusyCores busy;
    speech.close();

    auto starting = spawn(main, pipeline->start(AudioSource::systemAudio()));
    // The capture hears its first buffer while the recogniser is still getting ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Both conditions are needed: the latch shows that a first buffer came in, and waiting() that
    // the recogniser has reached the gate.
    while (permissionLatches == 0 || !speech.waiting()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "no audio was captured while the recogniser got ready (capture "
            << (permissionLatches > 0 ? "running" : "not running") << ")";
        // A start that ends here got past the closed gate or failed early, and the test would
        // prove nothing.
        ASSERT_FALSE(starting.isDone());
        // The start advances only while this thread drives its executor; the loop sleeps just when
        // there was nothing to run.
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The speaker begins right then, and says it all before the recogniser is ready.
    ASSERT_TRUE(pulse.play(clip));
    // Still pending after the clip has played, so the recogniser was not ready for any of it.
    EXPECT_FALSE(starting.isDone());
    speech.open();
    testing::runToEnd(main, starting, hangGuard);
    run(pipeline->finishDrainingAndStop());
    main.runUntilIdle();

    const auto result = heard();
    std::size_t known = 0;
    for (const char* word : {"he", "was", "not", "an", "ill", "disposed", "young", "man"})
        known += result.words.count(word);
    // Five of the eight words, where the test without load asks for three.
    EXPECT_GE(known, 5u) << ::testing::PrintToString(result.words);
    // The first words too, timed where the recording holds them.
    const auto index = testing::runToEnd(main, catalog.load());
    ASSERT_EQ(index.size(), 1u);
    const auto [speechStart, speechEnd] = loudSpan(index[0].filePath, 1000);
    EXPECT_NEAR(speechEnd - speechStart, speechSpan, 0.05) << "the recording does not hold the whole clip";
    std::lock_guard lock(mutex);
    const ASREvent::Final* first = nullptr;
    for (const auto& event : events) {
        // Assigns and tests in one step: the loop ends at the first final, and `first` is null if
        // there is none.
        if ((first = event.asFinal())) break;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->words && !first->words->empty());
    EXPECT_EQ(first->words->front().word, "He") << first->text;
    ASSERT_TRUE(recordingStartedAt);
    // Subtracting the recording's start turns the word's time into an offset in the file. A start
    // at 100.0 and a word at 101.3 give 1.3, which agrees with loud samples from 1.25 on.
    EXPECT_NEAR(first->words->front().start - *recordingStartedAt, speechStart, 0.1) << first->text;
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
    // Also catches a missing or broken file, for which wavSeconds returns -1.
    ASSERT_GT(spoken, 1.0);

    const double captured =
        listenTo(AudioSource::microphone(AudioInputDevices::deviceID("lumenvale_virtual_mic")), wav);
    main.runUntilIdle();

    const auto result = heard();
    EXPECT_GT(result.finals, 0);
    std::size_t known = 0;
    for (const char* word : {"the", "weather", "is", "nice", "today", "and", "we", "will", "go", "to", "park"})
        known += result.words.count(word);
    // The threshold is low, two of eleven words: this test is about the microphone path, not the
    // accuracy on a synthetic voice.
    EXPECT_GE(known, 2u) << ::testing::PrintToString(result.words);
    // The permission belongs to system audio, so a microphone session must leave it alone.
    EXPECT_EQ(permissionLatches, 0);
    expectRecording(spoken, captured);
}

TEST_F(LiveSystemAudioTranscriberPulseAudio, WithoutASoundServerTheStartFailsWithTheServersReason) {
    // A path inside the test server's own folder, so that no sound server running on the machine
    // can answer instead.
    const std::string missing = "unix:" + (pulse.folder() / "no-such-server").string();
    ScopedEnvironment noServer("PULSE_SERVER", missing.c_str());
    try {
        run(pipeline->start(AudioSource::systemAudio()));
        ADD_FAILURE() << "the start succeeded without a server";
    } catch (const SystemAudioCaptureError& error) {
        EXPECT_EQ(error.kind(), SystemAudioCaptureError::Kind::failedToCreateTap);
        // Looks up the text for the same status through a separate backend, so the test follows
        // the server library's wording and does not fix it here.
        const std::string reason = PulseAudioCaptureBackend().errorText(error.status());
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(error.serverReason(), reason);
        EXPECT_EQ(std::string(error.what()), "无法连接声音服务器：" + reason + "。");
    }
    // The recogniser that had started is gone again.
    EXPECT_EQ(pipeline->currentTranscriber(), nullptr);
}

}  // namespace
}  // namespace lumenvale
