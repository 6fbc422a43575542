/*
 * Checks how the audio server's sources become the input devices offered to the user, and how the
 * default input is found among them. A fake server supplies sources, server details and failures
 * by step, and its factory goes into each query, so the queries open connections of their own.
 * Devices are identified by a number computed from the source name, which the last fake-based test
 * pins down. The closing test runs the same queries without a factory, against a PulseAudio test
 * server.
 */
#include <gtest/gtest.h>

#include "App/Audio/AudioInputDevices.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace lumenvale {
namespace {

using Device = AudioInputDevices::Device;
using Step = FakeAudioServer::Step;

// The defaults describe a usable mono microphone, so a test spells out only what makes a source
// unusual.
AudioSourceInfo source(std::string name, std::string description, int channels = 1, bool monitor = false) {
    return {std::move(name), std::move(description), {48000, channels}, monitor};
}

class AudioInputDevicesTests : public ::testing::Test {
protected:
    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
};

TEST_F(AudioInputDevicesTests, ListsInputsInServerOrderAndMarksTheDefault) {
    // Three of the five must drop out: the monitor, the source with zero channels and the one with
    // an empty description. The default is placed last to show that it is marked where it stands
    // and not moved to the front.
    server->setSources({source("alsa_input.usb", "USB Mic"), source("sink.monitor", "Monitor of Speakers", 2, true),
                        source("no_channels", "Broken", 0), source("nameless", ""),
                        source("alsa_input.pci", "Built-in Mic", 2)});
    server->setServerInfo({"sink", "alsa_input.pci"});
    const auto devices = AudioInputDevices::inputDevices(server->factory());
    const std::vector<Device> expected = {
        {AudioInputDevices::deviceID("alsa_input.usb"), "USB Mic", false},
        {AudioInputDevices::deviceID("alsa_input.pci"), "Built-in Mic", true},
    };
    EXPECT_EQ(devices, expected);
    EXPECT_EQ(AudioInputDevices::defaultInputDeviceID(server->factory()),
              AudioInputDevices::deviceID("alsa_input.pci"));
    // Each query has closed its connection by the time it returns.
    EXPECT_EQ(server->openConnections(), 0);
}

// Duplicates are judged by description, which is the name the user sees. The first entry stays
// unmarked because it isn't the default source, while the default query still answers with the
// dropped one. A default number may thus be absent from the list.
TEST_F(AudioInputDevicesTests, KeepsTheFirstOfEqualNamesEvenWhenTheSecondIsTheDefault) {
    server->setSources({source("a", "Headset"), source("b", "Headset")});
    server->setServerInfo({"", "b"});
    const auto devices = AudioInputDevices::inputDevices(server->factory());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, AudioInputDevices::deviceID("a"));
    EXPECT_FALSE(devices[0].isDefaultInput);
    EXPECT_EQ(AudioInputDevices::defaultInputDeviceID(server->factory()), AudioInputDevices::deviceID("b"));
}

TEST_F(AudioInputDevicesTests, AMonitorOrUnknownDefaultIsNoDefaultInput) {
    server->setSources({source("sink.monitor", "Monitor", 2, true), source("mic", "Mic")});
    // The three names stand for a source that exists but is a monitor, no default at all, and a
    // source the server doesn't list.
    for (const char* defaultName : {"sink.monitor", "", "gone"}) {
        server->setServerInfo({"sink", defaultName});
        EXPECT_EQ(AudioInputDevices::defaultInputDeviceID(server->factory()), std::nullopt) << defaultName;
        // The monitor is filtered out, so index 0 is the plain microphone; at() would throw if the
        // list were empty.
        EXPECT_FALSE(AudioInputDevices::inputDevices(server->factory()).at(0).isDefaultInput);
    }
}

TEST_F(AudioInputDevicesTests, AnUnreachableServerOrUnreadableListGivesNothing) {
    server->setSources({source("mic", "Mic")});
    server->setServerInfo({"", "mic"});
    // A non-zero code makes the step fail until it is set back to zero.
    server->failStep(Step::connect, 6);
    EXPECT_TRUE(AudioInputDevices::inputDevices(server->factory()).empty());
    EXPECT_EQ(AudioInputDevices::defaultInputDeviceID(server->factory()), std::nullopt);
    // Connecting has to work again, or the failure of the source list would not be reached.
    server->failStep(Step::connect, 0);
    server->failStep(Step::sources, 3);
    EXPECT_TRUE(AudioInputDevices::inputDevices(server->factory()).empty());
    // The second failure came after a connection had been made, so this also covers closing on the
    // error path.
    EXPECT_EQ(server->openConnections(), 0);
    // Without a default the list is still offered.
    server->failStep(Step::sources, 0);
    // The server details supply only the default's name, so losing them costs the mark but not the
    // devices.
    server->failStep(Step::serverInfo, 3);
    EXPECT_EQ(AudioInputDevices::inputDevices(server->factory()).size(), 1u);
}

TEST_F(AudioInputDevicesTests, DeviceNumbersAreStableNonZeroAndResolveToInputsOnly) {
    EXPECT_EQ(AudioInputDevices::deviceID("alsa_input.usb"), AudioInputDevices::deviceID("alsa_input.usb"));
    EXPECT_NE(AudioInputDevices::deviceID("alsa_input.usb"), AudioInputDevices::deviceID("alsa_input.pci"));
    // With no bytes to mix in, the hash keeps its starting value, so even an empty name gives a
    // number other than zero.
    EXPECT_EQ(AudioInputDevices::deviceID(""), 2166136261u);  // FNV-1a offset basis
    EXPECT_NE(AudioInputDevices::deviceID("a"), 0u);
    const std::vector<AudioSourceInfo> sources = {source("sink.monitor", "Monitor", 2, true), source("mic", "Mic")};
    EXPECT_EQ(AudioInputDevices::inputSource(sources, AudioInputDevices::deviceID("mic"))->name, "mic");
    // The monitor is in the list and its number matches, yet it doesn't resolve: a stored number
    // can't lead to recording a monitor.
    EXPECT_EQ(AudioInputDevices::inputSource(sources, AudioInputDevices::deviceID("sink.monitor")), std::nullopt);
}

TEST(AudioInputDevicesPulseAudioTests, ListsTheVirtualMicrophoneAsDefaultAndNoMonitor) {
    // Has to be running before the queries below, which are given no factory and so look for a
    // server themselves.
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    const auto devices = AudioInputDevices::inputDevices();
    // Exactly one device also proves that no monitor got through.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, testing::PulseAudioTestServer::microphoneDescription);
    EXPECT_EQ(devices[0].id, AudioInputDevices::deviceID(testing::PulseAudioTestServer::microphoneName));
    EXPECT_TRUE(devices[0].isDefaultInput);
    EXPECT_EQ(AudioInputDevices::defaultInputDeviceID(), devices[0].id);
}

}  // namespace
}  // namespace lumenvale
