#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioConnection.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using testing::PulseAudioTestServer;

// Collects delivered buffers until enough have arrived.
class BufferSink {
public:
    AudioCaptureBackend::BufferHandler handler() {
        return [this](AudioPCMBuffer&& buffer) {
            std::lock_guard lock(mutex_);
            buffers_.push_back(std::move(buffer));
            changed_.notify_all();
        };
    }
    std::vector<AudioPCMBuffer> waitFor(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return buffers_.size() >= count; });
        return buffers_;
    }
    // Waits until the buffers hold `frames` frames in all.
    std::vector<AudioPCMBuffer> waitForFrames(std::size_t frames,
                                              std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] {
            std::size_t total = 0;
            for (const auto& buffer : buffers_) total += buffer.frameLength();
            return total >= frames;
        });
        return buffers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AudioPCMBuffer> buffers_;
};

std::vector<float> firstChannel(const std::vector<AudioPCMBuffer>& buffers) {
    std::vector<float> samples;
    for (const auto& b : buffers) samples.insert(samples.end(), b.channel(0).begin(), b.channel(0).end());
    return samples;
}

double frequencyOf(const std::vector<float>& samples, double rate) {
    int rises = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++rises;
    return rises * rate / static_cast<double>(samples.size());
}

class PulseAudioCaptureBackendTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ready()) << server.error(); }
    PulseAudioTestServer server;
    PulseAudioCaptureBackend backend{5.0};
};

TEST_F(PulseAudioCaptureBackendTests, ReportsDefaultsSourcesAndTheSinkMonitor) {
    ASSERT_EQ(backend.connect(), 0);
    AudioServerInfo info;
    ASSERT_EQ(backend.serverInfo(info), 0);
    EXPECT_EQ(info.defaultSinkName, PulseAudioTestServer::sinkName);
    EXPECT_EQ(info.defaultSourceName, PulseAudioTestServer::microphoneName);

    std::vector<AudioSourceInfo> sources;
    ASSERT_EQ(backend.sources(sources), 0);
    auto find = [&](const std::string& name) {
        return std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; });
    };
    auto microphone = find(PulseAudioTestServer::microphoneName);
    auto monitor = find(server.monitorName());
    ASSERT_NE(microphone, sources.end());
    ASSERT_NE(monitor, sources.end());
    EXPECT_FALSE(microphone->isMonitor);
    EXPECT_EQ(microphone->description, PulseAudioTestServer::microphoneDescription);
    EXPECT_EQ(microphone->format.sampleRate, PulseAudioTestServer::sampleRate);
    EXPECT_TRUE(monitor->isMonitor);

    AudioSinkInfo sink;
    ASSERT_EQ(backend.sinkInfo(PulseAudioTestServer::sinkName, sink), 0);
    EXPECT_EQ(sink.monitorSourceName, server.monitorName());
    EXPECT_EQ(sink.format, (AudioFormat{48000, 2}));
}

TEST_F(PulseAudioCaptureBackendTests, UnknownNamesAndUnusableFormatsFailWithTheServersCode) {
    ASSERT_EQ(backend.connect(), 0);
    AudioSourceInfo source;
    AudioSinkInfo sink;
    EXPECT_EQ(backend.sourceInfo("no_such_source", source), PA_ERR_NOENTITY);
    EXPECT_EQ(backend.sinkInfo("no_such_sink", sink), PA_ERR_NOENTITY);
    EXPECT_FALSE(backend.supportsFormat({384001, 1}));
    EXPECT_FALSE(backend.supportsFormat({48000, 0}));
    EXPECT_TRUE(backend.supportsFormat({16000, 1}));
    EXPECT_FALSE(backend.errorText(PA_ERR_NOENTITY).empty());
    EXPECT_EQ(backend.createStream("Test", {0, 1}, 2048), PA_ERR_INVALID);
    EXPECT_EQ(backend.createStream("Test", {16000.5, 1}, 2048), PA_ERR_INVALID);
    ASSERT_EQ(backend.createStream("Test", {16000, 1}, 2048), 0);
    EXPECT_NE(backend.connectStream("no_such_source", [](AudioPCMBuffer&&) {}), 0);
    backend.disconnectStream();
    backend.releaseStream();
}

