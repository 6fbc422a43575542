/*
 * Pins the 44 bytes a header is written as and checks that parse turns them back into an equal
 * header, then spoils one thing at a time to see parse refuse it.
 */
#include "App/Recordings/WavHeader.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(WavHeaderTests, WritesTheCanonicalLayoutAndReadsItBack) {
    const WavHeader header{0, 16000, 1, 16};
    const auto bytes = header.bytes();
    // Numbers are little-endian: 0x80, 0x3E is 0x3E80 = 16000, and 0x00, 0x7D is 32000 bytes a
    // second. 36 is the 44 bytes less the first 8, with no audio.
    const std::uint8_t expected[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x3E, 0, 0, 0x00, 0x7D, 0, 0,
                                       2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), std::begin(expected)));
    EXPECT_EQ(WavHeader::parse(bytes), header);

    const WavHeader stereo{1000, 48000, 2, 16};
    // 48000 frames of 2 channels of 2 bytes.
    EXPECT_EQ(stereo.byteRate(), 192000u);
    EXPECT_EQ(stereo.blockAlign(), 4u);
    EXPECT_EQ(WavHeader::parse(stereo.bytes()), stereo);
}

TEST(WavHeaderTests, RefusesWhatIsNotSuchAHeader) {
    auto bytes = WavHeader{10, 16000, 1, 16}.bytes();
    EXPECT_FALSE(WavHeader::parse(std::span(bytes).first(43)));
    // A fresh copy for each case leaves one field wrong at a time.
    auto broken = bytes;
    broken[36] = 'x';
    EXPECT_FALSE(WavHeader::parse(broken));
    broken = bytes;
    broken[20] = 3;  // float format code
    EXPECT_FALSE(WavHeader::parse(broken));
    broken = bytes;
    broken[24] = broken[25] = 0;  // rate 0
    EXPECT_FALSE(WavHeader::parse(broken));
}

}  // namespace
}  // namespace lumenvale
