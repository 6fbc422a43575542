/*
 * Tests a recorder that turns audio buffers into a mono 16-bit WAV file and an entry in the
 * recording catalog. Buffers go in through append() and are written on another thread, so a test
 * calls waitUntilIdle() or finishes the recording before it looks at the file. ScriptedFiles
 * stands between the recorder and the disk to make chosen writes fail and to count header writes.
 * The fixture's callbacks collect what the recorder announces, and the tests compare that with the
 * file, the catalog's entries and the logged events. Time comes from a virtual clock, so a
 * recording's length on the clock and its amount of audio can differ.
 */
#include "App/Recordings/AudioSessionRecorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Zero frames or a zero rate are accepted too, and some tests use them as buffers that hold no
// usable audio.
AudioPCMBuffer constant(double rate, int channels, std::size_t frames, float value) {
    AudioPCMBuffer buffer({rate, channels}, frames);
    for (int c = 0; c < channels; ++c) std::fill(buffer.channel(c).begin(), buffer.channel(c).end(), value);
    return buffer;
}

// Joins little-endian byte pairs into samples, low byte first: 0x01 0x80 becomes 0x8001, which is
// -32767. A lone last byte is ignored.
std::vector<std::int16_t> samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return out;
}

// Real file operations, with failures on demand and a count of header patches.
class ScriptedFiles final : public AudioSessionRecorder::FileOperations {
public:
    // Tells the two kinds of write apart by offset: the header sits at 0 and audio always comes
    // after it. The lock is held through the real write as well, so a test that holds the mutex
    // keeps the writer waiting.
    std::optional<std::error_code> writeAt(int fd, std::span<const std::uint8_t> bytes,
                                           std::uint64_t offset) override {
        std::lock_guard lock(mutex);
        if (offset == 0) {
            // Counted before the failure is returned, so headerWrites gives attempts, not
            // successes.
            ++headerWrites;
            headerThreads.push_back(std::this_thread::get_id());
            if (failHeaders) return headerError;
        } else if (!failPCM.empty()) {
            // An entry is used up by each audio write, whether it fails or not, which keeps the
            // list in step with the writes. Once the list is empty, writes go through to the disk.
            const bool fail = failPCM.front();
            failPCM.erase(failPCM.begin());
            if (fail) return std::make_error_code(std::errc::no_space_on_device);
        }
        return FileOperations::writeAt(fd, bytes, offset);
    }

    // Guards the fields below, which the recorder's thread uses during writes. A test has to take
    // it to read or change them while a write may be under way.
    std::mutex mutex;
    int headerWrites = 0;
    std::vector<std::thread::id> headerThreads;
    bool failHeaders = false;
    std::error_code headerError = std::make_error_code(std::errc::io_error);
    std::vector<bool> failPCM;  // one entry per PCM write, in order; true fails it
};

class AudioSessionRecorderTests : public ::testing::Test {
protected:
    // options() reads files, so files must be declared before recorder: members are built in the
    // order of their declaration, whatever this list says.
    AudioSessionRecorderTests() : recorder(clock, env.catalog, HistoryTestEnvironment::runtimeEvent(), options()) {
        recorder.onStarted = [this](const RecordingMetadata& record) { started.push_back(record); };
        recorder.onFinished = [this](const RecordingMetadata& record) { finished.push_back(record); };
        recorder.onError = [this](const std::string& text) { errors.push_back(text); };
        recorder.onWriteFailed = [this](const std::string& text) { writeFailures.push_back(text); };
    }

    AudioSessionRecorder::Options options() {
        AudioSessionRecorder::Options o;
        // Tiny limits, so a few short buffers reach both: a header patch is due after 100 bytes of
        // audio, and writing ends at 100,000.
        o.headerFlushIntervalBytes = 100;
        o.maxDataBytes = 100000;
        o.fileOperations = files;
        return o;
    }

    // Awaits start() and finishAndStop() from tasks on a manual main executor, as the live pipeline does.
    std::optional<FileError> start() { return testing::runToEnd(main, recorder.start()); }
    // Returns the finished recording, or nothing if none was open or the recording was discarded.
    std::optional<RecordingMetadata> finish() { return testing::runToEnd(main, recorder.finishAndStop()); }