// The server delivers in pieces of its own choosing; the backend hands on whole buffers in the requested format,
// converting rate and channels.
TEST_F(PulseAudioCaptureBackendTests, HandsOnWholeBuffersInTheRequestedFormat) {
    struct Case {
        AudioFormat format;
        std::size_t frames;
    };
    for (const Case& c : {Case{{48000, 1}, 2048}, Case{{16000, 1}, 682}, Case{{44100, 2}, 1024}}) {
        SCOPED_TRACE(c.format.sampleRate);
        PulseAudioCaptureBackend capture;
        BufferSink sink;
        ASSERT_EQ(capture.connect(), 0);
        ASSERT_EQ(capture.createStream("Test", c.format, c.frames), 0);
        ASSERT_EQ(capture.connectStream(PulseAudioTestServer::microphoneName, sink.handler()), 0);
        ASSERT_EQ(capture.startStream(), 0);
        const auto buffers = sink.waitFor(12);
        capture.stopStream();
        capture.disconnectStream();
        ASSERT_GE(buffers.size(), 12u);
        for (const auto& buffer : buffers) {
            EXPECT_EQ(buffer.format(), c.format);
            EXPECT_EQ(buffer.frameLength(), c.frames);
        }
        // Skip the first buffers, which may hold the stream's ramp-up.
        const std::vector<AudioPCMBuffer> steady(buffers.begin() + 4, buffers.end());
        EXPECT_NEAR(frequencyOf(firstChannel(steady), c.format.sampleRate), PulseAudioTestServer::microphoneFrequency,
                    15);
    }
}

// Each piece the server sends wakes the capture thread. Listening to what the computer plays, the monitor of an
// output that plays nothing sends pieces of 0.25 s once it has been silent for 2 s, and short pieces again as soon as
// sound comes, so that the end of what is played reaches the recogniser as soon as ever.
TEST_F(PulseAudioCaptureBackendTests, ALongSilenceComesInLongPiecesAndSoundInShortOnes) {
    constexpr double rate = 16000;
    BufferSink sink;
    ASSERT_EQ(backend.connect(), 0);
    ASSERT_EQ(backend.createStream("Test", {rate, 1}, 0), 0);
    ASSERT_EQ(backend.connectStream(server.monitorName(), sink.handler()), 0);
    ASSERT_EQ(backend.startStream(), 0);
    const auto quiet = sink.waitForFrames(static_cast<std::size_t>(rate * 4));
    // A second of a tone, then the output plays nothing again.
    TemporaryFolder folder;
    std::vector<float> tone(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(i * 2 * M_PI * 440 / rate));
    PulseAudioTestServer::writeWav(folder / "tone.wav", tone, static_cast<int>(rate));
    ASSERT_TRUE(server.play(folder / "tone.wav"));
    std::size_t before = 0;
    for (const auto& buffer : quiet) before += buffer.frameLength();
    const auto all = sink.waitForFrames(before + static_cast<std::size_t>(rate * 1.5));
    backend.stopStream();
    backend.disconnectStream();

    const auto median = [](std::vector<std::size_t> sizes) {
        std::sort(sizes.begin(), sizes.end());
        return sizes.empty() ? std::size_t{0} : sizes[sizes.size() / 2];
    };
    // The pieces after the first 2.5 s of silence; the last may be cut short by the sound that follows.
    std::vector<std::size_t> silent, sounding;
    std::size_t at = 0;
    bool soundHeard = false;
    for (const auto& buffer : all) {
        const auto samples = buffer.channel(0);
        const bool loud = std::any_of(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.1f; });
        // The first loud piece may be a long one that the sound ended.
        if (loud && soundHeard) sounding.push_back(buffer.frameLength());
        soundHeard = soundHeard || loud;
        if (!soundHeard && at >= rate * 2.5 && at + buffer.frameLength() < before)
            silent.push_back(buffer.frameLength());
        at += buffer.frameLength();
    }
    ASSERT_GE(silent.size(), 3u);
    ASSERT_GE(sounding.size(), 5u);
    EXPECT_GE(median(silent), rate * 0.15);
    EXPECT_LE(median(sounding), rate * 0.05);
}

