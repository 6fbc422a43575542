/*
 * Checks which downloaded sound clips are accepted for playing. Clips come from fixture files or
 * are put together byte by byte, with sizes and counts that are honest, cut short or false.
 * hasPlausibleHeader is tested on the bytes alone; openPlayable must also refuse clips that are
 * too large, cannot seek back or have too low a rate, and must do so without allocating what a
 * false header claims.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "App/Words/SoundClip.hpp"
#include "Tests/Support/LargestAllocation.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

const std::string clipFixtureFolder = std::string(LUMENVALE_FIXTURES_DIR) + "/fuzz/DownloadedClip/";

std::string clipFixture(const std::string& name) { return TemporaryFolder::readAll(clipFixtureFolder + name); }

// One MPEG 1 layer III frame at 128 kbit/s and 44,100 Hz (417 bytes) in the channel mode of `modeByte`.
std::string mp3Frame(char modeByte) { return std::string("\xFF\xFB\x90", 3) + modeByte + std::string(413, '\0'); }

// One MPEG 2.5 layer III frame at 80 kbit/s and 11,025 Hz (522 bytes). Read as MPEG 2.5, the same header with the
// reserved version bits would state the same length.
std::string mpeg25Frame(char modeByte) { return std::string("\xFF\xE3\x90", 3) + modeByte + std::string(518, '\0'); }

// Lowest byte first, as RIFF stores its sizes: 1000 becomes E8 03 00 00.
std::string riffNumber(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Highest byte first, as MP4 boxes store their numbers: 16 becomes 00 00 00 10.
std::string boxNumber(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The bytes with the 32-bit number `at` bytes into the first `box`'s content set to `value`.
std::string withBoxNumber(std::string bytes, const std::string& box, std::size_t at, std::uint32_t value) {
    // Finds the first place where the name's four letters occur. The content starts right after
    // them, hence the + 4 below; the box's size stands before the name and is left alone. If the
    // name is missing the test fails, but the bytes come back unchanged.
    const auto position = bytes.find(box);
    EXPECT_NE(position, std::string::npos) << box;
    if (position != std::string::npos) bytes.replace(position + 4 + at, 4, boxNumber(value));
    return bytes;
}

// Changes only the name, so the same content is read by another box's rules. `name` must have four
// characters, or everything after it would shift.
std::string renamed(std::string bytes, const std::string& box, const std::string& name) {
    const auto position = bytes.find(box);
    EXPECT_NE(position, std::string::npos) << box;
    if (position != std::string::npos) bytes.replace(position, 4, name);
    return bytes;
}

TEST(SoundClipTests, AClipWhoseTagClaimsGigabytesIsRefusedWithoutAllocatingThem) {
    // 126 bytes of WAV whose INFO list names a 1.6 GB title, alone and behind empty ID3 tags a decoder skips; an
    // M4A of 1,760 bytes whose chunk table claims 16 million entries; one whose samples all have one size, so no
    // table backs their count of 50 million, and whose one chunk holds them all (1.2 GB of index once decoded).
    const std::string lying = clipFixture("item7-info-tag-claims-1.6-GB.wav");
    // Makes sure the fixture is still the tiny file the test is about.
    ASSERT_EQ(lying.size(), 126u);
    // The length is given because a string built from the literal alone would end at its first
    // zero byte.
    const std::string id3 = std::string("ID3\4\0\0\0\0\0\0", 10);
    // The flag 0x10 announces a footer, which the tag's stated size does not include. A reader has
    // to skip 10 + 10 bytes to reach the WAV.
    const std::string id3WithFooter = std::string("ID3\4\0\x10\0\0\0\0", 10) + std::string("3DI\4\0\x10\0\0\0\0", 10);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"WAV alone", lying},
        {"WAV behind an ID3 tag", id3 + lying},
        {"WAV behind an ID3 tag with its footer", id3WithFooter + lying},
        {"M4A", clipFixture("item6-chunk-table-claims-128-MB.m4a")},
        {"M4A stating 50 million samples", clipFixture("m4a-one-sample-size-claims-50-M-samples.m4a")},
        {"the same behind an ID3 tag", id3 + clipFixture("m4a-one-sample-size-claims-50-M-samples.m4a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Where allocations cannot be watched, only the refusal is checked.
        const bool watching = testing::LargestAllocation::watching();
        EXPECT_FALSE(SoundClip::openPlayable(std::make_shared<const std::string>(c.bytes)));
        if (watching) {
            // 16 MiB, far below the 1.6 GB and the other claims above.
            EXPECT_LT(testing::LargestAllocation::largest(), std::size_t{16} << 20);
        }
    }
    // The same tags in front of an honest WAV leave it playable.
    EXPECT_TRUE(SoundClip::openPlayable(std::make_shared<const std::string>(id3WithFooter + clipFixture("tone.wav"))));
}

TEST(SoundClipTests, OnlyHeadersWhoseStatedSizesFitTheBytesArePlausible) {
    // The overall RIFF size is left at 0, and cases built on this start still count as plausible,
    // so that number is not held against a file.
    const std::string wavStart = "RIFF" + riffNumber(0) + "WAVE";
    // An honest format chunk of 16 bytes. A chunk like this must fit the bytes, so one claiming
    // 4000 is refused, while audio data claiming 1000 with only 10 present is just a clip cut
    // short and passes.
    const std::string fmt = "fmt " + riffNumber(16) + std::string(16, '\1');
    // The tag header without its four size bytes, which the cases add. Each of those carries 7
    // bits: 00 00 10 00 means 16 * 128 = 2048, more than the 100 bytes that follow, and 7F four
    // times means 268,435,455. A byte of 80 uses the eighth bit and is not a valid size at all.
    const std::string id3Start = std::string("ID3\4\0\0", 6);
    // A box's size includes its own 8-byte header: 8 + 4 for "M4A " + 4 zeros = 16. That is why a
    // stated size of 4 is impossible.
    const std::string ftyp = boxNumber(16) + "ftypM4A " + std::string(4, '\0');
    // A valid file that the M4A cases damage one or two numbers at a time. Most table counts stand
    // 4 bytes into the content, after version and flags; in "stsz" that place holds the size
    // shared by all samples and the count follows at 8. So 400 at 4 and 2 at 8 state 800 bytes,
    // which the file holds, while size 1 with a count of 50,000,000 states far more.
    const std::string m4a = clipFixture("tone.m4a");
    // For MP3, a change between joint and plain stereo keeps two channels and passes; a change to
    // mono or to another rate does not. In the reserved-version case the odd header takes 4 bytes
    // and the mono frame 522. Skipping the 522 bytes the header states would land 4 bytes before
    // the mono frame's end, so the change to mono would go unseen.
    const struct {
        const char* what;
        std::string bytes;
        bool plausible;
    } cases[] = {
        {"a WAV", clipFixture("tone.wav"), true},
        {"an MP3 with its tag", clipFixture("tone.mp3"), true},
        {"an MP3 cut short", clipFixture("cut.mp3"), true},
        {"an M4A", clipFixture("tone.m4a"), true},
        {"an Ogg", clipFixture("tone.ogg"), true},
        {"an MP3 frame without a tag", std::string("\xFF\xFB\x90\x00", 4) + std::string(100, '\0'), true},
        {"MP3 frames switching between joint and plain stereo", mp3Frame('\x44') + mp3Frame('\x04') + mp3Frame('\x44'),
         true},
        {"an MP3 going from stereo to mono part way", clipFixture("mp3-stereo-then-mono.mp3"), false},
        {"an MP3 whose rate doubles part way", clipFixture("mp3-rate-doubles-part-way.mp3"), false},
        {"a fuzzed MP3 whose cut last frame is mono", clipFixture("fuzz-mp3-drops-a-channel.mp3"), false},
        {"the same behind an ID3 tag, its mono frame past bytes that are no frame",
         clipFixture("fuzz-mp3-behind-id3-drops-a-channel.mp3"), false},
        {"WAV audio cut short", wavStart + fmt + "data" + riffNumber(1000) + std::string(10, '\0'), true},
        {"WAV audio of unstated length", wavStart + fmt + "data" + riffNumber(0) + std::string(10, '\xFF'), true},
        {"a WAV chunk of odd size and its pad byte", wavStart + "junk" + riffNumber(1) + "xx" + fmt, true},
        {"the INFO list claiming gigabytes", clipFixture("item7-info-tag-claims-1.6-GB.wav"), false},
        {"a format chunk past the end", wavStart + "fmt " + riffNumber(4000) + std::string(16, '\1'), false},
        {"an ID3 chunk in a WAV claiming more than its chunk",
         wavStart + fmt + "id3 " + riffNumber(10) + id3Start + std::string("\x7F\x7F\x7F\x7F", 4), false},
        {"an ID3 tag claiming more than the bytes", id3Start + std::string("\0\0\x10\0", 4) + std::string(100, '\0'),
         false},
        {"a second ID3 tag claiming more than the bytes",
         id3Start + std::string(4, '\0') + id3Start + std::string("\x7F\x7F\x7F\x7F", 4), false},
        {"an ID3 size that is not synchsafe", id3Start + std::string("\0\0\0\x80", 4) + std::string(200, '\0'), false},
        {"an M4A box past the end", ftyp + boxNumber(1 << 30) + "moov", false},
        {"an M4A box smaller than its header", ftyp + boxNumber(4) + "moov" + std::string(8, '\0'), false},
        {"a WAV behind an ID3 tag", id3Start + std::string(4, '\0') + clipFixture("tone.wav"), true},
        {"a lying WAV behind an ID3 tag",
         id3Start + std::string(4, '\0') + clipFixture("item7-info-tag-claims-1.6-GB.wav"), false},
        {"an M4A box past the end behind an ID3 tag",
         id3Start + std::string(4, '\0') + ftyp + boxNumber(1 << 30) + "moov", false},
        {"an M4A chunk table claiming more entries than it holds", withBoxNumber(m4a, "stco", 4, 3), false},
        {"an M4A chunk table read as 64-bit offsets it does not hold", renamed(m4a, "stco", "co64"), false},
        {"an M4A sample size table claiming more", withBoxNumber(m4a, "stsz", 8, 1 << 25), false},
        {"an M4A sample-to-chunk table claiming more", withBoxNumber(m4a, "stsc", 4, 2), false},
        {"an M4A time table claiming more", withBoxNumber(m4a, "stts", 4, 1 << 24), false},
        {"an M4A edit list claiming more", withBoxNumber(m4a, "elst", 4, 2), false},
        {"an M4A sample group claiming more", withBoxNumber(m4a, "sbgp", 8, 1 << 24), false},
        {"an M4A box larger than its container", withBoxNumber(m4a, "stbl", 194, 400), false},
        {"M4A samples of one size that the bytes hold", withBoxNumber(withBoxNumber(m4a, "stsz", 4, 400), "stsz", 8, 2),
         true},
        {"M4A samples of one size claiming more than the bytes",
         withBoxNumber(withBoxNumber(m4a, "stsz", 4, 1), "stsz", 8, 50'000'000), false},
        {"an M4A chunk holding more samples than the bytes", withBoxNumber(m4a, "stsc", 12, 50'000'000), false},
        {"an M4A chunk holding more samples of one size than the bytes",
         withBoxNumber(withBoxNumber(m4a, "stsz", 4, 400), "stsc", 12, 5), false},
        {"MPEG 2.5 frames hiding a mono one behind a header of the reserved version",
         mpeg25Frame('\x44') + std::string("\xFF\xEB\x90\x44", 4) + mpeg25Frame('\xC4') + mpeg25Frame('\x44'), false},
        {"an HTML page behind an ID3 tag", id3Start + std::string(4, '\0') + clipFixture("page.html"), false},
        {"an ID3 tag and nothing after it", id3Start + std::string(4, '\0'), false},
        {"an HTML page", clipFixture("page.html"), false},
        {"nothing", "", false},
    };
    // An expectation rather than an assertion, so one wrong case does not hide the ones after it.
    for (const auto& c : cases) EXPECT_EQ(SoundClip::hasPlausibleHeader(c.bytes), c.plausible) << c.what;
}

TEST(SoundClipTests, PlaysTheAllowedContainersAndRefusesAClipLargerThanTheCap) {
    for (const char* name : {"tone.wav", "tone.mp3", "tone.m4a", "tone.ogg"}) {
        EXPECT_TRUE(SoundClip::openPlayable(std::make_shared<const std::string>(clipFixture(name)))) << name;
    }

    // The same WAV just under and just over the cap: audio to the end of the bytes either way.
    TemporaryFolder folder;
    const int rate = 16000;
    // The length that fills the cap: 44 bytes of header, then 2 bytes per sample. At 16,000
    // samples a second, each second takes 32,000 bytes.
    const double seconds = static_cast<double>(SoundClip::maximumBytes - 44) / 2 / rate;
    testing::writeWav(folder / "long.wav", testing::sineAtLevel(-20, seconds, rate), rate);
    std::string wav = TemporaryFolder::readAll(folder / "long.wav");
    // The append below also relies on this: with a larger file its unsigned subtraction could wrap
    // to a huge count.
    ASSERT_LE(wav.size(), SoundClip::maximumBytes);
    EXPECT_TRUE(SoundClip::openPlayable(std::make_shared<const std::string>(wav)));
    // Ends exactly 2 bytes over the cap, with the start of the file unchanged, so size is what
    // tells the two clips apart.
    wav.append(SoundClip::maximumBytes + 2 - wav.size(), '\0');
    EXPECT_FALSE(SoundClip::openPlayable(std::make_shared<const std::string>(wav)));
}

TEST(SoundClipTests, AClipThatCannotGoBackToItsStartOrPlaysBelow4kHzIsRefused) {
    TemporaryFolder folder;
    // Writes over the same file on each call, but returns its bytes, so each case keeps its own
    // copy.
    const auto wavAt = [&](int rate) {
        testing::writeWav(folder / "tone.wav", testing::sineAtLevel(-20, 2.0, rate), rate);
        return TemporaryFolder::readAll(folder / "tone.wav");
    };
    // 3,999 and 4,000 Hz stand on either side of the limit, which itself is allowed.
    const struct {
        const char* what;
        std::string bytes;
        bool playable;
    } cases[] = {
        // Its format chunk states no block size, which FFmpeg needs to find a position in it but not to decode.
        {"a WAV holding MS ADPCM", clipFixture("wav-holding-ms-adpcm-cannot-seek-back.wav"), false},
        {"a WAV at 3,999 Hz", wavAt(3999), false},
        {"a WAV at 1 Hz", wavAt(1), false},
        {"a WAV at 4,000 Hz", wavAt(4000), true},
    };
    for (const auto& c : cases) {
        // openPlayable returns null for a refused clip, so the comparison turns its result into
        // the expected yes or no.
        EXPECT_EQ(SoundClip::openPlayable(std::make_shared<const std::string>(c.bytes)) != nullptr, c.playable)
            << c.what;
    }
}

}  // namespace
}  // namespace lumenvale