    // The audio alone, without the 44-byte WAV header. The file must hold at least that header.
    std::vector<std::uint8_t> pcm(const RecordingMetadata& record) {
        const auto bytes = HistoryTestEnvironment::read(record.filePath);
        return {bytes.begin() + 44, bytes.end()};
    }

    // Fields of the latest completed stop, or a null value if there was none.
    nlohmann::json stopFields() {
        const auto done = env.events().named("audioRecorder.stop.done");
        return done.empty() ? nlohmann::json() : done.back();
    }

    HistoryTestEnvironment env;
    ManualExecutor main;
    // The quarter second is there on purpose: it shows that a recording's end is stored in whole
    // seconds.
    VirtualClock clock{1772917445.25};
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
    AudioSessionRecorder recorder;
    std::vector<RecordingMetadata> started;
    std::vector<RecordingMetadata> finished;
    std::vector<std::string> errors;
    std::vector<std::string> writeFailures;
};

TEST_F(AudioSessionRecorderTests, MixesChannelsToMonoSixteenBit) {
    AudioPCMBuffer buffer({48000, 2}, 4);
    const float left[] = {0.5f, 1.0f, -1.0f, std::nanf("")};
    const float right[] = {0.5f, 1.0f, -1.0f, 0.0f};
    std::copy(std::begin(left), std::end(left), buffer.channel(0).begin());
    std::copy(std::begin(right), std::end(right), buffer.channel(1).begin());
    // Two channels are added and scaled by 1/sqrt(2): (0.5 + 0.5) * 0.7071 * 32767 is 23169.8, cut
    // to 23169. Full scale on both sides gives 1.414 and is clamped to 32767, or -32767 below
    // zero, so -32768 doesn't occur here. A NaN in one channel comes out as 32767.
    EXPECT_EQ(samples(AudioSessionRecorder::pcm16MonoBytes(buffer)),
              (std::vector<std::int16_t>{23169, 32767, -32767, 32767}));
    // A single channel keeps its level: -0.5 * 32767 is -16383.5, which is cut toward zero.
    EXPECT_EQ(samples(AudioSessionRecorder::pcm16MonoBytes(constant(16000, 1, 2, -0.5f))),
              (std::vector<std::int16_t>{-16383, -16383}));
    EXPECT_TRUE(AudioSessionRecorder::pcm16MonoBytes(constant(16000, 1, 0, 0.5f)).empty());
}

// A start on a full disk names the file and the cause in Chinese, as every other refusal to write does.
TEST_F(AudioSessionRecorderTests, AStartOnAFullDiskSaysWhyInChinese) {
    // The first write to a new recording is its header, so failing headers makes the start itself
    // fail.
    files->failHeaders = true;
    files->headerError = std::make_error_code(std::errc::no_space_on_device);
    const auto failure = start();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, std::errc::no_space_on_device);
    // Only the two ends are compared, as the file's path stands between the quotation marks.
    EXPECT_TRUE(failure->message.starts_with("无法开始录音。无法写入“")) << failure->message;
    EXPECT_TRUE(failure->message.ends_with("”：磁盘已满。请清理磁盘空间后再试。")) << failure->message;
    EXPECT_TRUE(started.empty());
    // Nothing is left behind: a header-less file would never be listed nor removed.
    EXPECT_TRUE(std::filesystem::is_empty(env.catalog.paths().recordingsDirectory()));
}

TEST_F(AudioSessionRecorderTests, StartMakesTheFileOffTheAwaitingExecutorAndAnnouncesOnIt) {
    std::thread::id announcedOn;
    recorder.onStarted = [&](const RecordingMetadata& record) {
        started.push_back(record);
        announcedOn = std::this_thread::get_id();
    };
    ASSERT_FALSE(start());
    ASSERT_EQ(files->headerThreads.size(), 1u);
    // The test's own thread runs the main executor, so another thread id here proves the file work
    // doesn't block it.
    EXPECT_NE(files->headerThreads[0], std::this_thread::get_id());
    EXPECT_EQ(announcedOn, std::this_thread::get_id());
    EXPECT_EQ(env.entries().size(), 1u);
}

