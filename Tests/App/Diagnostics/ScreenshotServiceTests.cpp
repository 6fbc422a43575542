/*
 * Drives the screenshot service by hand through its whole path: a timer tick, the capture on the
 * main executor, the write on the writer executor and the file under Shots. Settings, session
 * state, free space and window visibility are plain members that a test changes between steps.
 * Nothing moves until runFor or an explicit advance runs the timers and both executors in that
 * order. Results are read back as capture counts, file names and diagnostics log entries.
 */
#include "App/Diagnostics/ScreenshotService.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Diagnostics/ScreenshotTestSupport.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// 2026-12-10 14:20:00 and 14:23:05.087 UTC.
constexpr double sessionStartedAt = 1796912400.0;
constexpr double capturedAt = 1796912585.087;

// Stands in for the window capture and returns numbered bytes instead of an image, so a test can
// tell from a file's content which capture produced it.
class ScreenshotFakeCapture final : public ScreenshotCapture {
public:
    class Bytes final : public Image {
    public:
        explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
        std::optional<std::string> encodePng() const override { return bytes_; }

    private:
        std::string bytes_;
    };

    std::shared_ptr<const Image> captureSubtitleWindow() override {
        // Counted before the visibility check, so an attempt on a hidden window is counted
        // although it gives no image.
        ++calls;
        if (!windowShown) return nullptr;
        return std::make_shared<Bytes>("png-" + std::to_string(calls));
    }
    bool windowShown = true;
    int calls = 0;
};

class ScreenshotServiceTests : public AppSettingsFixture {
protected:
    ScreenshotServiceTests() { tzset(); }
    // The service is released while the executors, the timers and the members its callbacks read
    // still exist.
    ~ScreenshotServiceTests() override { service.reset(); }

    // Settings the test changes by hand; the real store's options are read-only.
    ScreenshotService::ObserveSettings handSettings() {
        // Keeps the observer so a test can push later changes through it, and calls it at once
        // with the current values, which is how the service learns its first settings. No
        // subscriptions are returned because nothing needs cancelling.
        return [this](ScreenshotService::SettingsObserver observer) {
            settingsObserver = std::move(observer);
            settingsObserver(enabled, intervalMs);
            return std::vector<Subscription>{};
        };
    }

    // An empty argument selects the hand-driven settings; passing an observer source tests the
    // real store instead. Tests that start a second service reset the first one beforehand, so two
    // never share the timers.
    ScreenshotService& start(ScreenshotService::ObserveSettings observe = {}) {
        service = std::make_unique<ScreenshotService>(ScreenshotService::Environment{
            .mainExecutor = main,
            .timers = timers,
            .clock = clock,
            .observeSettings = observe ? std::move(observe) : handSettings(),
            .liveState = [this]() -> const ScreenshotLiveState* { return &live; },
            .capture = capture,
            .writer = writer,
            .appSupportBase = base.path(),
            .freeBytes = [this](const fs::path&) { return freeBytes; },
        });
        // Construction alone arms nothing that the tests rely on; the settings are delivered from
        // here.
        service->startObserving();
        return *service;
    }

    // Fires the timers due within `seconds`, letting each tick's main-thread work and write run before the next.
    void runFor(double seconds) {
        // The end is fixed up front from the monotonic clock, so a test may set the wall clock
        // without changing how long this runs.
        const double end = clock.monotonicNow() + seconds;
        writer.runUntilIdle();
        // The next deadline is asked for again on each pass, because a tick or a settings change
        // may have replaced the timer. Stepping deadline by deadline keeps ticks from piling up:
        // at 50 ms, a run of 1.001 s stops at 0.05, 0.10 and so on up to 1.00, which is 20 ticks.
        while (const auto next = timers.nextDeadline()) {
            if (*next > end) break;
            timers.advanceTo(*next);
            // The capture must run before the writer, since it is what queues the write.
            main.runUntilIdle();
            writer.runUntilIdle();
        }
        // Moves the clock over the rest of the span, also when no timer was due.
        timers.advanceTo(end);
    }

    // Lists regular files relative to Shots, sorted because directory order is unspecified. A
    // leftover temporary file would show up here too. A missing folder gives an empty list, but a
    // plain file named Shots makes the iterator throw, so tests that place one there remove it
    // before calling this.
    std::vector<std::string> shots() const {
        std::vector<std::string> files;
        std::error_code error;
        if (!fs::exists(base / "Shots", error)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(base / "Shots")) {
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), base / "Shots").generic_string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<std::string> diagnosticsLog(LogMessageType type) {
        std::vector<std::string> messages;
        // Both category and type must match, and entries keep the backend's order, which the
        // paused and resumed checks depend on.
        for (const auto& entry : log.backend().entries()) {
            if (entry.category == "diagnostics" && entry.type == type) messages.push_back(entry.message);
        }
        return messages;
    }