// Buffers of a fixed length are what the listeners want while there is sound; a silence that lasts comes a piece at
// a time, as buffers of zeros no sample of which was copied.
TEST_F(PulseAudioCaptureBackendTests, ALastingDigitalSilenceComesInLongerBuffersOfZeros) {
    constexpr double rate = 16000;
    constexpr std::size_t frames = 512;
    BufferSink sink;
    ASSERT_EQ(backend.connect(), 0);
    ASSERT_EQ(backend.createStream("Test", {rate, 1}, frames), 0);
    ASSERT_EQ(backend.connectStream(server.monitorName(), sink.handler()), 0);
    ASSERT_EQ(backend.startStream(), 0);
    const auto buffers = sink.waitForFrames(static_cast<std::size_t>(rate * 4));
    backend.stopStream();
    backend.disconnectStream();

    std::size_t at = 0;
    std::size_t longer = 0;
    for (const auto& buffer : buffers) {
        const auto samples = buffer.channel(0);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; }));
        if (at < rate * 1.5) {
            EXPECT_EQ(buffer.frameLength(), frames) << "at " << at;
        }
        if (buffer.frameLength() > frames) ++longer;
        at += buffer.frameLength();
    }
    EXPECT_GE(longer, 2u);
}

// A consumer that stops taking buffers for a while (a starved machine, a blocked writer), in the order things reach
// it: buffers, and the overruns the backend reports.
class StallingConsumer {
public:
    explicit StallingConsumer(std::chrono::milliseconds stall) : stall_(stall) {}
    AudioCaptureBackend::BufferHandler handler() {
        return [this](AudioPCMBuffer&& buffer) {
            std::unique_lock lock(mutex_);
            if (!first_) {
                first_ = std::chrono::steady_clock::now();
                // Blocks the thread that hands the buffers over.
                lock.unlock();
                std::this_thread::sleep_for(stall_);
                lock.lock();
                stalled_ = true;
            }
            frames_ += buffer.frameLength();
            const auto samples = buffer.channel(0);
            const bool zeros = std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
            if (zeros) zeroBuffers_.push_back(buffer.frameLength());
            pieces_.emplace_back(zeros, buffer.frameLength());
            changed_.notify_all();
        };
    }
    AudioCaptureBackend::OverrunHandler overrunHandler() {
        return [this](std::size_t frames) {
            std::lock_guard lock(mutex_);
            overruns_.push_back(frames);
        };
    }
    // Waits until, after the stall, the buffers cover the time since the first one arrived, but for `slack`; false
    // when they never do.
    bool waitUntilCurrent(double rate, double slack, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            if (!stalled_) return false;
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - *first_).count();
            return static_cast<double>(frames_) >= (elapsed - slack) * rate;
        });
    }
    std::vector<std::size_t> overruns() {
        std::lock_guard lock(mutex_);
        return overruns_;
    }
    std::vector<std::size_t> zeroBuffers() {
        std::lock_guard lock(mutex_);
        return zeroBuffers_;
    }
    std::size_t frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Each buffer in order: whether it is all zeros, and its frames.
    std::vector<std::pair<bool, std::size_t>> pieces() {
        std::lock_guard lock(mutex_);
        return pieces_;
    }

private:
    const std::chrono::milliseconds stall_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> first_;
    bool stalled_ = false;
    std::size_t frames_ = 0;
    std::vector<std::size_t> overruns_;
    std::vector<std::size_t> zeroBuffers_;
    std::vector<std::pair<bool, std::size_t>> pieces_;
};

// The test server's microphone in stereo at `rate`, its buffers and overruns going to `consumer`.
void startStereo(PulseAudioCaptureBackend& backend, StallingConsumer& consumer, double rate) {
    backend.setOverrunHandler(consumer.overrunHandler());
    ASSERT_EQ(backend.connect(), 0);
    ASSERT_EQ(backend.createStream("Test", {rate, 2}, 4096), 0);
    ASSERT_EQ(backend.connectStream(PulseAudioTestServer::microphoneName, consumer.handler()), 0);
    ASSERT_EQ(backend.startStream(), 0);
}

