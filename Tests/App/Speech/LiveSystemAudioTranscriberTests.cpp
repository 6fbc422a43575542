/*
 * Checks how the live transcription pipeline joins recorder, capture and recogniser, with a fake
 * sound server and mostly fake recognisers. The start and drain helpers drive the manual main
 * executor until their task ends, since nothing on it runs by itself. Buffers travel on another
 * queue, so tests wait with eventually() before they check what arrived. What happened is read
 * back from the diagnostic events, the recognisers' shared journal and the server's list of calls.
 * The last test uses the real analyser transcriber over a fake backend.
 */
#include "App/Speech/LiveSystemAudioTranscriber.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "App/Audio/MicrophoneCaptureError.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Speech/FakeAudioTranscriber.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

using testing::EventRecorder;
using testing::FakeAudioTranscriber;
using testing::runToEnd;
using testing::ScopedAppSupportBase;

// Polls until `done` holds; buffers travel through the capture's own queue.
template <class F>
bool eventually(F done) {
    // Tests the condition before the first sleep, so one that already holds costs nothing. After
    // 20 seconds it returns false and leaves the report to the caller's assertion. The condition
    // may itself drive the main executor, as several tests here need.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Holds the fakes, the executor and the records that the tests share. The pipeline's callbacks and
// factories point back into this object, so the destructor drains and releases the pipeline while
// the other members still exist.
class LiveSystemAudioTranscriberTests : public ::testing::Test {
protected:
    LiveSystemAudioTranscriberTests() {
        // Names the default output and the default microphone. They have different formats, 44,100
        // Hz stereo and 48,000 Hz mono, and the tests send buffers at the rate of the source they
        // started.
        server->setServerInfo({"speakers", "builtin"});
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true},
                            {"builtin", "Built-in Microphone", {48000, 1}}});
    }
    ~LiveSystemAudioTranscriberTests() override {
        // The drain also waits for the capture teardown of an earlier stop, so no task outlives the executor.
        if (pipeline) drain();
        pipeline.reset();
    }

    // Builds a new pipeline and connects its callbacks to the fixture's records. A pipeline from
    // an earlier call is drained first, which also writes events to the recorder.
    // `prepareWhileIdle` is read here, so a test has to set it before the call.
    LiveSystemAudioTranscriber& make(std::shared_ptr<AudioTranscriber> initial = nullptr) {
        if (pipeline) drain();
        pipeline = LiveSystemAudioTranscriber::make(
            std::move(initial),
            LiveSystemAudioTranscriber::Environment{
                main, timers, clock, [this] { return settings; },
                [this](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
                    // Numbered by how many have been made so far: the first is "engine1", the next
                    // "engine2". Clearing `transcribers` starts the numbers again.
                    auto made = std::make_shared<FakeAudioTranscriber>(
                        "engine" + std::to_string(transcribers.size() + 1), journal);
                    // The exchange uses the error up, so one recogniser fails and those made after
                    // it start normally.
                    if (nextStartError) made->startError = std::exchange(nextStartError, nullptr);
                    transcribers.push_back(made);
                    madeFor.push_back(option.id);
                    return made;
                },
                server->factory(), [this] { ++permissionLatches; }, recorder.sink(), catalog, nullptr, {},
                prepareWhileIdle});
        pipeline->onASREvent = [this](const ASREvent& event) { asrEvents.push_back(event); };
        // Errors and buffer rates are stored under the mutex, because such callbacks need not come
        // on the test's thread; the plain counters are atomic for the same reason.
        pipeline->onError = [this](const std::string& text) {
            std::lock_guard lock(mutex);
            errors.push_back(text);
        };
        pipeline->onAudioBufferInfo = [this](double rate) {
            std::lock_guard lock(mutex);
            bufferRates.push_back(rate);
        };
        pipeline->onLevel = [this](double) { ++levels; };
        pipeline->onRecordingStarted = [this](const RecordingMetadata& item) { started.push_back(item); };
        pipeline->onRecordingFinished = [this](const RecordingMetadata&) { ++finished; };
        pipeline->onRecordingDiscarded = [this](const RecordingMetadata&) { ++discarded; };
        return *pipeline;
    }

    void start(AudioSource source = AudioSource::systemAudio()) {
        // An error from the start comes out of runToEnd, which is what failedStart relies on.
        runToEnd(main, spawn(main, pipeline->start(source)));
    }
    // Hands the exception back instead of checking it, so that each test can rethrow it and match
    // the type it expects. A start that succeeds is reported as a failure and gives null.
    std::exception_ptr failedStart(AudioSource source = AudioSource::systemAudio()) {
        try {
            start(source);
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "start did not fail";
        return nullptr;
    }
    void drain() { runToEnd(main, spawn(main, pipeline->finishDrainingAndStop())); }
    void deliver(std::size_t count, AudioFormat format = {44100, 1}) {
        // The server's answer is checked for each buffer, so a stream that is not running shows up
        // here and not as a later timeout. The assertion leaves this helper, not the test.
        for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(server->deliver(AudioPCMBuffer(format, 512)));
    }
    // at() throws for an unknown key, so a counter that is missing altogether cannot pass for
    // zero.
    double stat(const std::string& key) const { return pipeline->perfStats().at(key); }
    std::vector<std::string> journalEntries() const { return journal->snapshot(); }

    ScopedRecordingLog log;
    // The stored defaults of these settings.
    LiveSystemAudioTranscriber::Settings settings{
        .selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID),
        .recordWhileCaptioning = true,
        .recordLosslessAudio = true,
        .sessionDiagnosticsEnabled = false,
        .recogniserDiagnosticsMode = RecogniserDiagnosticsMode::summary};
    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    ScopedAppSupportBase base;
    ManualExecutor main;
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), NotificationCenter::shared(), {}, {}}};
    // No test moves this clock, so times taken from it stand still and timers set on it do not
    // come due.
    VirtualClock clock;
    ManualTimerService timers{clock};
    EventRecorder recorder;
    std::shared_ptr<FakeAudioTranscriber::Journal> journal = std::make_shared<FakeAudioTranscriber::Journal>();
    std::vector<std::shared_ptr<FakeAudioTranscriber>> transcribers;
    std::vector<std::string> madeFor;
    std::exception_ptr nextStartError;
    // Off by default, so that the server's calls and open streams come from sessions alone.
    bool prepareWhileIdle = false;
    std::atomic<int> permissionLatches{0};
    std::atomic<int> levels{0};
    std::atomic<int> finished{0};
    std::atomic<int> discarded{0};
    std::mutex mutex;
    std::vector<std::string> errors;
    std::vector<double> bufferRates;
    std::vector<ASREvent> asrEvents;
    std::vector<RecordingMetadata> started;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
};

