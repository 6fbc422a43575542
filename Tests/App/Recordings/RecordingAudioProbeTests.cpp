#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "App/Recordings/RecordingAudioProbe.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// A canonical 44-byte WAV header of any sample format (1 = integer PCM, 3 = IEEE float).
std::string probeWavHeader(std::uint16_t format, std::uint16_t bits, std::uint32_t rate, std::uint32_t dataSize) {
    std::string bytes;
    const auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes += "RIFF";
    put(dataSize + 36ull, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(format, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * bits / 8, 4);
    put(bits / 8, 2);
    put(bits, 2);
    bytes += "data";
    put(dataSize, 4);
    return bytes;
}

class RecordingAudioProbeTests : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

// One second of audio under a header claiming gigabytes, the rest of the file a hole: on the session WAV's road and
// on the decoder's (a float WAV), whether the length is taken from the file's size or decoded.
TEST_F(RecordingAudioProbeTests, ASparseWavIsAsLongAsTheAudioWrittenBeforeItsHoleOnEveryRoad) {
    const auto session = WavHeader{0xFFFFFF00u, 16000, 1, 16}.bytes();
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t size;
        RecordingAudioProbe::Decode decode;
    } cases[] = {
        {"20260307-100000-12345678.wav", std::string(session.begin(), session.end()) + std::string(32000, '\x01'),
         4ull << 30, RecordingAudioProbe::Decode::whenLengthUnknown},
        {"float.wav", probeWavHeader(3, 32, 16000, 0xFFFFFF00u) + std::string(64000, '\0'), 2ull << 30,
         RecordingAudioProbe::Decode::whenLengthUnknown},
        {"decoded.wav", probeWavHeader(3, 32, 16000, 0xFFFFFF00u) + std::string(64000, '\0'), 64ull << 20,
         RecordingAudioProbe::Decode::always},
    };
    for (const auto& sparse : cases) {
        SCOPED_TRACE(sparse.name);
        const auto file = folder.path() / sparse.name;
        TemporaryFolder::writeAll(file, sparse.bytes);
        fs::resize_file(file, sparse.size);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
        ::close(fd);
        if (hole >= static_cast<off_t>(fs::file_size(file))) GTEST_SKIP() << "this file system does not report holes";

        const auto measured = RecordingAudioProbe::measure(file, sparse.decode);
        ASSERT_TRUE(measured.has_value());
        EXPECT_GE(measured->duration, 1.0);
        EXPECT_LT(measured->duration, 1.3);  // the hole begins at the next block
    }
}

TEST_F(RecordingAudioProbeTests, AWavStatingMoreThanItHoldsIsMeasuredFromItsBytesWithoutDecodingThem) {
    const auto file = folder.path() / "float.wav";
    std::string data(16000 * 4, '\0');  // one second of 32-bit float silence
    TemporaryFolder::writeAll(file, probeWavHeader(3, 32, 16000, 0xFFFFFF00u) + data);
    // Far less reading than decoding the second would take: the length comes from the file's size.
    const auto measured = RecordingAudioProbe::measure(file, RecordingAudioProbe::Decode::whenLengthUnknown, nullptr,
                                                       {.bytes = 16 * 1024});
    ASSERT_TRUE(measured.has_value());
    EXPECT_TRUE(measured->complete);
    EXPECT_NEAR(measured->duration, 1.0, 0.01);
}

TEST_F(RecordingAudioProbeTests, AFileTheBoundsCannotMeasureGivesWhatDecodedInTime) {
    // A minute of noise whose length nothing states: only decoding it to the end measures it.
    const auto file = folder.path() / "unannounced.mp3";
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=60:a=0.5:r=22050",
                                     "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", file.string()}));
    const auto whole = RecordingAudioProbe::measure(file);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->complete);

    const auto quarter = static_cast<std::int64_t>(fs::file_size(file) / 4);
    const auto bounded = RecordingAudioProbe::measure(file, RecordingAudioProbe::Decode::whenLengthUnknown, nullptr,
                                                      {.bytes = quarter});
    ASSERT_TRUE(bounded.has_value());
    EXPECT_FALSE(bounded->complete);
    EXPECT_LT(bounded->duration, whole->duration);
    EXPECT_EQ(bounded->byteCount, whole->byteCount);

    const auto timed = RecordingAudioProbe::measure(file, RecordingAudioProbe::Decode::always, nullptr,
                                                    {.seconds = 0.0});
    EXPECT_TRUE(!timed || !timed->complete);
}

TEST_F(RecordingAudioProbeTests, OnlyTheFormatsRecordedAndImportedAreOpened) {
    const auto tone = folder.path() / "tone.wav";
    testing::writeWav(tone, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    // A playlist would make the demuxer open the files it names; a format nobody imports is not read either.
    const auto playlist = folder.path() / "list.m3u8";
    TemporaryFolder::writeAll(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\ntone.wav\n#EXT-X-ENDLIST\n");
    const auto sunAudio = folder.path() / "tone.au";
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", tone.string(), sunAudio.string()}));
    const auto flac = folder.path() / "tone.flac";
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", tone.string(), flac.string()}));

    for (const auto decode : {RecordingAudioProbe::Decode::whenLengthUnknown, RecordingAudioProbe::Decode::always}) {
        EXPECT_FALSE(RecordingAudioProbe::measure(playlist, decode).has_value());
        EXPECT_FALSE(RecordingAudioProbe::measure(sunAudio, decode).has_value());
        const auto imported = RecordingAudioProbe::measure(flac, decode);
        ASSERT_TRUE(imported.has_value());
        EXPECT_NEAR(imported->duration, 1.0, 0.01);
    }
}

}  // namespace
}  // namespace lumenvale
