/*
 * Checks that audio files decode to the right samples, at the right positions and with an honest
 * length, through AudioFileReader. Most tests write a known signal to a temporary folder, open it,
 * read it to the end and compare values or levels: a ramp where each frame must be exact, a sine
 * where a codec or resampler alters samples slightly. Others feed damaged, mislabelled or refused
 * input and check how the reader reports it. Several tests run the ffmpeg program and fail if it
 * cannot be started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/FFmpegLibraries.hpp"
#include "Platform/Audio/M4AFileWriter.hpp"
#include "Tests/Support/LargestAllocation.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// A ramp makes every frame's position visible in its value: frame i holds the 16-bit sample i mod 30000.
std::vector<float> ramp(std::size_t frames) {
    std::vector<float> samples(frames);
    // The largest value is 29999 / 32767, about 0.92, so the ramp stays clear of clipping.
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i % 30000) / 32767.0f;
    return samples;
}
// Decoding 16-bit audio divides by 32768, so multiplying by it restores the integer, and rounding
// removes the float error. The ramp divides by 32767 on the way in, yet sample 12345 still comes
// back as 12345.
long sampleValue(float decoded) { return std::lround(decoded * 32768.0f); }

// Reads until a call returns 0 frames. That happens at the end and also after an error, so a
// caller that cares must ask atEnd() or failed() afterwards.
std::vector<float> readAll(AudioFileReader& reader) {
    std::vector<float> all;
    // Holds 4096 frames of interleaved samples, so two channels need 8192 floats.
    std::vector<float> chunk(4096 * static_cast<std::size_t>(reader.format().channelCount));
    while (std::size_t frames = reader.read(chunk)) {
        // read() counts frames while the buffer counts samples, hence the multiplication. The last
        // chunk is usually short, and what lies behind its filled part is left over from the read
        // before.
        all.insert(all.end(), chunk.begin(),
                   chunk.begin() + static_cast<std::ptrdiff_t>(frames * reader.format().channelCount));
    }
    return all;
}

TEST(AudioFileReaderTests, ReadsAWavExactlyInItsOwnFormat) {
    TemporaryFolder folder;
    const auto file = folder.path() / "ramp.wav";
    const auto samples = ramp(20000);
    testing::writeWav(file, samples, 16000);

    AudioFileReader::OpenError error{};
    // Without a requested format the reader keeps the file's own rate and channels, which is what
    // makes an exact comparison possible.
    auto reader = AudioFileReader::open(file, std::nullopt, &error);
    ASSERT_TRUE(reader) << error.message;
    EXPECT_EQ(reader->format(), (AudioFormat{16000, 1}));
    EXPECT_EQ(reader->frameCount(), 20000);
    const auto decoded = readAll(*reader);
    ASSERT_EQ(decoded.size(), samples.size());
    // A step of 997 checks 21 positions spread over the file, the last being frame 19940. A lost
    // or doubled frame would shift the values after it.
    for (std::size_t i = 0; i < samples.size(); i += 997) EXPECT_EQ(sampleValue(decoded[i]), long(i % 30000)) << i;
    EXPECT_TRUE(reader->atEnd());
    // Separates a normal end from a read that broke off, which the sample count alone may not
    // show.
    EXPECT_FALSE(reader->failed());
}

TEST(AudioFileReaderTests, SeeksToTheExactFrame) {
    TemporaryFolder folder;
    const auto file = folder.path() / "ramp.wav";
    testing::writeWav(file, ramp(40000), 16000);
    auto reader = AudioFileReader::open(file);
    ASSERT_TRUE(reader);
    std::vector<float> chunk(10);
    // The targets go forward, back, close to the end and back to the start, so a reader that can
    // only move forward would fail. Target 39990 leaves exactly the 10 frames that are read, and
    // its expected value is 39990 - 30000 = 9990.
    for (std::int64_t target : {12345, 3, 39990, 0}) {
        ASSERT_TRUE(reader->seek(target));
        EXPECT_EQ(reader->position(), target);
        ASSERT_EQ(reader->read(chunk), 10u);
        EXPECT_EQ(sampleValue(chunk[0]), long(target % 30000)) << target;
        EXPECT_EQ(reader->position(), target + 10);
    }
    // A seek past the end succeeds; the read after it returns nothing and reports the end.
    ASSERT_TRUE(reader->seek(50000));
    EXPECT_EQ(reader->read(chunk), 0u);
    EXPECT_TRUE(reader->atEnd());
}

TEST(AudioFileReaderTests, ConvertsRateAndChannels) {
    TemporaryFolder folder;
    const auto file = folder.path() / "stereo48k.wav";
    testing::writeWav(file, testing::sineAtLevel(-20, 1.0, 48000, 2), 48000, 2);
    auto reader = AudioFileReader::open(file, AudioFormat{16000, 1});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sourceFormat(), (AudioFormat{48000, 2}));
    // The length is given in output frames: one second is 48000 frames in the file but 16000 at
    // the requested rate.
    EXPECT_EQ(reader->frameCount(), 16000);
    const auto decoded = readAll(*reader);
    // A resampler may give a few frames more or less at the edges, so the decoded count is allowed
    // to differ by 32.
    EXPECT_NEAR(static_cast<double>(decoded.size()), 16000, 32);
    double squares = 0;
    for (float s : decoded) squares += double(s) * s;
    // Mean square to decibels: a level of -20 is a mean square of 0.01, and 10 * log10(0.01) =
    // -20. Mixing two channels into one must not change the loudness.
    EXPECT_NEAR(10 * std::log10(squares / decoded.size()), -20, 0.3);
}

TEST(AudioFileReaderTests, TellsAnExactLengthFromAGuessOrAClaimTheFileNoLongerHolds) {
    TemporaryFolder folder;
    // Cuts bytes off the end without touching the header, so the header still claims the full
    // length. The three-second tone has 96,000 bytes of 16-bit samples, of which about a third
    // remain.
    const auto cutToAThird = [&](const std::string& from, const std::string& to) {
        const auto bytes = TemporaryFolder::readAll(folder / from);
        TemporaryFolder::writeAll(folder / to, bytes.substr(0, bytes.size() / 3));
    };
    testing::writeWav(folder / "tone.wav", testing::sineAtLevel(-20, 3.0, 16000), 16000);
    cutToAThird("tone.wav", "cut.wav");
    // faststart moves the M4A's index to the front. Without it the index would be in the part that
    // is cut away, and the file could not be opened at all.
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "tone.wav").string(), "-c:a", "aac",
                                     "-movflags", "+faststart", (folder / "tone.m4a").string()}));
    cutToAThird("tone.m4a", "cut.m4a");
    ASSERT_TRUE(testing::writeMp3WithoutLengthHeader(folder / "unannounced.mp3"));
    ASSERT_TRUE(testing::writeMp3CutShort(folder / "cut.mp3"));
    // An MP3 without a length header can only have its length estimated, so it counts as not exact
    // although nothing is missing from it.
    const std::pair<std::string, bool> cases[] = {
        {"tone.wav", true}, {"cut.wav", false}, {"tone.m4a", true},
        {"cut.m4a", false}, {"cut.mp3", false}, {"unannounced.mp3", false},
    };
    for (const auto& [name, exact] : cases) {
        auto reader = AudioFileReader::open(folder / name);
        ASSERT_TRUE(reader) << name;
        EXPECT_EQ(reader->frameCountIsExact(), exact) << name;
        // The count is compared with the decoded audio only where it is claimed to be exact. The
        // tolerance of 1024 is one AAC frame.
        if (exact) {
            EXPECT_NEAR(static_cast<double>(readAll(*reader).size()), static_cast<double>(reader->frameCount()), 1024)
                << name;
        }
    }
}

TEST(AudioFileReaderTests, RefusesWhatItCannotRead) {
    TemporaryFolder folder;
    struct Case {
        std::string name;
        std::string bytes;
        AudioFileReader::OpenError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"garbage.mp3", std::string(3000, '\x5a'), AudioFileReader::OpenError::Kind::cannotOpen},
        {"empty.wav", "", AudioFileReader::OpenError::Kind::cannotOpen},
        {"header-only.wav", "RIFF\x10\0\0\0WAVEfmt ", AudioFileReader::OpenError::Kind::cannotOpen},
    };
    for (const auto& c : cases) {
        TemporaryFolder::writeAll(folder.path() / c.name, c.bytes);
        AudioFileReader::OpenError error{};
        EXPECT_FALSE(AudioFileReader::open(folder.path() / c.name, std::nullopt, &error)) << c.name;
        EXPECT_EQ(error.kind, c.kind) << c.name;
        // The message must never be empty, so a caller has something to show next to the kind.
        EXPECT_FALSE(error.message.empty()) << c.name;
    }
    AudioFileReader::OpenError error{};
    // A missing file gives the same kind of error as one whose content cannot be parsed.
    EXPECT_FALSE(AudioFileReader::open(folder.path() / "missing.wav", std::nullopt, &error));
    EXPECT_EQ(error.kind, AudioFileReader::OpenError::Kind::cannotOpen);
}

// MP3 frames may change their channel count part way, and a WAV or an MP4 passes them on as they are; the converter
// was set up for the first frames' layout, so the later ones end the read with an error.
TEST(AudioFileReaderTests, StopsWithAnErrorWhereAWrappedMp3ChangesItsChannels) {
    const std::string folder = std::string(LUMENVALE_FIXTURES_DIR) + "/fuzz/DownloadedClip/";
    for (const char* name : {"wav-holding-mp3-stereo-then-mono.wav", "m4a-holding-mp3-stereo-then-mono.m4a"}) {
        auto reader = AudioFileReader::open(folder + name);
        ASSERT_TRUE(reader) << name;
        // The source format describes the first frames, which are stereo; the later change is not
        // visible when the file is opened.
        EXPECT_EQ(reader->sourceFormat(), (AudioFormat{22050, 2})) << name;
        const auto decoded = readAll(*reader);
        // The audio before the change is still delivered. Only failed() then shows that the rest
        // is missing, so a caller that stops at the first empty read would take the clip for
        // complete.
        EXPECT_GT(decoded.size(), 0u) << name;
        EXPECT_TRUE(reader->failed()) << name;
        EXPECT_FALSE(reader->atEnd()) << name;
    }
}

TEST(AudioFileReaderTests, NoFileMakesFFmpegAllocateMoreThanTheCapWhileTwoHoursStillSeek) {
    // An M4A of 1,760 bytes stating 50 million samples of one size, all in one chunk: FFmpeg would fill an index
    // of 1.2 GB for it. Opened as a file, nothing of ours checked its tables first.
    const bool watching = testing::LargestAllocation::watching();
    auto lying = AudioFileReader::open(std::string(LUMENVALE_FIXTURES_DIR) +
                                       "/fuzz/DownloadedClip/m4a-one-sample-size-claims-50-M-samples.m4a");
    // Refusing the file and opening it without any audio are both acceptable. The null test comes
    // first because a refused file leaves no reader to dereference.
    EXPECT_TRUE(!lying || readAll(*lying).empty());
    if (watching) {
        EXPECT_LE(testing::LargestAllocation::largest(), FFmpegLibraries::maximumAllocationBytes);
    }

    // Two hours of AAC at 48 kHz, three times the packets of the program's own recordings at 16 kHz.
    TemporaryFolder folder;
    // Encodes just ten seconds, so the long file can be made by copying packets instead of
    // encoding two hours.
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=10", "-c:a",
                                     "aac", "-b:a", "32k", (folder / "ten-seconds.m4a").string()}));
    // The loop option counts extra plays: 719 more make 720 in all, and 720 * 10 seconds is 7200
    // seconds. An AAC packet holds 1024 samples, so that is about 337,500 packets, whose index
    // must still fit under the cap.
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-stream_loop", "719", "-i",
                                     (folder / "ten-seconds.m4a").string(), "-c", "copy",
                                     (folder / "two-hours.m4a").string()}));
    auto reader = AudioFileReader::open(folder / "two-hours.m4a");
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->frameCountIsExact());
    // Each looped copy keeps its encoder's lead-in: a few seconds more in all.
    EXPECT_GE(reader->frameCount(), std::int64_t{7200} * 48000);
    EXPECT_LT(reader->frameCount(), std::int64_t{7210} * 48000);
    // One second before the end, which is reached only if the index covers the whole file.
    const std::int64_t nearEnd = reader->frameCount() - 48000;
    ASSERT_TRUE(reader->seek(nearEnd));
    std::vector<float> chunk(4096);
    EXPECT_EQ(reader->read(chunk), chunk.size());
    // A peak above 0.05 shows that the tone itself was decoded there, not silence.
    EXPECT_GT(*std::max_element(chunk.begin(), chunk.end()), 0.05f);
    EXPECT_FALSE(reader->failed());
}

TEST(AudioFileReaderTests, ReadsBackAnM4AItWroteWithTheRightLength) {
    TemporaryFolder folder;
    const auto file = folder.path() / "tone.m4a";
    const auto samples = testing::sineAtLevel(-12, 3.0, 16000);
    // The writer works on this object's descriptor, and the order matters: finish() completes the
    // M4A, then commit() puts it in place, and only then can the reader open it by its path.
    AtomicFile output(file);
    ASSERT_EQ(output.open(), std::nullopt);
    std::string error;
    auto writer = M4AFileWriter::create(output.descriptor(), {}, &error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->write(samples));
    ASSERT_TRUE(writer->finish()) << writer->errorMessage();
    ASSERT_EQ(output.commit(), std::nullopt);

    auto reader = AudioFileReader::open(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->codecName(), "aac");
    EXPECT_EQ(reader->format(), (AudioFormat{16000, 1}));
    // Three seconds at 16000 Hz are 48000 frames. AAC works in frames of 1024 samples, so the
    // length may be off by one of them.
    EXPECT_NEAR(static_cast<double>(reader->frameCount()), 48000, 1024);
    const auto decoded = readAll(*reader);
    EXPECT_NEAR(static_cast<double>(decoded.size()), 48000, 1024);
    double squares = 0;
    // Leaves out a quarter of a second or so at each end, where the encoder fades in and out. The
    // 40,000 samples from 4000 up to 44000 are also the divisor below.
    for (std::size_t i = 4000; i < 44000; ++i) squares += double(decoded[i]) * decoded[i];
    EXPECT_NEAR(10 * std::log10(squares / 40000), -12, 1.0);

    // A seek in a compressed file lands on the frame too: the tone's phase there matches the original.
    ASSERT_TRUE(reader->seek(24000));
    std::vector<float> chunk(64);
    ASSERT_EQ(reader->read(chunk), 64u);
    // The tone's peak is about 0.35, so 0.05 leaves room for coding loss but not for a landing far
    // from the right place in the wave.
    for (std::size_t i = 0; i < 64; ++i) EXPECT_NEAR(chunk[i], samples[24000 + i], 0.05) << i;
}

TEST(AudioFileReaderTests, ReadsBytesInMemoryWithOnlyTheAllowedDemuxers) {
    TemporaryFolder folder;
    testing::writeWav(folder / "ramp.wav", ramp(20000), 16000);
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "ramp.wav").string(), "-c:a",
                                     "libmp3lame", (folder / "ramp.mp3").string()}));
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "ramp.wav").string(), "-c:a", "aac",
                                     (folder / "ramp.m4a").string()}));
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "ramp.wav").string(), "-c:a",
                                     "libvorbis", (folder / "ramp.ogg").string()}));
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "ramp.wav").string(), "-c:a", "flac",
                                     (folder / "ramp.flac").string()}));
    // These are demuxer names, not file endings: FFmpeg reads an M4A with its mov demuxer. FLAC is
    // left out on purpose for the refusal below.
    const std::vector<std::string> allowed = {"mp3", "mov", "wav", "ogg"};
    const auto bytesOf = [&](const std::string& name) {
        // The test keeps no handle on the bytes once openMemory has returned, so the reader must
        // hold on to them itself for the later reads and seeks.
        return std::make_shared<const std::string>(TemporaryFolder::readAll(folder / name));
    };

    auto wav = AudioFileReader::openMemory(bytesOf("ramp.wav"), allowed);
    ASSERT_TRUE(wav);
    const auto decoded = readAll(*wav);
    ASSERT_EQ(decoded.size(), 20000u);
    // Every 997th sample must match exactly, the same check as for a WAV opened from disk.
    for (std::size_t i = 0; i < decoded.size(); i += 997) EXPECT_EQ(sampleValue(decoded[i]), long(i % 30000)) << i;
    // Seeks work in memory too.
    ASSERT_TRUE(wav->seek(12345));
    std::vector<float> chunk(4);
    ASSERT_EQ(wav->read(chunk), 4u);
    EXPECT_EQ(sampleValue(chunk[0]), 12345);

    for (const char* name : {"ramp.mp3", "ramp.m4a", "ramp.ogg"}) {
        auto reader = AudioFileReader::openMemory(bytesOf(name), allowed);
        ASSERT_TRUE(reader) << name;
        // Lossy encoders pad the start and end of the audio, so the count may differ by up to 2048
        // frames.
        EXPECT_NEAR(static_cast<double>(readAll(*reader).size()), 20000, 2048) << name;
        EXPECT_FALSE(reader->failed()) << name;
    }

    // A format outside the list, HTML and nothing at all are refused.
    AudioFileReader::OpenError error{};
    // The FLAC file is valid and was written just above, so the refusal comes from the list alone.
    EXPECT_FALSE(AudioFileReader::openMemory(bytesOf("ramp.flac"), allowed, std::nullopt, &error));
    EXPECT_EQ(error.kind, AudioFileReader::OpenError::Kind::cannotOpen);
    // The list is strict: a good WAV is refused when only MP3 is allowed, although the same bytes
    // opened before.
    EXPECT_FALSE(AudioFileReader::openMemory(bytesOf("ramp.wav"), {"mp3"}));
    EXPECT_FALSE(AudioFileReader::openMemory(
        std::make_shared<const std::string>("<!doctype html><html><body>Not found</body></html>"), allowed));
    // An empty buffer must be refused like any other unreadable input, though the pointer itself
    // is not null.
    EXPECT_FALSE(AudioFileReader::openMemory(std::make_shared<const std::string>(), allowed));
}

}  // namespace
}  // namespace lumenvale
