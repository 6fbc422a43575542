/*
 * Tests SoftwareUpdateController without network, threads or real time. A check goes from the main
 * executor to the worker, where the scripted downloader answers and the scripted parser supplies
 * items, and its result comes back through the main executor to the "shown" list. Tests set the
 * scripted answers first, then start a check by calling checkForUpdates() or by advancing the
 * timers, and then call settle(), without which the queued steps do not run. The outcome is read
 * from the shown results, the requested addresses and the recorded log lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "App/Updates/SoftwareUpdateController.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

constexpr const char* feedURL = "https://updates.example.test/appcast.xml";

// Gives the same answer to every download until a test replaces it, and keeps each address in
// order, so the size of "urls" is the number of requests made. It needs no lock, as the manual
// executors run their work on the test's own thread.
class ScriptedDownloader final : public UpdateFeedDownloader {
public:
    std::variant<std::string, UpdateError> download(const std::string& url) override {
        urls.push_back(url);
        return answer;
    }
    std::variant<std::string, UpdateError> answer = std::string("<appcast/>");
    std::vector<std::string> urls;
};

// Hands back the items it was given for the body "<appcast/>" and rejects any other body.
class ScriptedParser final : public AppcastParser {
public:
    // Rejecting the body even when items are set lets a test prove that a malformed feed offers
    // nothing.
    std::optional<std::vector<AppcastItem>> parse(std::string_view body) const override {
        if (body != "<appcast/>") return std::nullopt;
        return items;
    }
    std::vector<AppcastItem> items;
};

// The display version gets a suffix, so "0.3.0" is shown as "0.3.0 版". A result that used the
// plain version in its place would fail the comparison.
AppcastItem item(std::string version, std::optional<std::string> channel = std::nullopt) {
    return {version, version + " 版", std::move(channel), "https://example.test/notes/" + version};
}

// The info lines are written from the "standard" level on.
void logInfoLines() {
    LumenvaleLog::setLevel(DiagnosticsLevel::standard);
}

class SoftwareUpdateControllerTests : public ::testing::Test {
protected:
    SoftwareUpdateControllerTests() { logInfoLines(); }

    // Fixes the current version at 0.1.0, whatever the build's own version is: 0.1.1 is then an
    // update, while 0.1.0 and 0.0.9 are not. The controller belongs to the test body, so it is
    // gone before the fixture members it was given and before the fixture its callback points to.
    std::unique_ptr<SoftwareUpdateController> make(std::string url = feedURL) {
        SoftwareUpdateController::Options options;
        options.feedURL = std::move(url);
        options.currentVersion = "0.1.0";
        return std::make_unique<SoftwareUpdateController>(
            SoftwareUpdateController::Environment{main, worker, timers, downloader, parser,
                                                  [this](const UpdateCheckResult& r) { shown.push_back(r); }},
            std::move(options));
    }
    // Runs the check's steps on both executors until neither has work.
    void settle() {
        // Work on one executor can queue work on the other, so a round in which either ran
        // something is followed by another. If main runs 0 steps and the worker runs 1 that posts
        // back to main, the sum is 1 and the next round picks up the posted step. Time does not
        // move here; timers fire only through advance().
        while (main.runUntilIdle() + worker.runUntilIdle() > 0) {
        }
    }
    // "category type message" for each line the app category wrote.
    static std::vector<std::string> lines(ScopedRecordingLog& log) {
        std::vector<std::string> out;
        for (const auto& entry : log.backend().entries()) {
            // A line from another subsystem fails the test but is still listed.
            EXPECT_EQ(entry.subsystem, "app.lumenvale.captions");
            out.push_back(entry.category + " " + std::string(toString(entry.type)) + " " + entry.message);
        }
        return out;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& entry : log.backend().entries()) out.push_back(entry.message);
        return out;
    }
    ScopedRecordingLog log;
    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    ScriptedDownloader downloader;
    ScriptedParser parser;
    std::vector<UpdateCheckResult> shown;
};

TEST_F(SoftwareUpdateControllerTests, UserCheckLogsEachOutcomeAndShowsItsResult) {
    struct Case {
        const char* name;
        std::variant<std::string, UpdateError> answer;
        std::vector<AppcastItem> items;
        std::vector<std::string> lines;
        UpdateCheckResult::Kind kind;
    };
    // The newest item of the first case stands in the middle, so taking the first or the last
    // would fail. In the second case "0.1" counts as equal to the current 0.1.0. The malformed
    // case has a 9.0 item ready, which must not be offered because the body is rejected. Failed
    // checks log no "loaded" line.
    const std::vector<Case> cases = {
        {"newer", std::string("<appcast/>"), {item("0.0.9"), item("0.3.0"), item("0.2.0")},
         {"app info updater.appcast.loaded items=3 signing=unsigned",
          "app notice updater.update.found version=0.3.0 displayVersion=0.3.0 版 channel=default"},
         UpdateCheckResult::Kind::updateAvailable},
        {"same version", std::string("<appcast/>"), {item("0.1.0"), item("0.1")},
         {"app info updater.appcast.loaded items=2 signing=unsigned",
          "app info updater.update.notFound domain=LumenvaleUpdateError code=1"},
         UpdateCheckResult::Kind::upToDate},
        {"empty feed", std::string("<appcast/>"), {},
         {"app info updater.appcast.loaded items=0 signing=unsigned",
          "app info updater.update.notFound domain=LumenvaleUpdateError code=1"},
         UpdateCheckResult::Kind::upToDate},
        {"malformed", std::string("<appcast>"), {item("9.0")},
         {"app error updater.update.aborted domain=LumenvaleUpdateError code=7"},
         UpdateCheckResult::Kind::failed},
        {"network", UpdateError{UpdateError::Code::network}, {},
         {"app error updater.update.aborted domain=LumenvaleUpdateError code=4"},
         UpdateCheckResult::Kind::failed},
        {"too large", UpdateError{UpdateError::Code::tooLarge}, {},
         {"app error updater.update.aborted domain=LumenvaleUpdateError code=6"},
         UpdateCheckResult::Kind::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder for this case alone, so that its lines are compared without those of earlier
        // cases.
        ScopedRecordingLog caseLog;
        logInfoLines();
        shown.clear();
        downloader.answer = c.answer;
        parser.items = c.items;
        auto controller = make();
        controller->checkForUpdates();
        // The check counts as running from the call itself, before either executor has done any
        // work.
        EXPECT_TRUE(controller->updaterController().isChecking());
        settle();
        EXPECT_EQ(lines(caseLog), c.lines);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, c.kind);
        if (c.kind == UpdateCheckResult::Kind::updateAvailable) {
            EXPECT_EQ(shown[0].displayVersion, "0.3.0 版");
            EXPECT_EQ(shown[0].releaseNotesURL, "https://example.test/notes/0.3.0");
            EXPECT_EQ(shown[0].message, "Lumenvale 有新版本 0.3.0 版 可用。");
        } else if (c.kind == UpdateCheckResult::Kind::upToDate) {
            EXPECT_EQ(shown[0].message, "Lumenvale 已是最新版本。");
        } else {
            EXPECT_EQ(shown[0].message, "无法检查更新，请稍后再试。");
        }
    }
    // The addresses are not cleared between cases: six cases must leave six requests, one for each
    // check.
    EXPECT_EQ(downloader.urls, std::vector<std::string>(cases.size(), feedURL));
}

TEST_F(SoftwareUpdateControllerTests, ChecksShortlyAfterLaunchThenDailyAndShowsOnlyAFoundUpdate) {
    parser.items = {item("0.1.0")};
    auto controller = make();
    // The first check is due 60 seconds after the start: nothing at 59, one request after one
    // second more.
    timers.advance(59);
    settle();
    EXPECT_TRUE(downloader.urls.empty());
    timers.advance(1);
    settle();
    EXPECT_EQ(downloader.urls.size(), 1u);
    EXPECT_TRUE(shown.empty());  // nothing new: a scheduled check stays quiet
    EXPECT_EQ(messages().back(), "updater.update.notFound domain=LumenvaleUpdateError code=1");

    downloader.answer = UpdateError{UpdateError::Code::network};
    // 86,400 - 60 = 86,340 seconds more bring the clock to exactly one day after the start. The
    // second check has run by then, so the daily rhythm is not counted from the first check at 60
    // seconds.
    timers.advance(24 * 60 * 60 - 60);
    settle();
    EXPECT_EQ(downloader.urls.size(), 2u);
    // A scheduled check that fails is logged but not shown, and it does not stop the next day's
    // check.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(messages().back(), "updater.update.aborted domain=LumenvaleUpdateError code=4");

    downloader.answer = std::string("<appcast/>");
    // 0.2.0 is the higher version but is on the beta channel, which these options do not allow, so
    // 0.1.1 is the one shown.
    parser.items = {item("0.2.0", "beta"), item("0.1.1")};
    timers.advance(24 * 60 * 60);
    settle();
    EXPECT_EQ(downloader.urls.size(), 3u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].displayVersion, "0.1.1 版");
}

TEST_F(SoftwareUpdateControllerTests, WithoutAnAddressNothingIsRequestedAndTheUserIsToldSo) {
    auto controller = make("");
    EXPECT_EQ(timers.pendingCount(), 0u);
    controller->checkForUpdates();
    settle();
    // A whole week passes to show that the user's check did not start a schedule. The log still
    // holds just the one line from that check.
    timers.advance(7 * 24 * 60 * 60);
    settle();
    EXPECT_TRUE(downloader.urls.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"updater.update.aborted domain=LumenvaleUpdateError code=2"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, UpdateCheckResult::Kind::failed);
    EXPECT_EQ(shown[0].message, "这个版本没有配置更新来源，无法检查更新。");
}

TEST_F(SoftwareUpdateControllerTests, UserCheckDuringAScheduledCheckShowsThatChecksResult) {
    parser.items = {item("0.1.0")};
    auto controller = make();
    timers.advance(60);
    main.runUntilIdle();  // the scheduled check is now on the worker
    // Both calls join the check already under way: one download and one shown result serve all
    // three requests. The result is shown even though nothing is new, which a scheduled check
    // alone would keep quiet.
    controller->checkForUpdates();
    controller->checkForUpdates();
    settle();
    EXPECT_EQ(downloader.urls.size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, UpdateCheckResult::Kind::upToDate);

    controller->checkForUpdates();  // the next check is a new one
    settle();
    EXPECT_EQ(downloader.urls.size(), 2u);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(SoftwareUpdateControllerTests, ACheckEndingAfterTheControllerWentReportsNothing) {
    parser.items = {item("0.2.0")};
    auto controller = make();
    controller->checkForUpdates();
    // Runs only the main executor, so the download is queued on the worker but has not started
    // when the controller is destroyed.
    main.runUntilIdle();
    controller.reset();
    settle();
    // The queued download still runs after the controller is gone. Its result is dropped: no log
    // line and nothing shown, although 0.2.0 would have been an update.
    EXPECT_EQ(downloader.urls.size(), 1u);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(shown.empty());
    // The controller's scheduled check must go with it, or a timer could later fire for an object
    // that no longer exists.
    EXPECT_EQ(timers.pendingCount(), 0u);
}

}  // namespace
}  // namespace lumenvale
