/*
 * Checks which settings addresses become a pavucontrol command line, then that open() really
 * starts that program. The first test looks at the pure mapping from address to arguments. The
 * fixture points PATH at an empty temporary folder, where install() can put a script that writes
 * its arguments to a file for the test to read back.
 */
#include "Platform/System/PavucontrolSettingsOpener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

const std::string prefix = "x-apple.systempreferences:com.apple.preference.security?";

TEST(PavucontrolSettingsOpener, OpensOnlyTheRecordingPages) {
    using Arguments = std::optional<std::vector<std::string>>;
    EXPECT_EQ(PavucontrolSettingsOpener::argumentsFor(prefix + "Privacy_Microphone"),
              Arguments({"pavucontrol", "--tab=4"}));
    EXPECT_EQ(PavucontrolSettingsOpener::argumentsFor(prefix + "Privacy_ScreenCapture"),
              Arguments({"pavucontrol", "--tab=2"}));
    EXPECT_EQ(PavucontrolSettingsOpener::argumentsFor(prefix + "Privacy_SpeechRecognition"),
              Arguments({"pavucontrol", "--tab=4"}));
    // The address has to match a known page as a whole: a known page with text after it, the bare
    // prefix and a page name without the prefix all give no command.
    for (const std::string& address : {prefix + "Privacy_Microphone;rm -rf ~",
                                      prefix, std::string("Privacy_Microphone"), std::string("https://example.com/"),
                                      std::string("file:///etc/passwd"), std::string()}) {
        EXPECT_EQ(PavucontrolSettingsOpener::argumentsFor(address), std::nullopt) << address;
    }
}

class PavucontrolSettingsOpenerLaunch : public ::testing::Test {
protected:
    // A stand-in volume control that records its arguments, found through PATH.
    void install() {
        const auto script = folder.path() / "pavucontrol";
        // PATH holds only this folder, so the script names its other tools in full.
        const std::string out = (folder.path() / "arguments").string();
        // The script writes to a temporary name and then renames it, so the polling reader finds
        // either no file or the complete one. Started with --tab=4, it leaves "--tab=4\n".
        TemporaryFolder::writeAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".tmp' && /bin/mv '" + out +
                                              ".tmp' '" + out + "'\n");
        chmod(script.c_str(), 0755);
    }

    // Polls because the test has no handle on the started program to wait for. After ten seconds
    // without a file it returns nullopt, which fails the comparison instead of hanging.
    std::optional<std::string> recordedArguments() const {
        const auto file = folder.path() / "arguments";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!std::filesystem::exists(file)) return std::nullopt;
        return TemporaryFolder::readAll(file);
    }

    TemporaryFolder folder;
    // Has to stay below folder: members are built in declaration order, and this one reads
    // folder.path().
    ScopedEnvironment path{"PATH", folder.path().c_str()};
    PavucontrolSettingsOpener opener;
};

TEST_F(PavucontrolSettingsOpenerLaunch, StartsTheInstalledVolumeControlAtTheInputDevices) {
    install();
    ASSERT_TRUE(opener.open(prefix + "Privacy_Microphone"));
    EXPECT_EQ(recordedArguments(), "--tab=4\n");
}

TEST_F(PavucontrolSettingsOpenerLaunch, DoesNothingWithoutTheVolumeControlOrForOtherPages) {
    // A valid page, but install() has not run yet, so PATH leads to no pavucontrol.
    EXPECT_FALSE(opener.open(prefix + "Privacy_ScreenCapture"));
    install();
    EXPECT_FALSE(opener.open(prefix + "Privacy_Camera"));
    EXPECT_FALSE(opener.open("https://example.com/"));
    // Leaves a wrongly started script time to write its file before the check that none exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "arguments"));
}

}  // namespace
}  // namespace lumenvale
