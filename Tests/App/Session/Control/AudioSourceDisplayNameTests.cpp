/*
 * Runs a table of audio sources and device lists through the display name lookup and compares each
 * result with the expected label.
 */
#include "App/Session/Control/AudioSourceDisplayName.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using Device = AudioInputDevices::Device;

TEST(AudioSourceDisplayName, NamesEachKindOfSource) {
    const std::vector<Device> devices = {
        {11, "USB Headset", false},
        {22, "Built-in Microphone", true},
        {22, "Second device with the same number", false},
    };
    struct Case {
        AudioSource source;
        std::vector<Device> devices;
        std::string expected;
    };
    // Number 22 is listed twice and the first entry wins. A number without a matching device, 0
    // included, gets the generic microphone label; only a microphone source without a number gets
    // the system default label.
    const std::vector<Case> cases = {
        {AudioSource::systemAudio(), devices, "系统声音"},
        {AudioSource::microphone(), devices, "系统默认麦克风"},
        {AudioSource::microphone(11), devices, "USB Headset"},
        {AudioSource::microphone(22), devices, "Built-in Microphone"},
        {AudioSource::microphone(33), devices, "麦克风"},
        {AudioSource::microphone(11), {}, "麦克风"},
        {AudioSource::microphone(0), {}, "麦克风"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioSourceDisplayName::name(c.source, c.devices), c.expected);
    }
}

}  // namespace
}  // namespace lumenvale