TEST_F(AudioSessionRecorderTests, StartMakesTheFileAndItsEntry) {
    // Predictable ids make the file name testable: the first one begins with 00000000, which ends
    // the name after the time stamp.
    Uuid::ScopedGenerator ids(Uuid::ScopedGenerator::sequential());
    ASSERT_FALSE(start());
    ASSERT_EQ(started.size(), 1u);
    const auto& record = started[0];
    EXPECT_EQ(fs::path(record.filePath),
              env.base() / "Recordings" / (DateText::localFileStamp(1772917445.25) + "-00000000.wav"));
    EXPECT_EQ(record.audioFormat, "wav/pcm_s16le");
    EXPECT_EQ(record.sampleRate, 16000);
    EXPECT_FALSE(record.endedAt);
    // No audio has come yet, so the header states zero data bytes and a provisional 16000 Hz,
    // which the first buffer with frames may change.
    EXPECT_EQ(WavHeader::read(record.filePath), (WavHeader{0, 16000, 1, 16}));
    ASSERT_EQ(env.entries().size(), 1u);
    EXPECT_FALSE(env.entries()[0].endedAt);
}

// A start overtaken by a stop: however long the two lay apart, a file without audio is no recording.
TEST_F(AudioSessionRecorderTests, ARecordingThatGotNoAudioIsNotKept) {
    // errors is the number of onError calls expected. awaited chooses between the finish that
    // returns a result and the plain stop().
    struct Case {
        const char* name;
        std::vector<AudioPCMBuffer> buffers;
        std::vector<bool> failPCM;
        bool awaited;
        std::size_t errors;
    };
    std::vector<Case> cases;
    cases.push_back({"no buffer, awaited stop", {}, {}, true, 0});
    cases.push_back({"no buffer, posted stop", {}, {}, false, 0});
    cases.push_back({"buffers without frames or rate", {}, {}, true, 0});
    cases.back().buffers.push_back(constant(16000, 1, 0, 0.5f));
    // Has frames but a rate of zero, so its duration can't be worked out and it counts as no
    // audio.
    cases.back().buffers.push_back(constant(0, 1, 100, 0.5f));
    // Three failures give two messages: one for the first failure and one when the third in a row
    // ends the writing.
    cases.push_back({"every write refused", {}, {true, true, true}, true, 2});
    for (int i = 0; i < 3; ++i) cases.back().buffers.push_back(constant(16000, 1, 100, 0.5f));

    std::vector<RecordingMetadata> discarded;
    recorder.onDiscarded = [&](const RecordingMetadata& record) { discarded.push_back(record); };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder and these lists are shared by the cases, so what an earlier case left must
        // be cleared.
        started.clear();
        discarded.clear();
        errors.clear();
        files->failPCM = c.failPCM;
        ASSERT_FALSE(start());
        ASSERT_EQ(started.size(), 1u);
        const auto record = started[0];
        // A sidecar already saved for it goes with it.
        ASSERT_TRUE(env.run(env.catalog.saveTranscript("早", record.id)));
        for (auto& buffer : c.buffers) recorder.append(std::move(buffer));
        clock.advance(0.5);
        if (c.awaited) {
            EXPECT_FALSE(finish());
        } else {
            recorder.stop();
            // stop() returns before its work is done, so the checks below have to wait for it.
            recorder.waitUntilIdle();
        }
        EXPECT_FALSE(fs::exists(record.filePath));
        EXPECT_TRUE(env.entries().empty());
        EXPECT_TRUE(fs::is_empty(env.base() / "Transcripts"));
        // A discarded recording is told through onDiscarded alone and never as finished.
        EXPECT_TRUE(finished.empty());
        ASSERT_EQ(discarded.size(), 1u);
        EXPECT_EQ(discarded[0].id, record.id);
        EXPECT_EQ(errors.size(), c.errors);
    }
    EXPECT_TRUE(fs::is_empty(env.base() / "Recordings"));
    EXPECT_EQ(env.events().named("audioRecorder.stop.discarded").size(), cases.size());
    EXPECT_TRUE(env.events().named("audioRecorder.stop.done").empty());
}