TEST_F(LiveSystemAudioTranscriberTests, StartsRecorderCaptureAndRecogniserInOrderAndDrainsInOrder) {
    // Matches no row of the catalogue, to exercise the fallback checked further down.
    settings.selectedRecognitionOptionID = "no-such-option";
    make();
    start();

    // The capture runs before the recogniser gets ready, so nothing said meanwhile is lost.
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"transcriber.start.request", "asr.engine.configured",
                                        "transcriber.recorder.start", "transcriber.capture.systemAudio.start",
                                        "transcriber.capture.started", "transcriber.engine.started",
                                        "transcriber.heldAudio.handedOn", "transcriber.start.ready"}));
    // An unknown option falls back to the first row of the catalogue.
    ASSERT_EQ(madeFor.size(), 1u);
    EXPECT_EQ(madeFor[0], ModelCatalog::recognitionOptions().front().id);
    const auto* configured = recorder.find("asr.engine.configured");
    EXPECT_EQ(configured->fields["preferredCaptureSampleRate"], "native");
    EXPECT_EQ(configured->fields["appleDiagnosticsMode"], "off");
    EXPECT_EQ(recorder.find("transcriber.start.request")->fields["source"], "systemAudio");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[0]);

    deliver(4);
    // A new format in the middle of the session brings a second rate report. These two buffers add
    // 1,024 / 16,000 = 0.064 s to the 2,048 / 44,100 = 0.046 s before them, so the recording
    // should last about 0.110 s.
    deliver(2, {16000, 1});
    // Waits for the buffers to cross the capture's queue; the counters checked below would
    // otherwise still be changing.
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 6; }));
    main.runUntilIdle();
    {
        std::lock_guard lock(mutex);
        // The rate is reported when it changes, not per buffer: six buffers give two reports.
        EXPECT_EQ(bufferRates, (std::vector<double>{44100, 16000}));
    }
    EXPECT_EQ(permissionLatches, 1);
    EXPECT_EQ(stat("audioBufferCount"), 6);
    EXPECT_EQ(stat("audioBufferInfoEvents"), 2);
    EXPECT_EQ(stat("systemAudioPermissionMarkEvents"), 1);
    // Polled because the callback and the counter are not updated in one step; for system audio
    // the two must end up equal.
    EXPECT_TRUE(eventually([&] { return levels.load() >= 1 && stat("audioLevelEvents") == levels.load(); }));

    // Leaves the drain's own events for the next comparison.
    recorder.events.clear();
    drain();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"transcriber.finishDraining.start", "transcriber.finishDraining.captureStopped",
                                        "transcriber.finishDraining.engineStopped",
                                        "transcriber.finishDraining.done"}));
    EXPECT_EQ(server->openStreams(), 0);
    // The recogniser was drained and not stopped, so it had the chance to finish the audio it
    // held.
    EXPECT_EQ(journalEntries().back(), "engine1.drain");
    // The drained recogniser stays in place until the next start or stop.
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[0]);

    const auto& done = recorder.find("transcriber.finishDraining.done")->fields;
    EXPECT_EQ(done["recordingID"], started[0].id.uuidString());
    const auto index = testing::runToEnd(main, catalog.load());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_TRUE(index[0].endedAt.has_value());
    EXPECT_EQ(done["byteCount"], index[0].byteCount);
    // Every buffer reached the file: 4 × 512 frames at 44.1 kHz and 2 × 512 at 16 kHz, the latter converted to the
    // first rate.
    EXPECT_NEAR(index[0].duration, 4 * 512 / 44100.0 + 2 * 512 / 16000.0, 0.001);
}

