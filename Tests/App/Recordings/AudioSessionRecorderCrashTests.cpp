#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

extern char** environ;

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// A recording whose process is killed mid-session: the next start heals its entry from the audio on disk and the
// file plays to the end.
TEST(AudioSessionRecorderCrashTests, AKilledRecordingIsHealedWithItsTrueDurationAndPlays) {
    HistoryTestEnvironment env;
    const std::string helper = std::string(LUMENVALE_TEST_HELPERS_DIR) + "/RecordingCrashHelper";
    const std::string base = env.base().string();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const char* argv[] = {helper.c_str(), base.c_str(), "48000", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, helper.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);

    FILE* output = fdopen(pipeFds[0], "r");
    std::string path;
    double appended = 0;
    char line[4096];
    while (appended < 3.0 && std::fgets(line, sizeof line, output)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.starts_with("started ")) path = text.substr(8);
        if (text.starts_with("appended ")) appended = std::stod(text.substr(9));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(output);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the helper ended on its own";
    ASSERT_FALSE(path.empty());
    ASSERT_GE(appended, 3.0);

    // As the crash left it: a valid WAV up to its last header patch, the entry without an end.
    const auto crashed = WavHeader::read(path);
    ASSERT_TRUE(crashed);
    EXPECT_EQ(crashed->sampleRate, 48000u);
    EXPECT_LE(crashed->dataSize + 44u, fs::file_size(path));
    ASSERT_EQ(env.entries().size(), 1u);
    EXPECT_FALSE(env.entries()[0].endedAt);

    // The next start's repairs.
    env.run(env.catalog.healStaleRecordings());
    env.run(env.catalog.reconcileIndex());
    env.run(env.catalog.cleanupOrphanTranscripts());

    const auto entries = env.entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto& healed = entries[0];
    ASSERT_TRUE(healed.endedAt);
    // What was handed over before the kill is on disk, give or take the writer queue's lag and the moments between
    // the last progress line and the kill on a busy machine; far inside one header-patch interval (20.8 s here).
    EXPECT_GE(healed.duration, appended - 1.0);
    EXPECT_LE(healed.duration, appended + 2.0);
    EXPECT_EQ(healed.byteCount, static_cast<std::int64_t>(fs::file_size(path)));
    EXPECT_EQ(*healed.endedAt, std::floor(healed.startedAt + healed.duration));
    // The audio the capture lost stays told after the crash.
    EXPECT_EQ(healed.lostAudioSeconds, 1.5);

    // The header now covers all of the audio, which is the tone that was recorded.
    const auto header = WavHeader::read(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->dataSize, (fs::file_size(path) - 44) / 2 * 2);
    EXPECT_NEAR(header->dataSize / 2.0 / 48000, healed.duration, 1e-9);
    const auto bytes = HistoryTestEnvironment::read(path);
    double peak = 0;
    for (std::size_t i = 44; i + 1 < 44 + 48000 * 2 && i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(sample / 32767.0));
    }
    EXPECT_NEAR(peak, 0.3 * 2 / std::sqrt(2.0), 0.01);  // two equal channels mixed with gain 1/sqrt(2)
}

}  // namespace
}  // namespace lumenvale