// A start that failed closes its recording asking that digital silence alone be dropped: nothing played before
// the failure leaves nothing behind, while a sound heard is kept; a stop keeps a silent recording as before.
TEST_F(AudioSessionRecorderTests, DigitalSilenceAloneIsDroppedOnlyWhereTheFinishAsksIt) {
    struct Case {
        const char* name;
        float level;
        AudioSessionRecorder::Silence silence;
        bool kept;
    };
    const Case cases[] = {
        {"silence, failed start", 0.0f, AudioSessionRecorder::Silence::discard, false},
        {"sound, failed start", 0.25f, AudioSessionRecorder::Silence::discard, true},
        {"silence, stop", 0.0f, AudioSessionRecorder::Silence::keep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        finished.clear();
        ASSERT_FALSE(start());
        ASSERT_EQ(started.size(), 1u);
        const auto record = started[0];
        // The silent cases do have frames written, unlike the recordings without audio above, so
        // it is the sample values that decide.
        for (int i = 0; i < 3; ++i) recorder.append(constant(16000, 1, 100, c.level));
        clock.advance(0.5);
        const auto done = testing::runToEnd(main, recorder.finishAndStop(c.silence));
        EXPECT_EQ(done.has_value(), c.kept);
        EXPECT_EQ(fs::exists(record.filePath), c.kept);
        EXPECT_EQ(finished.size(), c.kept ? 1u : 0u);
    }
    // Of the three cases, only silence together with Silence::discard drops the recording.
    EXPECT_EQ(env.events().named("audioRecorder.stop.discarded").size(), 1u);
}

TEST_F(AudioSessionRecorderTests, TheListedDurationIsTheAudioTheFileHolds) {
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 4000, 0.1f));  // a quarter of a second
    recorder.waitUntilIdle();
    // The clock moves 3 seconds while the file holds a quarter of one, so the two possible sources
    // of the duration give different answers.
    clock.advance(3);
    const auto stopped = finish();
    ASSERT_TRUE(stopped);
    EXPECT_DOUBLE_EQ(stopped->duration, 0.25);
    // 4000 frames of 2 bytes each, after the 44-byte header.
    EXPECT_EQ(stopped->byteCount, 44 + 8000);
    ASSERT_EQ(env.entries().size(), 1u);
    EXPECT_DOUBLE_EQ(env.entries()[0].duration, 0.25);
    // The end does come from the clock: 1772917445.25 plus 3 is 1772917448.25, stored without its
    // fraction.
    EXPECT_EQ(env.entries()[0].endedAt, 1772917448.0);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(stopFields()["outcome"], "complete");
}

// A loss is in the index as soon as it is noted (a crash before the stop still leaves it), summed over the
// recording, kept by the stop, and never carried into the next recording or noted between recordings.
TEST_F(AudioSessionRecorderTests, AudioTheCaptureLostIsEnteredAtOnceAndKeptByTheStop) {
    recorder.noteLostAudio(5);  // nothing open
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 16000, 0.1f));
    recorder.noteLostAudio(2.5);
    // Zero and NaN must leave the sum alone. A NaN that was added would turn the whole total into
    // NaN.
    recorder.noteLostAudio(0);
    recorder.noteLostAudio(std::nan(""));
    recorder.waitUntilIdle();
    ASSERT_EQ(env.entries().size(), 1u);
    // The recording is still open here, so the loss was saved by the note itself and not by the
    // stop.
    EXPECT_FALSE(env.entries()[0].endedAt.has_value());
    EXPECT_EQ(env.entries()[0].lostAudioSeconds, 2.5);
    recorder.noteLostAudio(1.25);
    const auto stopped = finish();
    ASSERT_TRUE(stopped);
    // The sum over the recording: 2.5 + 1.25.
    EXPECT_EQ(stopped->lostAudioSeconds, 3.75);
    EXPECT_EQ(env.entries()[0].lostAudioSeconds, 3.75);
    recorder.noteLostAudio(4);  // after the stop

    clock.advance(10);
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 16000, 0.1f));
    const auto next = finish();
    ASSERT_TRUE(next);
    // Neither the first recording's total nor the 4 seconds noted after its stop may show up here.
    EXPECT_FALSE(next->lostAudioSeconds.has_value());
    ASSERT_EQ(env.entries().size(), 2u);
    for (const auto& entry : env.entries()) {
        EXPECT_EQ(entry.lostAudioSeconds, entry.id == stopped->id ? std::optional(3.75) : std::nullopt);
    }
}