    // Destroyed after the zone below: the C library then reads the restored TZ.
    struct ZoneReset {
        ~ZoneReset() { tzset(); }
    } zoneReset;
    ScopedEnvironment zone{"TZ", "UTC"};
    // Starts a minute into the session, so the session folder's time and the file's capture time
    // differ.
    VirtualClock clock{sessionStartedAt + 60.0};
    ManualTimerService timers{clock};
    ManualExecutor main;
    ManualExecutor writer;
    TemporaryFolder base;
    testing::FakeScreenshotLiveState live{sessionStartedAt};
    ScreenshotFakeCapture capture;
    // 8 GiB, enough for capturing to go on unless a test lowers it.
    std::optional<std::uint64_t> freeBytes = 8ull << 30;
    bool enabled = true;
    std::int64_t intervalMs = 50;
    ScreenshotService::SettingsObserver settingsObserver;
    std::unique_ptr<ScreenshotService> service;
};

TEST_F(ScreenshotServiceTests, IntervalIsAtLeastFiftyMilliseconds) {
    const struct {
        std::int64_t intervalMs;
        // Values below 50, zero and negatives included, behave as 50: 1000 / 50 = 20 captures. An
        // allowed 200 is kept: 1000 / 200 = 5.
        int capturesInOneSecond;
    } cases[] = {{0, 20}, {10, 20}, {-30, 20}, {50, 20}, {200, 5}};
    for (const auto& c : cases) {
        intervalMs = c.intervalMs;
        capture.calls = 0;
        start();
        // The extra millisecond keeps the tick at exactly one second inside the span despite
        // floating-point rounding.
        runFor(1.001);
        EXPECT_EQ(capture.calls, c.capturesInOneSecond) << c.intervalMs;
        EXPECT_EQ(shots().size(), static_cast<std::size_t>(c.capturesInOneSecond)) << c.intervalMs;
        service.reset();
        // Files of this case are removed so that the next case counts only its own.
        fs::remove_all(base / "Shots");
    }
}

TEST_F(ScreenshotServiceTests, StoredOptionsArmTheTimerAndOffArmsNone) {
    // Uses the real settings store, so this covers how stored keys reach the service; 200 ms gives
    // 5 captures in a second.
    start(ScreenshotService::observing(load({{"screenshotEnabled", true}, {"screenshotIntervalMs", 200}})));
    runFor(1.001);
    EXPECT_EQ(capture.calls, 5);

    service.reset();
    start(ScreenshotService::observing(load()));
    // With neither key stored, screenshots are off and no timer may be waiting.
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(ScreenshotServiceTests, EverySettingChangeReplacesTheTimerAndOffStopsItAtOnce) {
    start();
    runFor(0.101);
    EXPECT_EQ(capture.calls, 2);

    settingsObserver(true, 200);
    // Exactly one pending timer shows that the 50 ms one was replaced, not joined. The count then
    // goes from 2 to 7: five more at 200 ms.
    EXPECT_EQ(timers.pendingCount(), 1u);
    runFor(1.001);
    EXPECT_EQ(capture.calls, 7);

    settingsObserver(false, 200);
    // Checked before time moves, so switching off has to cancel the timer itself and not wait for
    // the next tick.
    EXPECT_EQ(timers.pendingCount(), 0u);
    runFor(1.0);
    EXPECT_EQ(capture.calls, 7);

    settingsObserver(true, 50);
    // Switching on again starts a fresh 50 ms interval, and one tick fits: 7 becomes 8.
    runFor(0.051);
    EXPECT_EQ(capture.calls, 8);
}

TEST_F(ScreenshotServiceTests, NothingIsTakenWhileIdleOrWrittenWhileTheWindowIsHidden) {
    live.listening = false;
    start();
    runFor(0.5);
    EXPECT_EQ(capture.calls, 0);

    // The service is not restarted, so ticks go on while idle and the listening state is looked at
    // afresh.
    live.listening = true;
    capture.windowShown = false;
    runFor(0.5);
    // 500 / 50 = 10 attempts, none of which yields an image; even the Shots folder is not created
    // for them.
    EXPECT_EQ(capture.calls, 10);
    EXPECT_TRUE(shots().empty());
    EXPECT_FALSE(fs::exists(base / "Shots"));
}

TEST_F(ScreenshotServiceTests, FilesAreNamedAfterTheSessionStartAndTheCaptureTime) {
    start();
    timers.advance(0.05);
    // The tick has fired but its main-thread work has not run yet. Moving the wall clock in
    // between shows that the name takes the time of the capture: 14:23:05.087 becomes 142305-087.
    clock.setWallNow(capturedAt);
    main.runUntilIdle();
    writer.runUntilIdle();
    ASSERT_EQ(shots(), std::vector<std::string>{"2026-12-10-14-20-00/subtitle-142305-087.png"});
    EXPECT_EQ(TemporaryFolder::readAll(base / "Shots/2026-12-10-14-20-00/subtitle-142305-087.png"), "png-1");

    // Before the session clock has a start, the capture time names the folder.
    live.start.reset();
    timers.advance(0.05);
    // Milliseconds are cut, not rounded: .9999 gives 999, where rounding would give 1000 and spill
    // into the next second.
    clock.setWallNow(sessionStartedAt + 3600.9999);
    main.runUntilIdle();
    writer.runUntilIdle();
    EXPECT_TRUE(fs::exists(base / "Shots/2026-12-10-15-20-00/subtitle-152000-999.png"));
    EXPECT_EQ(shots().size(), 2u);  // and no temporary file is left beside them
}

TEST_F(ScreenshotServiceTests, LowSpacePausesCapturingAndLogsOnceEachWay) {
    // One byte below the limit pauses. The same test later sets exactly the limit, which is enough
    // to resume, so the bound is inclusive.
    freeBytes = ScreenshotService::minimumFreeBytes - 1;
    start();
    runFor(1.001);
    EXPECT_EQ(capture.calls, 0);
    EXPECT_TRUE(shots().empty());

    freeBytes = ScreenshotService::minimumFreeBytes;
    runFor(1.001);
    // Twenty ticks fall into this span; the lower bound leaves room for up to two of them to pass
    // before capturing resumes. What is captured must then all be on disk.
    EXPECT_GE(capture.calls, 18);
    EXPECT_EQ(shots().size(), static_cast<std::size_t>(capture.calls));

    const auto notices = diagnosticsLog(LogMessageType::notice);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("paused"), std::string::npos);
    EXPECT_NE(notices[1].find("resumed"), std::string::npos);

    // Space running out mid-session drops what was taken and stops taking more; nothing is deleted.
    const auto kept = shots();
    freeBytes = 1;
    const int before = capture.calls;
    runFor(1.001);
    // One more capture still happens, and its image is dropped since the file list stays the same;
    // after that no further attempts are made.
    EXPECT_EQ(capture.calls, before + 1);
    EXPECT_EQ(shots(), kept);
    // The third notice is the second pause; there has been no second resume.
    EXPECT_EQ(diagnosticsLog(LogMessageType::notice).size(), 3u);
}