// Between sessions the system-audio stream waits prepared and paused, so that a start only lets it go.
TEST_F(LiveSystemAudioTranscriberTests, KeepsTheSystemAudioCapturePreparedBetweenSessions) {
    // The whole preparation ends with a connected stream. There is no "startStream", because the
    // stream waits paused.
    const std::vector<std::string> prepared = {"connect", "serverInfo", "sinkInfo", "createStream", "connectStream"};
    const auto preparedAgain = [&] {
        return eventually([&] {
            // The preparation needs the main executor, so the condition drives it on each try.
            main.runUntilIdle();
            // The size is tested first, so back() is not called on an empty list.
            return server->calls().size() >= prepared.size() && server->calls().back() == "connectStream";
        });
    };
    // Has to come before make(), which passes the value on when it builds the pipeline.
    prepareWhileIdle = true;
    make();
    ASSERT_TRUE(preparedAgain());
    EXPECT_EQ(server->calls(), prepared);
    EXPECT_EQ(server->openStreams(), 1);

    server->clearCalls();
    start();
    // The start asks for the server's defaults again and lets the prepared stream go. A "connect"
    // or "createStream" here would mean that the preparation was wasted.
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"serverInfo", "startStream"}));
    deliver(3);
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 3; }));

    // The drain pauses the stream that ran and keeps it for the next start; nothing it is sent meanwhile counts.
    server->clearCalls();
    drain();
    main.runUntilIdle();
    // The stream is paused and neither disconnected nor replaced, so the connection and the stream
    // counted below are the ones from before.
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"stopStream"}));
    EXPECT_EQ(server->openConnections(), 1);
    EXPECT_EQ(server->openStreams(), 1);
    // The server refuses the buffer because its one stream is paused.
    EXPECT_FALSE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    const auto index = testing::runToEnd(main, catalog.load());
    ASSERT_EQ(index.size(), 1u);
    // Three buffers of 512 frames, about 0.035 s: the tone offered after the drain added nothing.
    EXPECT_NEAR(index[0].duration, 3 * 512 / 44100.0, 0.001);
    server->clearCalls();
    start();
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"serverInfo", "startStream"}));
    drain();

    // A microphone session lets the prepared stream go, and none is prepared after it.
    start(AudioSource::microphone());
    // The fixture's default source, so the microphone session did not reuse the system-audio
    // stream.
    EXPECT_EQ(server->lastStream()->sourceName, "builtin");
    drain();
    main.runUntilIdle();
    // Zero shows both that the microphone's connection was closed and that no new preparation
    // opened one.
    EXPECT_EQ(server->openConnections(), 0);
}