TEST_F(AudioSessionRecorderTests, KeepsTheFirstRateAndConvertsLaterBuffersToIt) {
    ASSERT_FALSE(start());
    recorder.append(constant(44100, 1, 0, 0.5f));  // no frames: does not fix the rate
    recorder.append(constant(48000, 2, 4800, 0.25f));
    recorder.waitUntilIdle();
    const auto path = started[0].filePath;
    // The first buffer with frames replaces the provisional 16000 Hz. Its 4800 stereo frames
    // become 4800 mono samples, or 9600 bytes.
    EXPECT_EQ(WavHeader::read(path), (WavHeader{9600, 48000, 1, 16}));
    EXPECT_EQ(WavHeader::read(path)->byteRate(), 96000u);

    // 4410 frames at 44100 Hz become about 4800 at 48000, which makes 9600 samples together with
    // the first buffer.
    recorder.append(constant(44100, 1, 4410, 0.25f));  // 0.1 s at another rate
    const auto stopped = finish();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->sampleRate, 48000);
    // 0.2 s of audio in all, at 48 kHz; a few samples of slack for the converter's edges.
    const auto data = pcm(*stopped);
    EXPECT_NEAR(static_cast<double>(data.size()) / 2, 9600, 40);
    EXPECT_NEAR(stopped->duration, 0.2, 0.001);
    const auto values = samples(data);
    // Sample 100 comes from the stereo buffer, which needed no conversion, so its value is exact:
    // 0.5 * 0.7071 * 32767, cut to 11584.
    EXPECT_EQ(values[100], static_cast<std::int16_t>((0.25f + 0.25f) * 0.70710677f * 32767));
    // Sample 7000 lies beyond the first 4800, in the converted mono buffer, where the gain is 1.
    EXPECT_NEAR(values[7000], 0.25 * 32767, 80);  // the converted part keeps its level
}

TEST_F(AudioSessionRecorderTests, PatchesTheHeaderAfterTheFirstWriteAndThenEveryInterval) {
    ASSERT_FALSE(start());
    const int atStart = files->headerWrites;  // the header written at creation
    const auto path = started[0].filePath;
    // Counts header writes since the start. The wait must come before the lock: writeAt takes the
    // same mutex, so waiting while holding it would block the writer for good.
    const auto written = [&] {
        recorder.waitUntilIdle();
        std::lock_guard lock(files->mutex);
        return files->headerWrites - atStart;
    };
    recorder.append(constant(16000, 1, 10, 0.1f));  // 20 bytes: first write, patched
    EXPECT_EQ(written(), 1);
    // Only 80 bytes since the patch at 20, which is below the interval of 100.
    recorder.append(constant(16000, 1, 40, 0.1f));  // 100 bytes
    EXPECT_EQ(written(), 1);
    recorder.append(constant(16000, 1, 10, 0.1f));  // 120 bytes: 100 since the patch
    EXPECT_EQ(written(), 2);
    EXPECT_EQ(WavHeader::read(path)->dataSize, 120u);

    {
        std::lock_guard lock(files->mutex);
        files->failHeaders = true;
    }
    // 100 bytes after the patch at 120, so another is due.
    recorder.append(constant(16000, 1, 50, 0.1f));  // 220: patch fails
    // Just 2 bytes more, yet the header is tried again, because a failed patch doesn't restart the
    // count toward the next one. Both attempts are counted, which brings the total from 2 to 4.
    recorder.append(constant(16000, 1, 1, 0.1f));   // 222: retried after the failure
    EXPECT_EQ(written(), 4);
    EXPECT_EQ(errors, (std::vector<std::string>(2, "录音文件收尾失败：磁盘读写出错")));
    {
        std::lock_guard lock(files->mutex);
        files->failHeaders = false;
    }
    // The third try succeeds and covers the audio written in between: 220 + 2 + 2 bytes.
    recorder.append(constant(16000, 1, 1, 0.1f));
    EXPECT_EQ(written(), 5);
    EXPECT_EQ(WavHeader::read(path)->dataSize, 224u);
    finish();
    // The header is right in the end, but the failures along the way still mark the recording as
    // degraded.
    EXPECT_EQ(stopFields()["outcome"], "degraded");
    EXPECT_EQ(stopFields()["finalizeFailureCount"], 2);
}

