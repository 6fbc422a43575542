/*
 * Runs the alert sound against a fake audio output, with worker, main executor and time all driven
 * by hand. play() queues work on the worker; once both executors are drained, a file that decodes
 * has opened the output, and one that does not has called the beep callback instead. The second
 * test checks how the bell file is looked up through XDG_DATA_DIRS.
 */
#include "App/Words/ThemeAlertSound.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

class ThemeAlertSoundTest : public ::testing::Test {
protected:
    std::unique_ptr<ThemeAlertSound> make(const std::filesystem::path& file) {
        return std::make_unique<ThemeAlertSound>(ThemeAlertSound::Environment{
            main, worker, FakeAudioOutput::factory(timers, output), file, [this] { ++beeps; }});
    }
    // Each queue can feed the other, so the loop ends only after a pass in which neither executor
    // ran a task.
    void settle() {
        while (worker.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }

    TemporaryFolder folder;
    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    // Takes the clock by reference in its initialiser, so clock has to be declared above it.
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    int beeps = 0;
};

TEST_F(ThemeAlertSoundTest, PlaysTheThemeFileThroughTheOutputAndBeepsOnlyWithoutOne) {
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=880:d=0.2:r=48000", "-c:a",
                                     "libvorbis", (folder / "bell.oga").string()}));
    auto sound = make(folder / "bell.oga");
    sound->play();
    EXPECT_EQ(output->openCount, 0) << "the file is read and decoded on the worker";
    settle();
    EXPECT_EQ(output->openCount, 1);
    EXPECT_TRUE(output->running);
    // Forty steps of 0.01 s cover 0.4 s, twice the clip's length, with main drained after each
    // step.
    for (int i = 0; i < 40; ++i) {
        timers.advance(0.01);
        main.runUntilIdle();
    }
    // 0.2 s at 48000 Hz is 9600 samples; more is accepted.
    EXPECT_GE(output->played.size(), 0.2 * 48000);
    EXPECT_EQ(beeps, 0);

    TemporaryFolder::writeAll(folder / "page.oga", "<html>not a sound</html>");
    for (const std::string name : {"missing.oga", "page.oga"}) {
        auto fallback = make(folder / name);
        fallback->play();
        settle();
    }
    // One beep for the absent file and one for the file that exists but holds HTML. The output
    // record is shared by the three sounds, so an open count still at 1 shows that neither
    // fallback opened it.
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(output->openCount, 1);
}

TEST_F(ThemeAlertSoundTest, FindsTheBellInTheFirstDataFolderThatHasIt) {
    const auto bell = std::filesystem::path("sounds/freedesktop/stereo/bell.oga");
    std::filesystem::create_directories((folder / "b" / bell).parent_path());
    TemporaryFolder::writeAll(folder / "b" / bell, "x");
    // Folder "a" exists in the list but holds no bell, so the search has to go on to "b".
    const std::string folders = (folder / "a").string() + ":relative:" + (folder / "b").string();
    {
        ScopedEnvironment environment("XDG_DATA_DIRS", folders.c_str());
        EXPECT_EQ(ThemeAlertSound::themeBellFile(), folder / "b" / bell);
    }
    {
        // With no bell in the only folder listed, the result is still a path, the one inside that
        // folder, and not an empty one. Callers cannot take a returned path as proof that the file
        // exists.
        ScopedEnvironment environment("XDG_DATA_DIRS", (folder / "a").c_str());
        EXPECT_EQ(ThemeAlertSound::themeBellFile(), folder / "a" / bell);
    }
}

}  // namespace
}  // namespace lumenvale
