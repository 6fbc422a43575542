#include "App/Refinement/FileTranscriptionProgress.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

// The share heard only grows, also when a piece given to a live session is heard again; the time left follows the
// pace once enough is heard to judge it; a transcription that ended shows nothing.
// A long import on a busy machine: the recognisers take 90 s to start, then hear 0.5 s of audio a second. The
// first figure comes within a minute of the first audio heard and is near the truth; a transcription resumed at
// 80 % judges its pace by what it hears now, not by what it had heard before.
TEST(FileTranscriptionProgress, TheFirstEstimateComesSoonAndIsNotWild) {
    struct Case {
        const char* name;
        double resumedAt;
    };
    for (const Case& c : {Case{"fresh", 0}, Case{"resumed at 80 %", 0.8}}) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        FileTranscriptionProgress progress(clock);
        const Uuid recording = Uuid::random();
        const double total = 57 * 60;
        progress.begin(recording);
        clock.advance(90);
        double heard = c.resumedAt * total;
        std::optional<double> firstSeen;
        double firstLeft = 0;
        for (int second = 1; second <= 600 && !firstSeen; ++second) {
            clock.advance(1);
            heard += 0.5;
            progress.update(recording, heard, total);
            if (const auto left = progress.shown(recording)->secondsLeft) {
                firstSeen = second;
                firstLeft = *left;
            }
        }
        ASSERT_TRUE(firstSeen);
        EXPECT_LE(*firstSeen, 60);
        const double truth = (total - heard) / 0.5;
        EXPECT_NEAR(firstLeft, truth, truth * 0.15);
    }
}

TEST(FileTranscriptionProgress, ShowsHowFarItGotAndHowLongIsLeftNeverGoingBack) {
    VirtualClock clock;
    FileTranscriptionProgress progress(clock);
    const Uuid recording = Uuid::random();
    EXPECT_EQ(progress.shown(recording), std::nullopt);
    progress.update(recording, 10, 100);  // not begun: nothing kept
    EXPECT_FALSE(progress.any());

    progress.begin(recording);
    EXPECT_TRUE(progress.any());
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recording)), "已转录 0% · 正在估算剩余时间…");
    clock.advance(1);
    progress.update(recording, 1, 3600);
    EXPECT_EQ(progress.shown(recording)->secondsLeft, std::nullopt);  // too little heard to judge

    clock.advance(59);
    progress.update(recording, 901, 3600);
    auto shown = *progress.shown(recording);
    EXPECT_EQ(shown.percent, 25);
    ASSERT_TRUE(shown.secondsLeft);
    // 900 s heard in the 59 s since the first report: 2699 s left at that pace.
    EXPECT_NEAR(*shown.secondsLeft, 2699.0 * 59 / 900, 1e-6);
    EXPECT_EQ(FileTranscriptionProgress::line(shown), "已转录 25% · 剩余约 3 分钟");

    progress.update(recording, 500, 3600);  // a piece heard again
    EXPECT_EQ(progress.shown(recording)->percent, 25);
    clock.advance(150);
    progress.update(recording, 3500, 3600);
    shown = *progress.shown(recording);
    EXPECT_EQ(shown.percent, 97);
    EXPECT_EQ(FileTranscriptionProgress::timeLeftText(shown), "剩余不到 1 分钟");

    progress.end(recording);
    EXPECT_EQ(progress.shown(recording), std::nullopt);
    EXPECT_FALSE(progress.any());

    // A cancelled one says what became of it, and counts as in flight no more.
    progress.begin(recording);
    progress.markCancelled(recording);
    ASSERT_TRUE(progress.shown(recording));
    EXPECT_TRUE(progress.shown(recording)->cancelled);
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recording)), "已取消转录，没有保存文字");
    // One whose recording has a transcript all the same (a session's live one) keeps it.
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recording), true), "已取消转录，保留已有文字");
    EXPECT_FALSE(progress.any());
    // Scheduled again it waits for its turn, and says so, until it begins.
    progress.wait(recording);
    EXPECT_FALSE(progress.shown(recording)->cancelled);
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(recording)), "等待转录…");
    progress.begin(recording);
    EXPECT_FALSE(progress.shown(recording)->cancelled);
    EXPECT_FALSE(progress.shown(recording)->waiting);
}

}  // namespace
}  // namespace lumenvale