TEST_F(AudioSessionRecorderTests, AlternatingWriteFailuresKeepWritingEnabled) {
    // Two failures at a time, each pair followed by a success that resets the run, so the limit of
    // three in a row is never reached although four writes fail.
    files->failPCM = {true, true, false, true, true, false};
    ASSERT_FALSE(start());
    for (int i = 0; i < 6; ++i) recorder.append(constant(16000, 1, 10, 0.1f));
    finish();
    // The message and the log event come once per recording, not once for each failure.
    EXPECT_EQ(errors, std::vector<std::string>{"录音写入失败：磁盘已满"});
    EXPECT_TRUE(writeFailures.empty());
    const auto fields = stopFields();
    EXPECT_EQ(fields["writeFailureCount"], 4);
    EXPECT_EQ(fields["writeDisabled"], false);
    // Two of the six buffers were written: 2 * 10 frames * 2 bytes. A failed buffer is dropped and
    // not tried again.
    EXPECT_EQ(fields["dataBytes"], 40);
    EXPECT_EQ(fields["outcome"], "degraded");
    EXPECT_EQ(env.events().named("audioRecorder.write.pcmBuffer.failed").size(), 1u);
}

TEST_F(AudioSessionRecorderTests, ThreeFailuresInARowDisableWriting) {
    // The list ends after the fourth write, so buffers five and six would succeed if they were
    // still tried. The 20 bytes checked below show that they weren't.
    files->failPCM = {false, true, true, true};
    ASSERT_FALSE(start());
    for (int i = 0; i < 6; ++i) recorder.append(constant(16000, 1, 10, 0.1f));
    const auto stopped = finish();
    EXPECT_EQ(errors, (std::vector<std::string>{"录音写入失败：磁盘已满", "录音写入持续失败，已保留目前已写入的录音。"}));
    // Only the failure that stops writing ends the session, once.
    EXPECT_EQ(writeFailures, std::vector<std::string>{"录音写入失败：磁盘已满。已保留目前已写入的录音。"});
    const auto fields = stopFields();
    EXPECT_EQ(fields["writeDisabled"], true);
    EXPECT_EQ(fields["writeFailureCount"], 3);
    EXPECT_EQ(fields["dataBytes"], 20);
    EXPECT_EQ(env.events().named("audioRecorder.write.degraded").at(0)["threshold"], 3);
    EXPECT_EQ(env.events().named("audioRecorder.stop.degraded").size(), 1u);
    // The 44-byte header and the one buffer that was written.
    EXPECT_EQ(stopped->byteCount, 64);
}