TEST_F(LiveSystemAudioTranscriberTests, RecordsWhenEitherRecordingOrSessionDiagnosticsIsOn) {
    struct Case {
        bool recordWhileCaptioning;
        bool sessionDiagnostics;
        bool records;
    };
    // Either switch alone is enough to record; with both off there is no recorder start, no
    // started callback and no recording ID.
    for (const auto& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.recordWhileCaptioning << c.sessionDiagnostics);
        settings.recordWhileCaptioning = c.recordWhileCaptioning;
        settings.sessionDiagnosticsEnabled = c.sessionDiagnostics;
        make();
        // Cleared after make(), because its drain of the pipeline from the round before writes
        // events of its own.
        recorder.events.clear();
        started.clear();
        start();
        EXPECT_EQ(recorder.find("transcriber.recorder.start") != nullptr, c.records);
        EXPECT_EQ(started.size(), c.records ? 1u : 0u);
        deliver(1);
        // The list grows by one recogniser a round, so the current one is at the back.
        ASSERT_TRUE(eventually([&] { return transcribers.back()->appendedCount() == 1; }));
        drain();
        EXPECT_EQ(recorder.find("transcriber.finishDraining.done")->fields["recordingID"] != "", c.records);
    }
}

TEST_F(LiveSystemAudioTranscriberTests, FailedRecogniserStartUndoesEverythingAndRethrowsTheError) {
    make();
    // Kept until the factory makes the recogniser during the start, and used up there.
    nextStartError = std::make_exception_ptr(std::runtime_error("模型不可用"));
    const auto error = failedStart();
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "模型不可用");
    }
    // The capture was already running when the recogniser failed, so there is a running capture
    // and an open recording to undo. Neither the engine's start nor the ready event may appear.
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"transcriber.start.request", "asr.engine.configured",
                                        "transcriber.recorder.start", "transcriber.capture.systemAudio.start",
                                        "transcriber.capture.started", "transcriber.start.failed"}));
    const auto* failed = recorder.find("transcriber.start.failed");
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["error"], "模型不可用");
    EXPECT_EQ(pipeline->currentTranscriber(), nullptr);
    // A recogniser whose own start failed is still told to stop.
    EXPECT_EQ(journalEntries().back(), "engine1.stop");
    EXPECT_EQ(server->openStreams(), 0);
    // The recording opened before the failure goes on the recorder's own queue, after the start has returned.
    ASSERT_EQ(started.size(), 1u);
    // Waited for before the catalogue is loaded, or the entry could still be there.
    ASSERT_TRUE(eventually([&] { return discarded.load() == 1; }));
    EXPECT_TRUE(testing::runToEnd(main, catalog.load()).empty());
}

