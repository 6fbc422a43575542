#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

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