TEST_F(AudioSessionRecorderTests, StopsWritingBeforeTheHeaderLimitAndSaysSo) {
    ASSERT_FALSE(start());
    for (int i = 0; i < 6; ++i) recorder.append(constant(16000, 1, 10000, 0.1f));  // 120,000 bytes offered
    const auto stopped = finish();
    // Each buffer takes 20,000 bytes, so five fill the limit exactly and the sixth is refused.
    EXPECT_EQ(WavHeader::read(stopped->filePath)->dataSize, 100000u);
    EXPECT_EQ(stopped->byteCount, 100044);
    // The duration follows the audio kept, 50,000 samples or 3.125 seconds, not the 60,000
    // offered.
    EXPECT_DOUBLE_EQ(stopped->duration, 50000.0 / 16000);
    EXPECT_EQ(stopFields()["outcome"], "degraded");
    EXPECT_EQ(stopFields()["writeDisabled"], true);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(env.events().named("audioRecorder.write.sizeLimit").size(), 1u);
}

TEST_F(AudioSessionRecorderTests, ARecordingDeletedWhileWrittenIsNotAddedBack) {
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 100, 0.1f));
    recorder.waitUntilIdle();
    // The delete comes while the recorder still has the recording open, so the stop finds that its
    // entry has gone.
    env.run(env.catalog.deleteRecording(started[0].id));
    const auto stopped = finish();
    // The stop still returns the recording to its caller, but must not list it again. This differs
    // from an entry the start failed to save, which the stop does add.
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(env.entries().empty());
}

TEST_F(AudioSessionRecorderTests, ARecordingTheStartCouldNotEnterIsEnteredAtTheStop) {
    const auto index = env.base() / "recordings.json";
    fs::create_directories(index);  // an index that cannot be read is never replaced: the start's entry fails
    ASSERT_FALSE(start());
    // Listed all the same while it is made, as a recording in progress.
    const auto live = env.entries();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].id, started[0].id);
    EXPECT_FALSE(live[0].endedAt);
    // With the folder gone the index can be written again, and the stop makes up for the entry
    // that the start couldn't save.
    fs::remove(index);
    recorder.append(constant(16000, 1, 100, 0.1f));
    const auto stopped = finish();
    const auto entries = env.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, stopped->id);
    EXPECT_TRUE(entries[0].endedAt);
}

TEST_F(AudioSessionRecorderTests, ARecordingTheStartCouldNotEnterLeavesNoFileWithoutAudio) {
    const auto index = env.base() / "recordings.json";
    fs::create_directories(index);
    ASSERT_FALSE(start());
    // The index is usable again, so the missing entry below is due to the lack of audio and not to
    // another failed save.
    fs::remove(index);
    EXPECT_FALSE(finish());
    EXPECT_FALSE(fs::exists(started.at(0).filePath));
    EXPECT_TRUE(env.entries().empty());
}

TEST_F(AudioSessionRecorderTests, StartingAgainFinishesTheRecordingThatWasOpen) {
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 100, 0.1f));
    clock.advance(1);
    // No stop comes between the two starts: the second one has to finish the first recording, its
    // header and its entry included.
    ASSERT_FALSE(start());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].id, started[0].id);
    EXPECT_EQ(WavHeader::read(started[0].filePath)->dataSize, 200u);
    // The list has the newest recording first.
    const auto entries = env.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[1].endedAt);   // the first one, finished
    EXPECT_FALSE(entries[0].endedAt);  // the second one, recording
}