TEST_F(LiveSystemAudioTranscriberTests, MicrophoneThatCannotBeSelectedFailsTheStartAndDiscardsTheRecording) {
    make();
    // The test rests on the fake server having no source with the id 73.
    const auto error = failedStart(AudioSource::microphone(73));
    try {
        std::rethrow_exception(error);
    } catch (const MicrophoneCaptureError& e) {
        EXPECT_EQ(e.localizedDescription(), "无法切换到所选麦克风设备。");
    }
    const auto names = recorder.names();
    // Keeps the index `size() - 2` below from wrapping around on a short list.
    ASSERT_GE(names.size(), 2u);
    // The failure follows the capture request directly, with no "transcriber.capture.started"
    // between them.
    EXPECT_EQ(names[names.size() - 2], "transcriber.capture.microphone.start");
    EXPECT_EQ(names.back(), "transcriber.start.failed");
    EXPECT_EQ(recorder.find("transcriber.start.failed")->fields["source"], "microphone:73");
    EXPECT_EQ(recorder.find("transcriber.start.failed")->fields["error"], "无法切换到所选麦克风设备。");
    EXPECT_EQ(recorder.find("transcriber.capture.microphone.start")->fields["deviceID"], "73");
    // The recogniser had been made before the capture failed, so it has to be stopped as well.
    EXPECT_EQ(journalEntries().back(), "engine1.stop");
    EXPECT_EQ(pipeline->currentTranscriber(), nullptr);
    // The file opened for the session got no audio: it goes, with its entry.
    ASSERT_EQ(started.size(), 1u);
    ASSERT_TRUE(eventually([&] { return discarded.load() == 1; }));
    // An empty recording is discarded and not finished as well; listeners get one outcome.
    EXPECT_EQ(finished.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(started[0].filePath));
    EXPECT_TRUE(testing::runToEnd(main, catalog.load()).empty());
}

TEST_F(LiveSystemAudioTranscriberTests, MicrophoneSessionRoutesBuffersAndLevelsWithoutCountingLevels) {
    make();
    start(AudioSource::microphone());
    const auto& fields = recorder.find("transcriber.capture.microphone.start")->fields;
    EXPECT_EQ(fields["deviceID"], "default");
    EXPECT_EQ(fields["requestedSampleRate"], "native");
    EXPECT_EQ(recorder.find("transcriber.start.ready")->fields["source"], "microphone:default");

    // Eight buffers of 2,048 frames at 48,000 Hz, about 0.34 s of tone, so that there is something
    // to measure a level from.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {48000, 1}, 2048)));
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 8; }));
    EXPECT_TRUE(eventually([&] { return levels.load() >= 1; }));
    // Levels reach the callback, but this counter belongs to system audio and stays at zero.
    EXPECT_EQ(stat("audioLevelEvents"), 0);
    EXPECT_EQ(stat("systemAudioPermissionMarkEvents"), 0);
    EXPECT_EQ(permissionLatches, 0);
    drain();
    EXPECT_EQ(server->openStreams(), 0);
}

TEST_F(LiveSystemAudioTranscriberTests, SecondStartWithoutStopReplacesEverythingTheFirstStarted) {
    make();
    start(AudioSource::microphone());
    ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {48000, 1}, 2048)));
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 1; }));
    // With no stop or drain before it, the start itself has to take down the microphone capture,
    // the first recogniser and its recording.
    start();
    EXPECT_EQ(server->openStreams(), 1);
    EXPECT_EQ(transcribers.size(), 2u);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[1]);
    const auto entries = journalEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "engine1.stop"), entries.end());
    // The first recording had received a buffer, so it is finished and not discarded.
    ASSERT_TRUE(eventually([&] { return finished.load() == 1; }));
    EXPECT_EQ(started.size(), 2u);
    // The first system-audio buffer of the new start latches the permission again.
    deliver(3);
    ASSERT_TRUE(eventually([&] { return transcribers[1]->appendedCount() == 3; }));
    main.runUntilIdle();
    // One and not two, because the microphone session before it latched nothing.
    EXPECT_EQ(permissionLatches, 1);
    // Still the one microphone buffer: the replaced recogniser gets nothing from the new capture.
    EXPECT_EQ(transcribers[0]->appendedCount(), 1u);
}

