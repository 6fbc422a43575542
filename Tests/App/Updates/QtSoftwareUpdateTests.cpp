/*
 * Runs software update checks with the production pieces joined together. The first test sends a
 * check through the curl downloader, a real thread pool and the Qt parser against an HTTPS server
 * on this machine, while the test itself drives the main executor until a result is shown. The
 * second makes the process-wide controller in a build with no feed address and looks for the
 * dialog that says so. Both compare the complete list of log lines, so an extra line fails them as
 * much as a missing one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/Updates/CurlUpdateFeedDownloader.hpp"
#include "App/Updates/QtAppcastParser.hpp"
#include "App/Updates/QtSoftwareUpdate.hpp"
#include "App/Updates/UpdateFeedAddress.hpp"
#include "App/Updates/Views/UpdateCheckDialog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/App/Updates/LoopbackHttpsServer.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

// Joins category and message with a space and leaves out the entry's type, so these tests do not
// tell an info line from an error.
std::vector<std::string> messages(ScopedRecordingLog& log) {
    std::vector<std::string> out;
    for (const auto& entry : log.backend().entries()) out.push_back(entry.category + " " + entry.message);
    return out;
}

// Puts an old 0.0.1 item before the requested one. That is why a loaded feed logs items=2, and why
// a check that simply took the first item would not find the update.
std::string feed(const std::string& version, const std::string& displayVersion) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<appcast>\n"
           "  <item><version>0.0.1</version><displayVersion>0.0.1</displayVersion>"
           "<releaseNotes>https://lumenvale.example/notes/0.0.1</releaseNotes></item>\n"
           "  <item><version>" + version + "</version><displayVersion>" + displayVersion + "</displayVersion>"
           "<releaseNotes>https://lumenvale.example/notes/" + version + "</releaseNotes></item>\n</appcast>\n";
}

// The newest version whose first part is one more than this program's.
std::string nextMajorVersion() {
    // Takes the digits before the first dot and adds one, so "0.1.0" gives "1.0.0". Without a dot,
    // find() returns npos and the whole string is used; std::stoi throws if no number comes first.
    const std::string current = BuildInfo::version();
    return std::to_string(std::stoi(current.substr(0, current.find('.'))) + 1) + ".0.0";
}

TEST(QtSoftwareUpdateTests, ChecksALoopbackFeedEndToEnd) {
    LoopbackHttpsServer server;
    server.serve("newer.xml", feed(nextMajorVersion(), "新版"));
    server.serve("same.xml", feed(BuildInfo::version(), "当前版"));
    // The spaces alone are 1,048,576 bytes and the two tags add 19, so the body is just over 1
    // MiB. It is well-formed XML, so the expected code 6 comes from its size and not from the
    // parser.
    server.serve("oversized.xml", "<appcast>" + std::string(1024 * 1024, ' ') + "</appcast>");
    server.serve("malformed.xml", "<appcast><item><version>9.0</version></appcast>");
    const std::string loopbackHttp = "http://127.0.0.1:" + std::to_string(server.port()) + "/newer.xml";

    // Each row changes the address or the certificate file and lists the exact lines that follow.
    // The failing rows expect no "loaded" line, because they end before a feed has been accepted.
    const struct {
        const char* name;
        std::string url;
        std::string caFile;
        std::vector<std::string> lines;
        UpdateCheckResult::Kind kind;
    } cases[] = {
        {"newer", server.url("newer.xml"), server.caFile(),
         {"app updater.appcast.loaded items=2 signing=unsigned",
          "app updater.update.found version=" + nextMajorVersion() + " displayVersion=新版 channel=default"},
         UpdateCheckResult::Kind::updateAvailable},
        {"same version", server.url("same.xml"), server.caFile(),
         {"app updater.appcast.loaded items=2 signing=unsigned",
          "app updater.update.notFound domain=LumenvaleUpdateError code=1"},
         UpdateCheckResult::Kind::upToDate},
        // The system's store does not know the test's certificate.
        {"untrusted certificate", server.url("newer.xml"), "",
         {"app updater.update.aborted domain=LumenvaleUpdateError code=4"}, UpdateCheckResult::Kind::failed},
        {"plain http", loopbackHttp, server.caFile(),
         {"app updater.update.aborted domain=LumenvaleUpdateError code=3"}, UpdateCheckResult::Kind::failed},
        {"oversized", server.url("oversized.xml"), server.caFile(),
         {"app updater.update.aborted domain=LumenvaleUpdateError code=6"}, UpdateCheckResult::Kind::failed},
        {"malformed", server.url("malformed.xml"), server.caFile(),
         {"app updater.update.aborted domain=LumenvaleUpdateError code=7"}, UpdateCheckResult::Kind::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingLog log;
        // The "loaded" and "notFound" lines are info lines, which need this level to be recorded.
        LumenvaleLog::setLevel(DiagnosticsLevel::standard);
        ManualExecutor main;
        VirtualClock clock;
        // The virtual clock is never advanced here, so the check asked for below is the only one
        // that runs.
        ManualTimerService timers(clock);
        CurlUpdateFeedDownloader downloader({c.caFile});
        const QtAppcastParser parser;
        // Declared before the controller, whose callback refers to it, so that it is destroyed
        // after the controller.
        std::vector<UpdateCheckResult> shown;
        SoftwareUpdateController::Options options;
        // The current version keeps its default. The "same version" row relies on that default
        // being the version of this build.
        options.feedURL = c.url;
        SoftwareUpdateController controller(
            {main, ThreadPool::shared(), timers, downloader, parser,
             [&shown](const UpdateCheckResult& result) { shown.push_back(result); }},
            options);

        controller.checkForUpdates();
        // The download runs on a pool thread, but work posted to the main executor runs only when
        // this loop calls runUntilIdle(). The loop sleeps 2 ms when there was nothing to run, and
        // the 30 second limit turns a check that never ends into a failed assertion instead of a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown.empty() && std::chrono::steady_clock::now() < deadline) {
            if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(messages(log), c.lines);
        EXPECT_EQ(shown[0].kind, c.kind);
        if (c.kind == UpdateCheckResult::Kind::updateAvailable) {
            EXPECT_EQ(shown[0].displayVersion, "新版");
            EXPECT_EQ(shown[0].releaseNotesURL, "https://lumenvale.example/notes/" + nextMajorVersion());
        } else {
            // A link comes only with an update; the other two kinds leave it empty.
            EXPECT_TRUE(shown[0].releaseNotesURL.empty());
        }
        // No log line carries the feed's address.
        for (const auto& line : messages(log)) EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
    }
}

TEST(QtSoftwareUpdateTests, TheSharedControllerOfADefaultBuildNeverChecksAndSaysSo) {
    // With an address configured, the controller would have a source to check and the expectations
    // below would not hold.
    if (!UpdateFeedAddress::configured().empty()) GTEST_SKIP() << "this build has an update source";
    testing::qtTestApplication();
    ScopedRecordingLog log;
    // The controller lives as long as the process, and so does what it was made over.
    static ManualExecutor main;
    static ManualExecutor worker;
    static VirtualClock clock;
    static ManualTimerService timers(clock);
    static testing::FakeDesktopOpener opener;

    // Creating the controller also makes it the one that shared() returns, which is checked by
    // address.
    auto& controller = QtSoftwareUpdate::createSharedController(main, worker, timers, opener);
    EXPECT_EQ(&SoftwareUpdateController::shared(), &controller);
    // Without an address, no scheduled check may be set up either.
    EXPECT_EQ(timers.pendingCount(), 0u);

    controller.checkForUpdates();
    main.runUntilIdle();
    EXPECT_EQ(main.pendingCount(), 0u);
    EXPECT_EQ(worker.pendingCount(), 0u);  // nothing was sent to a worker
    EXPECT_FALSE(controller.updaterController().isChecking());
    EXPECT_EQ(messages(log), std::vector<std::string>{"app updater.update.aborted domain=LumenvaleUpdateError code=2"});
    UpdateCheckDialog* dialog = nullptr;
    // The dialog is not returned by the check, so it is looked for among the application's
    // top-level widgets. Hidden ones are passed over, since a closed dialog can stay in that list
    // until Qt deletes it.
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<UpdateCheckDialog*>(widget); candidate && candidate->isVisible()) {
            dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->result(), UpdateCheckResult::failed({UpdateError::Code::notConfigured}));
    // Closed here so that it does not stay open for tests that run later in the same process.
    dialog->close();
}

}  // namespace
}  // namespace lumenvale