// A server that holds a few seconds of a record stream (4 MB: under 3 s at this rate) for a client that does not
// read: a consumer that falls further behind must still get every sample, in order, once it takes buffers again.
TEST(PulseAudioCaptureBackendWithoutSharedMemoryTests, AConsumerThatFallsBehindStillGetsEverySample) {
    constexpr double rate = 192000;
    PulseAudioTestServer server({.sharedMemory = false});
    ASSERT_TRUE(server.ready()) << server.error();
    PulseAudioCaptureBackend backend;
    StallingConsumer consumer(std::chrono::milliseconds(5000));
    ASSERT_NO_FATAL_FAILURE(startStereo(backend, consumer, rate));
    EXPECT_TRUE(consumer.waitUntilCurrent(rate, 0.5, std::chrono::seconds(30)));
    backend.stopStream();
    backend.disconnectStream();
    EXPECT_TRUE(consumer.overruns().empty());
    // The tone never stops: a buffer of zeros would be a hole filled.
    EXPECT_TRUE(consumer.zeroBuffers().empty());
}

// Beyond what the backend may hold for a consumer, audio is dropped: it says how much, and zeros of that length take
// its place, so the stream's length stays true.
TEST_F(PulseAudioCaptureBackendTests, AudioThatCannotBeHeldIsReportedAndItsLengthKept) {
    constexpr double rate = 48000;
    PulseAudioCaptureBackend capture({.timeoutSeconds = 5.0, .maxHeldSeconds = 1.0});
    StallingConsumer consumer(std::chrono::milliseconds(3000));
    capture.setOverrunHandler(consumer.overrunHandler());
    ASSERT_EQ(capture.connect(), 0);
    ASSERT_EQ(capture.createStream("Test", {rate, 1}, 480), 0);
    ASSERT_EQ(capture.connectStream(PulseAudioTestServer::microphoneName, consumer.handler()), 0);
    ASSERT_EQ(capture.startStream(), 0);
    EXPECT_TRUE(consumer.waitUntilCurrent(rate, 0.5, std::chrono::seconds(30)));
    capture.stopStream();
    capture.disconnectStream();
    const auto overruns = consumer.overruns();
    ASSERT_FALSE(overruns.empty());
    std::size_t lost = 0;
    for (const auto frames : overruns) lost += frames;
    // At least two of the three seconds held up could not be kept (more when the consumer is slow to catch up).
    EXPECT_GT(static_cast<double>(lost), rate * 1.5);
    // Zeros of that length, and no more, stand in for it.
    std::size_t zeros = 0;
    for (const auto frames : consumer.zeroBuffers()) zeros += frames;
    EXPECT_EQ(zeros, lost);
}

}  // namespace

// Stops the backend's reading as a stopped process (SIGSTOP, a debugger, a swap storm) does: its loop's thread waits
// for the loop's lock.
class PulseAudioCaptureBackendTestAccess {
public:
    explicit PulseAudioCaptureBackendTestAccess(PulseAudioCaptureBackend& backend) : backend_(backend) {}
    PulseAudioConnection::Lock stopReading() { return PulseAudioConnection::Lock(backend_.connection_); }

private:
    PulseAudioCaptureBackend& backend_;
};