TEST_F(ScreenshotServiceTests, AFailedWriteIsLoggedOncePerFailureStreak) {
    // A plain file where the folder should be makes the writes fail, and the failures of a whole
    // second must share one error entry.
    TemporaryFolder::writeAll(base / "Shots", "not a folder");
    start();
    runFor(1.001);
    auto errors = diagnosticsLog(LogMessageType::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Lumenvale screenshot write failed: ", 0), 0u) << errors[0];

    fs::remove(base / "Shots");
    // Two successful writes end the failure streak, so the next failure is logged again and the
    // total becomes 2.
    runFor(0.101);
    EXPECT_EQ(shots().size(), 2u);

    fs::remove_all(base / "Shots");
    TemporaryFolder::writeAll(base / "Shots", "not a folder");
    runFor(1.001);
    EXPECT_EQ(diagnosticsLog(LogMessageType::error).size(), 2u);
}

TEST_F(ScreenshotServiceTests, NoImageGoesThroughALinkedShotsOrSessionFolder) {
    // The link is tried at both levels of the path, the Shots folder and the session folder inside
    // it.
    for (const char* linked : {"Shots", "Shots/2026-12-10-14-20-00"}) {
        SCOPED_TRACE(linked);
        TemporaryFolder outside;
        // Removes the link left by the previous pass, not what it points to.
        fs::remove_all(base / "Shots");
        fs::create_directories((base / linked).parent_path());
        fs::create_directory_symlink(outside.path(), base / linked);
        // The log is kept across both passes, so the new error is counted from here.
        const auto errorsBefore = diagnosticsLog(LogMessageType::error).size();
        start();
        runFor(1.001);
        EXPECT_GE(capture.calls, 1);
        EXPECT_TRUE(fs::is_empty(outside.path()));
        const auto errors = diagnosticsLog(LogMessageType::error);
        ASSERT_EQ(errors.size(), errorsBefore + 1);
        EXPECT_NE(errors.back().find("not a real folder"), std::string::npos) << errors.back();
        service.reset();
    }
}

TEST(ScreenshotServicePathTests, StampsUsePosixDigitsInTheLocalTimeZone) {
    // This test has no fixture, so it sets the zone itself. Shanghai is UTC+8: 14:20:00 becomes
    // 22-20-00 and 14:23:05.087 becomes 222305-087.
    ScopedEnvironment zone("TZ", "Asia/Shanghai");
    tzset();
    EXPECT_EQ(ScreenshotService::shotPath("/S", sessionStartedAt, capturedAt).string(),
              "/S/2026-12-10-22-20-00/subtitle-222305-087.png");
    tzset();
}

}  // namespace
}  // namespace lumenvale