// A drain without a session must end by itself and write its four events in the usual order,
// because a caller may wait for the last one.
TEST_F(LiveSystemAudioTranscriberTests, DrainWithNothingRunningStillWritesEveryEvent) {
    make();
    drain();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"transcriber.finishDraining.start", "transcriber.finishDraining.captureStopped",
                                        "transcriber.finishDraining.engineStopped",
                                        "transcriber.finishDraining.done"}));
    const auto& done = recorder.find("transcriber.finishDraining.done")->fields;
    EXPECT_EQ(done["recordingID"], "");
    EXPECT_EQ(done["byteCount"], 0);
    // Can be checked exactly because the pipeline is given the virtual clock, which stands still.
    EXPECT_EQ(done["elapsedMS"], 0);
}

TEST_F(LiveSystemAudioTranscriberTests, PerfStatsMergePipelineCountersOverTheRecognisers) {
    make();
    // Without a recogniser the pipeline reports its own four counters, all present from the
    // beginning.
    EXPECT_EQ(pipeline->perfStats(),
              (std::map<std::string, double>{{"audioBufferCount", 0},
                                             {"audioBufferInfoEvents", 0},
                                             {"systemAudioPermissionMarkEvents", 0},
                                             {"audioLevelEvents", 0}}));
    settings.recordWhileCaptioning = false;
    start();
    // One key collides with a pipeline counter and one is new.
    transcribers[0]->stats = {{"audioBufferCount", 99}, {"batchesFed", 7}};
    const auto stats = pipeline->perfStats();
    // Four counters of the pipeline plus "batchesFed". On the shared key the pipeline's 0 wins
    // over the recogniser's 99.
    EXPECT_EQ(stats.size(), 5u);
    EXPECT_EQ(stats.at("audioBufferCount"), 0);
    EXPECT_EQ(stats.at("batchesFed"), 7);
}

TEST_F(LiveSystemAudioTranscriberTests, ForwardsEventsErrorsFinalisationAndReset) {
    auto initial = std::make_shared<FakeAudioTranscriber>("initial", journal);
    // A recogniser passed in is connected as soon as the pipeline is built, so its events can be
    // sent without a start.
    make(initial);
    initial->onEvent(ASREvent::partial("hello", 1, 2.0));
    // The recogniser reports an exception; the pipeline's callback receives its text.
    initial->onError(std::make_exception_ptr(std::runtime_error("识别失败")));
    pipeline->requestFinalization("pause");
    pipeline->resetEngine();
    ASSERT_EQ(asrEvents.size(), 1u);
    EXPECT_EQ(asrEvents[0], ASREvent::partial("hello", 1, 2.0));
    EXPECT_EQ(errors, (std::vector<std::string>{"识别失败"}));
    EXPECT_EQ(journalEntries(), (std::vector<std::string>{"initial.finalize(pause)", "initial.reset"}));

    // A callback set later takes effect at once; with no recogniser the forwards do nothing.
    std::vector<ASREvent> later;
    pipeline->onASREvent = [&](const ASREvent& event) { later.push_back(event); };
    initial->onEvent(ASREvent::partial("again", 2, 3.0));
    // The recogniser was connected before this callback was set, so the event must look up the
    // current callback when it arrives and not use a copy of the old one.
    EXPECT_EQ(later.size(), 1u);
    pipeline->stop();
    main.runUntilIdle();
    pipeline->requestFinalization("pause");
    pipeline->resetEngine();
    // The stop is still the last entry, so neither call after it reached the old recogniser.
    EXPECT_EQ(journalEntries().back(), "initial.stop");
}