namespace {

// The server holds under 3 s of this stream for a client that does not read; a client stopped for longer loses the
// rest. What was dropped is found against the clock, reported, and stands as zeros after what the server kept, so
// the stream's length and its times stay true whatever the length of the stop.
TEST(PulseAudioCaptureBackendWithoutSharedMemoryTests, AudioTheServerDroppedWhileNobodyReadIsToldAndItsLengthKept) {
    constexpr double rate = 192000;
    PulseAudioTestServer server({.sharedMemory = false});
    ASSERT_TRUE(server.ready()) << server.error();
    PulseAudioCaptureBackend backend;
    StallingConsumer consumer(std::chrono::milliseconds(0));
    ASSERT_NO_FATAL_FAILURE(startStereo(backend, consumer, rate));
    ASSERT_TRUE(consumer.waitUntilCurrent(rate, 0.5, std::chrono::seconds(30)));
    std::size_t beforeStop = 0;
    {
        PulseAudioCaptureBackendTestAccess access(backend);
        const auto stopped = access.stopReading();
        beforeStop = consumer.frames();
        std::this_thread::sleep_for(std::chrono::seconds(6));
    }
    // Current again: the time since the first buffer is covered, but for the usual latency.
    EXPECT_TRUE(consumer.waitUntilCurrent(rate, 0.75, std::chrono::seconds(30)));
    backend.stopStream();
    backend.disconnectStream();
    std::size_t lost = 0;
    for (const auto frames : consumer.overruns()) lost += frames;
    // Six seconds unread, under three kept by the server.
    EXPECT_GT(static_cast<double>(lost), rate * 2.0);
    EXPECT_LT(static_cast<double>(lost), rate * 6.0);
    std::size_t zeros = 0;
    for (const auto frames : consumer.zeroBuffers()) zeros += frames;
    EXPECT_EQ(zeros, lost);
    // The server kept the first seconds after reading stopped and dropped the rest: that sound comes before the
    // zeros, in its place, and the live sound after them.
    std::size_t soundBeforeZeros = 0;
    bool soundAfterZeros = false;
    bool inZeros = false;
    for (const auto& [zero, frames] : consumer.pieces()) {
        if (zero) inZeros = true;
        if (!inZeros) soundBeforeZeros += frames;
        if (inZeros && !zero) soundAfterZeros = true;
    }
    // (The server here keeps about a second and a half of this stream.)
    EXPECT_GT(static_cast<double>(soundBeforeZeros - std::min(soundBeforeZeros, beforeStop)), rate * 0.5);
    EXPECT_TRUE(soundAfterZeros);
}

TEST_F(PulseAudioCaptureBackendTests, NothingArrivesAfterTheStreamIsDisconnected) {
    BufferSink sink;
    std::atomic<int> late{0};
    std::atomic<bool> disconnected{false};
    ASSERT_EQ(backend.connect(), 0);
    ASSERT_EQ(backend.createStream("Test", {48000, 1}, 256), 0);
    ASSERT_EQ(backend.connectStream(PulseAudioTestServer::microphoneName,
                                    [&](AudioPCMBuffer&&) {
                                        if (disconnected) ++late;
                                    }),
              0);
    ASSERT_EQ(backend.startStream(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    backend.disconnectStream();
    disconnected = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(late, 0);
    EXPECT_EQ(backend.startStream(), PA_ERR_BADSTATE);
}

TEST_F(PulseAudioCaptureBackendTests, AServerThatDiesMidCaptureIsReportedOnceAndTheUndoStepsReturn) {
    BufferSink sink;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> lost;
    backend.setStreamLostHandler([&](int status) {
        std::lock_guard lock(mutex);
        lost.push_back(status);
        changed.notify_all();
    });
    ASSERT_EQ(backend.connect(), 0);
    ASSERT_EQ(backend.createStream("Test", {48000, 1}, 256), 0);
    ASSERT_EQ(backend.connectStream(PulseAudioTestServer::microphoneName, sink.handler()), 0);
    ASSERT_EQ(backend.startStream(), 0);
    ASSERT_GE(sink.waitFor(4).size(), 4u);
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(lost.empty());
    }

    ASSERT_TRUE(server.killDaemon());
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !lost.empty(); }));
    EXPECT_EQ(lost, std::vector<int>{PA_ERR_CONNECTIONTERMINATED});
    EXPECT_EQ(backend.errorText(lost.front()), "与声音服务器的连接已断开");
    lock.unlock();

    // Against a dead server every undo step answers at once instead of waiting for the time-out.
    const auto started = std::chrono::steady_clock::now();
    backend.stopStream();
    backend.disconnectStream();
    backend.releaseStream();
    backend.disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    lock.lock();
    EXPECT_EQ(lost.size(), 1u);
}

TEST(PulseAudioCaptureBackendWithoutServerTests, ConnectFailsAndLeavesNothingBehind) {
    char folder[] = "/tmp/lumenvale-nopulse-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string server = std::string("unix:") + folder + "/missing";
    setenv("PULSE_SERVER", server.c_str(), 1);
    PulseAudioCaptureBackend backend(2.0);
    EXPECT_NE(backend.connect(), 0);
    AudioServerInfo info;
    EXPECT_EQ(backend.serverInfo(info), PA_ERR_BADSTATE);
    backend.disconnect();
    unsetenv("PULSE_SERVER");
    rmdir(folder);
}

}  // namespace
}  // namespace lumenvale