// Audio reaches the writer a second's worth at a time, yet each recording holds exactly the audio appended from the
// moment its start was asked (while its file is still being made) to its stop or the next start, in order.
TEST_F(AudioSessionRecorderTests, EachRecordingHoldsTheAudioAppendedWhileItWasOn) {
    // Each buffer gets its own level, so one that is lost, repeated or out of order changes the
    // bytes compared at the end.
    float value = 0;
    // A buffer of 0.3 s at a level of its own; `into` collects what a recording should hold.
    const auto appendNext = [&](std::vector<std::uint8_t>* into) {
        value += 0.01f;
        auto buffer = constant(16000, 1, 4800, value);
        if (into) {
            // Converted before the buffer is moved into the recorder, with the recorder's own
            // conversion, so the two can be compared byte for byte.
            const auto bytes = AudioSessionRecorder::pcm16MonoBytes(buffer);
            into->insert(into->end(), bytes.begin(), bytes.end());
        }
        recorder.append(std::move(buffer));
    };
    std::vector<std::uint8_t> first, second;
    appendNext(nullptr);  // before any start

    // Asks for the start without awaiting its end, so the appends that follow can arrive while the
    // file is still being made.
    auto starting = spawn(main, recorder.start());
    main.runUntilIdle();
    for (int i = 0; i < 5; ++i) appendNext(&first);  // past one hand-off, the rest still held
    ASSERT_FALSE(testing::runToEnd(main, starting));
    appendNext(&first);

    clock.advance(2);
    // From this request on, audio belongs to the second recording, even though the first one still
    // has to be finished.
    auto restarting = spawn(main, recorder.start());
    main.runUntilIdle();
    for (int i = 0; i < 4; ++i) appendNext(&second);
    ASSERT_FALSE(testing::runToEnd(main, restarting));
    // Not waited for before the next append: the recording is cut where the stop was called, not
    // where the writer gets to it.
    recorder.stop();
    appendNext(nullptr);  // after the stop
    recorder.waitUntilIdle();

    ASSERT_EQ(started.size(), 2u);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(pcm(started[0]), first);
    EXPECT_EQ(pcm(started[1]), second);
    // Six buffers of 0.3 seconds. The 2 seconds on the clock play no part.
    EXPECT_NEAR(finished[0].duration, 1.8, 1e-9);
}

TEST_F(AudioSessionRecorderTests, AStopWithNothingActiveOnlyLogs) {
    EXPECT_FALSE(finish());
    recorder.stop();
    recorder.waitUntilIdle();
    // Both ways of stopping log the same pair, the request and then the lack of an open file, and
    // nothing else.
    EXPECT_EQ(env.events().names(),
              (std::vector<std::string>{"audioRecorder.stop.request", "audioRecorder.stop.noActiveFile",
                                        "audioRecorder.stop.request", "audioRecorder.stop.noActiveFile"}));
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(env.entries().empty());
}

TEST_F(AudioSessionRecorderTests, AFailedStartLeavesNoRecordingAndNamesItsCause) {
    const auto recordings = env.base() / "Recordings";
    // Lies beside the test's base folder, not in it, so this test removes it itself at the end.
    const auto elsewhere = env.base().string() + "-elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"a file", [&] { env.write(recordings, "not a folder"); }, "不是一个文件夹"},
        {"a link", [&] { fs::create_directory_symlink(elsewhere, recordings); }, "是一个链接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case planted. For a link this removes the link and not the
        // folder it leads to.
        fs::remove_all(recordings);
        c.plant();
        const auto error = start();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message.rfind("无法开始录音。", 0), 0u) << error->message;
        EXPECT_NE(error->message.find(c.cause), std::string::npos) << error->message;
        EXPECT_NE(error->message.find(recordings.string()), std::string::npos) << error->message;
        // The system's own English wording, such as "Not a directory", must not reach the user.
        EXPECT_EQ(error->message.find("directory"), std::string::npos) << error->message;
        EXPECT_TRUE(started.empty());
        EXPECT_TRUE(env.entries().empty());
        // A failed start leaves nothing open, so a stop after it has nothing to return.
        EXPECT_FALSE(finish());
    }
    fs::remove(recordings);
    fs::remove_all(elsewhere);
}

TEST_F(AudioSessionRecorderTests, AStopWhoseEntryCannotBeSavedSaysWhyAndKeepsTheAudio) {
    // Stays in place for the whole test, so the entry can be saved neither at the start nor at the
    // stop.
    fs::create_directories(env.base() / "recordings.json");
    ASSERT_FALSE(start());
    recorder.append(constant(16000, 1, 100, 0.1f));
    const auto stopped = finish();
    // The audio is complete, so the stop still returns the recording. The index problem is
    // reported by the catalog, not by an empty result.
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(fs::exists(stopped->filePath));
    // The catalog keeps why, for the stop to show.
    const auto refusal = env.catalog.indexRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("是一个文件夹"), std::string::npos) << *refusal;
    // Listed from the files while the index stays unreadable.
    const auto listed = env.entries();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].filePath, stopped->filePath);
}

}  // namespace
}  // namespace lumenvale