TEST_F(LiveSystemAudioTranscriberTests, SwapEngineHandsCaptureToTheNewRecogniser) {
    make();
    settings.recordWhileCaptioning = false;
    start();
    deliver(2);
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 2; }));

    // The choice is read at the swap, so changing the setting beforehand is enough.
    settings.selectedRecognitionOptionID = ModelCatalog::recognitionOptions().back().id;
    runToEnd(main, spawn(main, pipeline->swapEngine()));
    EXPECT_EQ(madeFor.back(), ModelCatalog::recognitionOptions().back().id);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[1]);
    // The old recogniser's stop comes last in the journal, after the new one's start, so there is
    // no moment without a working recogniser.
    EXPECT_EQ(journalEntries().back(), "engine1.stop");

    deliver(3);
    ASSERT_TRUE(eventually([&] { return transcribers[1]->appendedCount() == 3; }));
    // The count stays at two: the later buffers went to the new recogniser and not to both.
    EXPECT_EQ(transcribers[0]->appendedCount(), 2u);
    transcribers[1]->onEvent(ASREvent::final("after swap", 1, 2, EndpointReason::engineFinal));
    ASSERT_EQ(asrEvents.size(), 1u);
    EXPECT_EQ(asrEvents[0].asFinal()->text, "after swap");
    // The swap left the capture with a single open stream.
    EXPECT_EQ(server->openStreams(), 1);
}

TEST_F(LiveSystemAudioTranscriberTests, FailedSwapStopsTheNewRecogniserAndKeepsTheRunningOne) {
    make();
    settings.recordWhileCaptioning = false;
    start();
    // Set after the first start, so the error hits the recogniser made by the swap.
    nextStartError = std::make_exception_ptr(std::runtime_error("资源未安装"));
    auto swap = spawn(main, pipeline->swapEngine());
    EXPECT_THROW(runToEnd(main, swap), std::runtime_error);
    EXPECT_EQ(pipeline->currentTranscriber(), transcribers[0]);
    const auto entries = journalEntries();
    // The recogniser that failed is stopped, while the absence of "engine1.stop" below shows that
    // the running one was left alone.
    EXPECT_EQ(entries.back(), "engine2.stop");
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "engine1.stop"), entries.end());
    deliver(1);
    // Audio still reaches the first recogniser, so the failed swap did not disturb the path from
    // the capture.
    ASSERT_TRUE(eventually([&] { return transcribers[0]->appendedCount() == 1; }));
}

// Covers both sources and both orders of stop and next start. A stop must take down the capture
// that was running when it was called, even if its teardown runs after a newer capture has begun.
TEST_F(LiveSystemAudioTranscriberTests, StopReleasesOnlyTheCapturesRunningWhenItWasCalled) {
    struct Case {
        const char* name;
        AudioSource source;
        bool startQueuedFirst;  // the next start was requested before the stop, or right after it
    };
    for (const auto& c : {Case{"systemAudio, start after stop", AudioSource::systemAudio(), false},
                          Case{"systemAudio, start before stop", AudioSource::systemAudio(), true},
                          Case{"microphone, start after stop", AudioSource::microphone(), false},
                          Case{"microphone, start before stop", AudioSource::microphone(), true}}) {
        SCOPED_TRACE(c.name);
        settings.recordWhileCaptioning = false;
        make();
        start(c.source);
        ASSERT_EQ(server->openStreams(), 1);

        // The stop's teardown runs late; the capture of the next start must survive it.
        std::optional<TaskHandle<void>> next;
        // Spawning queues the start; the main executor is not driven until runToEnd, so the stop
        // below is called while this start is still pending.
        if (c.startQueuedFirst) next = spawn(main, pipeline->start(c.source));
        pipeline->stop();
        if (!c.startQueuedFirst) next = spawn(main, pipeline->start(c.source));
        runToEnd(main, *next);
        // Stream and connection counts may pass through other values while the late teardown runs,
        // so the condition drives the executor until exactly one of each is left.
        ASSERT_TRUE(eventually([&] {
            main.runUntilIdle();
            return server->openStreams() == 1 && server->openConnections() == 1;
        }));
        // Uses the rate of the fixture's default source for each kind of session.
        deliver(2, c.source.isMicrophone() ? AudioFormat{48000, 1} : AudioFormat{44100, 1});
        // A count of two shows that the surviving stream is connected to the newest recogniser and
        // not merely open.
        ASSERT_TRUE(eventually([&] { return transcribers.back()->appendedCount() == 2; }));

        // A plain stop with nothing after it releases the capture once its task ran.
        pipeline->stop();
        EXPECT_EQ(pipeline->currentTranscriber(), nullptr);
        ASSERT_TRUE(eventually([&] {
            main.runUntilIdle();
            return server->openStreams() == 0;
        }));
        // An ordinary stop is not marked important, unlike a failed start.
        EXPECT_FALSE(recorder.find("transcriber.stop.request")->important);
        drain();
        // Starts the next case with an empty list, so its recognisers are numbered from "engine1"
        // again.
        transcribers.clear();
    }
}

