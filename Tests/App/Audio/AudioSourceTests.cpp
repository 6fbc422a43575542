/*
 * Checks AudioSource as a value: equality, hashing and log names follow the kind and the optional
 * device number, and an absent number stays distinct from device 0.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "App/Audio/AudioSource.hpp"

namespace lumenvale {
namespace {

TEST(AudioSourceTests, EqualityAndHashingFollowKindAndDevice) {
    const auto defaultMic = AudioSource::microphone();
    EXPECT_EQ(defaultMic, AudioSource::microphone(std::nullopt));
    EXPECT_NE(defaultMic, AudioSource::microphone(0));
    EXPECT_NE(defaultMic, AudioSource::microphone(73));
    EXPECT_NE(defaultMic, AudioSource::systemAudio());
    EXPECT_EQ(AudioSource::microphone(73), AudioSource::microphone(73));

    std::unordered_set<AudioSource> set{AudioSource::systemAudio(),  AudioSource::microphone(),
                                        AudioSource::microphone(0),  AudioSource::microphone(73),
                                        AudioSource::microphone(73), AudioSource::systemAudio()};
    // Two of the six entries are repeats, microphone 73 and system audio, so 6 - 2 = 4 remain.
    // That needs equal sources to hash alike.
    EXPECT_EQ(set.size(), 4u);
}

TEST(AudioSourceTests, LogNames) {
    EXPECT_EQ(AudioSource::systemAudio().logName(), "systemAudio");
    EXPECT_EQ(AudioSource::microphone().logName(), "microphone:default");
    EXPECT_EQ(AudioSource::microphone(73).logName(), "microphone:73");
    // The largest 32-bit unsigned number has to print as such, not as -1.
    EXPECT_EQ(AudioSource::microphone(4294967295u).logName(), "microphone:4294967295");
}

}  // namespace
}  // namespace lumenvale
