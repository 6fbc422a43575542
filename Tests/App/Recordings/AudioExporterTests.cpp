/*
 * Tests the export of a recording to M4A at two levels. Most of them call transcodeToM4ANow
 * directly on small generated files, then examine the output with ffprobe and list the folder to
 * show that nothing else was left in it. The exportAudio tests add the file panel and the
 * callbacks, using a manual executor in the role of the main one, which the test itself has to run
 * before a completion can arrive. The last test covers the suggested file name, which depends on
 * the process's time zone. ffmpeg and ffprobe must be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "App/Recordings/AudioExporter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

using ExportErrorKind = AudioExportError::Kind;

// The names are sorted because directory_iterator gives no fixed order, and the tests compare the
// whole list.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the executor until `done` holds, waiting for the transcode's own thread meanwhile.
template <class Done>
bool runUntil(ManualExecutor& executor, Done done) {
    // An export that never completes makes the test fail after 20 seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Sleeps only when the executor had nothing to run, which leaves time to the transcode
        // thread without spinning.
        if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks once more, so a condition met just as the time ran out still counts.
    return done();
}

TEST(AudioExporterTests, TranscodesA48kStereoWavIntoA16kMonoAacM4A) {
    TemporaryFolder folder;
    const auto source = folder.path() / "session.wav";
    // The input differs from the expected output in both rate and channel count, so the checks
    // below prove that resampling and downmixing took place.
    testing::writeWav(source, testing::sineAtLevel(-18, 4.0, 48000, 2), 48000, 2);
    const auto destination = folder.path() / "session.m4a";

    ASSERT_EQ(AudioExporter::transcodeToM4ANow(source, destination), std::nullopt);

    const auto probe = testing::probeAudio(destination);
    ASSERT_FALSE(probe.empty()) << "ffprobe could not read the file";
    EXPECT_EQ(probe.at("codec_name"), "aac");
    EXPECT_EQ(probe.at("sample_rate"), "16000");
    EXPECT_EQ(probe.at("channels"), "1");
    // ffprobe reports a comma-separated list of names for this container family, so the test
    // searches for m4a instead of comparing the whole text.
    EXPECT_NE(probe.at("format_name").find("m4a"), std::string::npos);
    // A brand is always four characters, hence the trailing space.
    EXPECT_EQ(probe.at("major_brand"), "M4A ");
    // The encoder only aims at its bit rate, and a short file strays further from it: 26000 to
    // 38000 passes.
    EXPECT_NEAR(std::stod(probe.at("bit_rate")), 32000, 6000);
    EXPECT_NEAR(std::stod(probe.at("duration")), 4.0, 0.1);
    // Only the source and the result: no temporary file stays behind.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"session.m4a", "session.wav"}));
}

TEST(AudioExporterTests, ReplacesAnExistingDestinationButKeepsItWhenTheTranscodeFails) {
    TemporaryFolder folder;
    const auto source = folder.path() / "a.wav";
    testing::writeWav(source, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    const auto destination = folder.path() / "out.m4a";
    TemporaryFolder::writeAll(destination, "old export");

    ASSERT_EQ(AudioExporter::transcodeToM4ANow(source, destination), std::nullopt);
    EXPECT_EQ(testing::probeAudio(destination).at("codec_name"), "aac");

    // The first transcode replaced this file, so the old content is put back to see whether a
    // failure preserves it.
    TemporaryFolder::writeAll(destination, "old export");
    const auto garbage = folder.path() / "garbage.wav";
    // A .wav name over 4000 equal bytes with no header: the failure comes when the file is opened
    // for reading, before any audio is decoded.
    TemporaryFolder::writeAll(garbage, std::string(4000, '\x13'));
    const auto failure = AudioExporter::transcodeToM4ANow(garbage, destination);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ExportErrorKind::cannotCreateReader);
    EXPECT_EQ(TemporaryFolder::readAll(destination), "old export");
    // The failed run must not leave a partial output beside the old export either.
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a.wav", "garbage.wav", "out.m4a"}));
}

TEST(AudioExporterTests, TellsItsProgressAndACancelLeavesTheDestinationAsItWas) {
    TemporaryFolder folder;
    const auto source = folder.path() / "long.wav";
    testing::writeWav(source, testing::sineAtLevel(-20, 30.0, 16000), 16000);
    const auto destination = folder.path() / "out.m4a";

    std::vector<double> told;
    AudioExporter::Progress progress{.advanced = [&](double fraction) { told.push_back(fraction); }};
    ASSERT_EQ(AudioExporter::transcodeToM4ANow(source, destination, progress), std::nullopt);
    ASSERT_FALSE(told.empty());
    // Progress may repeat a value or rise, but must not go back.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.back(), 0.99);
    // Each whole percent once: a handful of calls, not one per chunk of a long recording.
    EXPECT_LE(told.size(), 101u);

    // Cancelled a third of the way: no file, nothing temporary, an earlier export untouched.
    TemporaryFolder::writeAll(destination, "old export");
    // The flag is shared: the callback sets it and the transcode reads it through Progress.
    // Setting it from the callback ties the cancel to a point in the work, not to a timer, so the
    // test doesn't depend on the machine's speed.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    AudioExporter::Progress cancelling{.advanced = [&](double fraction) {
                                           if (fraction >= 0.33) cancelled->store(true);
                                       },
                                       .cancelled = cancelled};
    const auto failure = AudioExporter::transcodeToM4ANow(source, destination, cancelling);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ExportErrorKind::cancelled);
    EXPECT_EQ(TemporaryFolder::readAll(destination), "old export");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"long.wav", "out.m4a"}));
}

TEST(AudioExporterTests, RefusesToWriteOverItsOwnSource) {
    TemporaryFolder folder;
    const auto source = folder.path() / "rec.m4a";
    // The source has to be a real M4A, made here from a WAV. Otherwise the refusal below could
    // come from an unreadable input instead of the matching paths.
    testing::writeWav(folder.path() / "rec.wav", testing::sineAtLevel(-20, 1.0, 16000), 16000);
    ASSERT_EQ(AudioExporter::transcodeToM4ANow(folder.path() / "rec.wav", source), std::nullopt);
    const auto before = TemporaryFolder::readAll(source);

    // The extra "." makes the two paths differ as text while they name the same file, so comparing
    // strings alone would miss the match.
    const auto failure = AudioExporter::transcodeToM4ANow(source, folder.path() / "." / "rec.m4a");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ExportErrorKind::exportFailed);
    EXPECT_EQ(failure->localizedDescription(), "导出失败：目标文件就是录音本身。");
    EXPECT_EQ(TemporaryFolder::readAll(source), before);
}

TEST(AudioExporterTests, ReportsASourceWithoutAudio) {
    TemporaryFolder folder;
    const auto video = folder.path() / "picture.mp4";
    // A video-only file opens and parses well, which separates noAudioTrack from the
    // cannotCreateReader that garbage gives.
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=size=16x16:duration=0.2",
                                     "-c:v", "mpeg4", video.string()}));
    const auto failure = AudioExporter::transcodeToM4ANow(video, folder.path() / "out.m4a");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ExportErrorKind::noAudioTrack);
    EXPECT_EQ(failure->localizedDescription(), "录音文件没有可用音轨。");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.m4a"));
}

TEST(AudioExporterTests, ExportAsksForADestinationAndCompletesOnTheMainExecutor) {
    TemporaryFolder folder;
    const auto source = folder.path() / "rec.wav";
    testing::writeWav(source, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    ManualExecutor main;
    testing::FakeFilePanel panel;
    int started = 0;
    std::optional<AudioExporter::ExportResult> result;
    auto start = [&] {
        ++started;
        return AudioExporter::Progress{};
    };
    auto complete = [&](const AudioExporter::ExportResult& r) {
        // Completion has to arrive while the main executor is running it, not directly on the
        // transcode's thread.
        EXPECT_TRUE(main.isCurrent());
        result = r;
    };

    // Cancelled: neither callback.
    AudioExporter::exportAudio(panel, main, source.string(), 0, std::string("  Team call  "), start, complete);
    main.runUntilIdle();
    // The panel is asked even though no choice is set in the fake, and that lack of a choice plays
    // the user's cancel.
    ASSERT_EQ(panel.saveRequests.size(), 1u);
    EXPECT_EQ(panel.saveRequests[0].title, "导出录音");
    EXPECT_EQ(panel.saveRequests[0].proposedName, "Team call.m4a");
    EXPECT_EQ(panel.saveRequests[0].allowedType, FilePanel::ContentType::mpeg4Audio);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(result);

    // From here on the fake answers with this path, as if the user had picked it.
    panel.choice = folder.path() / "chosen.m4a";
    AudioExporter::exportAudio(panel, main, source.string(), 0, std::nullopt, start, complete);
    // Checked before the executor runs again: start is called within exportAudio itself, once the
    // panel has answered.
    EXPECT_EQ(started, 1);
    // The transcode works on its own thread and posts its result, so the executor has to be run
    // repeatedly until that arrives.
    ASSERT_TRUE(runUntil(main, [&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(*result));
    EXPECT_EQ(std::get<std::filesystem::path>(*result), folder.path() / "chosen.m4a");
    EXPECT_EQ(testing::probeAudio(folder.path() / "chosen.m4a").at("codec_name"), "aac");
}

TEST(AudioExporterTests, ExportOfAMissingSourceFailsAtOnceWithoutAPanel) {
    TemporaryFolder folder;
    ManualExecutor main;
    testing::FakeFilePanel panel;
    panel.choice = folder.path() / "x.m4a";
    std::optional<AudioExporter::ExportResult> result;
    AudioExporter::exportAudio(
        panel, main, (folder.path() / "gone.wav").string(), 0, std::nullopt, [] { return AudioExporter::Progress{}; },
        [&](const AudioExporter::ExportResult& r) { result = r; });
    // The executor was never run, so a missing source has to complete within the call itself.
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<AudioExportError>(*result));
    EXPECT_EQ(std::get<AudioExportError>(*result).localizedDescription(), "找不到录音文件。");
    EXPECT_TRUE(panel.saveRequests.empty());
}

TEST(AudioExporterTests, SuggestsANameFromTheNoteOrTheStartTime) {
    // Locals are destroyed in reverse order: zone puts the old TZ back first, then this calls
    // tzset() so the C library reads it again. Declared after zone, it would run too early and
    // leave Shanghai time in force for later tests.
    struct ZoneReset {
        ~ZoneReset() { tzset(); }
    } reset;
    ScopedEnvironment zone("TZ", "Asia/Shanghai");
    tzset();
    // 2025-03-04 09:05:07 in Shanghai (UTC+8).
    const double startedAt = 1741050307;
    struct Case {
        std::optional<std::string> note;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  Team  call:\n notes?  ", "Team call notes.m4a"},
        {std::nullopt, "2025年3月4日09时05分07秒.m4a"},
        {"", "2025年3月4日09时05分07秒.m4a"},
        {" \t\n ", "2025年3月4日09时05分07秒.m4a"},
        {"a/b\\c?d%e*f|g\"h<i>j:k", "abcdefghijk.m4a"},
        {"会议\u3000记录", "会议 记录.m4a"},
        {"周会 <b>bold</b> & 'quotes' 🎙", "周会 bboldb & 'quotes' 🎙.m4a"},
        // Nothing left once the unsafe characters are gone: the start time, never a hidden ".m4a".
        {"?? : **", "2025年3月4日09时05分07秒.m4a"},
    };
    for (const auto& c : cases) EXPECT_EQ(AudioExporter::suggestedFilename(startedAt, c.note, "m4a"), c.expected);
    {
        // The same instant in another zone: 09:05:07 in Shanghai is 01:05:07 in UTC, so the name
        // follows the local zone at the time of the call.
        ScopedEnvironment utc("TZ", "UTC");
        tzset();
        EXPECT_EQ(AudioExporter::suggestedFilename(startedAt, std::nullopt, "m4a"), "2025年3月4日01时05分07秒.m4a");
    }
}

}  // namespace
}  // namespace lumenvale