TEST_F(LiveSystemAudioTranscriberTests, DiagnosticsModeDecidesWhichResultRecordsTheRecogniserProduces) {
    // The recogniser runs on an executor of its own, which has to be driven by hand just like the
    // main one.
    ManualExecutor tasks;
    FakeSpeechAnalyzerBackend backend;
    struct Case {
        bool diagnostics;
        RecogniserDiagnosticsMode stored;
        bool raw;
        bool summary;
        const char* logged;
    };
    // With diagnostics on, the stored mode decides: "fullRaw" brings raw and summary records,
    // "summary" the summaries alone. With diagnostics off the stored "fullRaw" has no effect, and
    // the log says "off".
    for (const auto& c : {Case{true, RecogniserDiagnosticsMode::summary, false, true, "summary"},
                          Case{true, RecogniserDiagnosticsMode::fullRaw, true, true, "fullRaw"},
                          Case{true, RecogniserDiagnosticsMode::off, false, false, "off"},
                          Case{false, RecogniserDiagnosticsMode::fullRaw, false, false, "off"}}) {
        SCOPED_TRACE(c.logged);
        settings.sessionDiagnosticsEnabled = c.diagnostics;
        settings.recogniserDiagnosticsMode = c.stored;
        std::shared_ptr<SpeechAnalyzerTranscriber> made;
        auto factory = LiveSystemAudioTranscriber::speechAnalyzerFactory(
            SpeechAnalyzerTranscriber::Environment{tasks, timers, clock, backend, nullptr, &tasks});
        recorder.events.clear();
        // Built directly and not through make(), because this test needs the real factory in place
        // of the fake recognisers.
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, timers, clock, [this] { return settings; },
                         [&](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
                             auto transcriber = factory(option);
                             // Keeps a typed pointer for looking at the callbacks. The cast gives
                             // null for another type, which the assertion after the swap catches.
                             made = std::dynamic_pointer_cast<SpeechAnalyzerTranscriber>(transcriber);
                             return transcriber;
                         },
                         server->factory(), nullptr, recorder.sink(), catalog, nullptr});
        auto swap = spawn(main, pipeline->swapEngine());
        // The swap moves between the two executors, so each has to be run in turn; runToEnd drives
        // the main one alone and would not finish.
        while (!swap.isDone()) {
            main.runUntilIdle();
            tasks.runUntilIdle();
        }
        swap.result();
        ASSERT_TRUE(made);
        // Whether a callback is set decides if the recogniser has anyone to give such records to,
        // so testing for an empty function is enough.
        EXPECT_EQ(static_cast<bool>(made->onRawResult), c.raw);
        EXPECT_EQ(static_cast<bool>(made->onSummaryResult), c.summary);
        // Set in all four cases, so it does not depend on the diagnostics mode.
        EXPECT_TRUE(static_cast<bool>(made->onReconcileDecision));
        EXPECT_EQ(recorder.find("asr.engine.configured")->fields["appleDiagnosticsMode"], c.logged);
        pipeline->stop();
        // Both executors are run once more, so that the stop's remaining work is done before the
        // pipeline goes.
        main.runUntilIdle();
        tasks.runUntilIdle();
        // The factory lambda refers to locals of this round and the transcriber to the local
        // executor and backend, so the pipeline must not outlive them.
        pipeline.reset();
    }
}

}  // namespace
}  // namespace lumenvale
