/*
 * Exercises the two things QtProcessMonitors supplies: a performance sampler that writes files
 * about the running process, and a description of the host windows as diagnostics fields. The
 * first test lets the sampler run on the real event loop and then compares its three output files
 * with each other. The second registers two windows in different states and reads back the entries
 * made for them.
 */
#include "App/Launch/QtProcessMonitors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

TEST(QtProcessMonitorsTests, TheSamplerWatchesThisProcessWithTheGUIThreadAsMain) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    auto sampler = QtProcessMonitors::makePerfSampler();
    sampler->start(folder.path(), 0.5, [] { return std::map<std::string, double>{{"frames", 1}}; });
    // The condition is never true, so the loop runs for the full 3000 ms; at one sample every 0.5
    // s that gives about six timer samples.
    testing::processEventsUntil([] { return false; }, 3000);
    sampler->stop();

    auto rows = TemporaryFolder::readLines(folder / "perf.csv");
    ASSERT_GE(rows.size(), 6u);  // the header, the start, about six timer samples and the stop
    // Row 0 is the header, so the numbers start at row 1.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> columns;
        std::istringstream stream(rows[i]);
        for (std::string column; std::getline(stream, column, ',');) columns.push_back(column);
        ASSERT_EQ(columns.size(), 8u) << rows[i];
        EXPECT_GT(std::stod(columns[3]), 0.0) << rows[i];  // residentMB
        EXPECT_GT(std::stod(columns[2]), 0.0) << rows[i];  // footprintMB
    }
    const auto threads = TemporaryFolder::readLines(folder / "perf_threads.ndjson");
    // Each sample adds one line to this file and one row to the CSV, which alone has a header,
    // hence the minus one.
    ASSERT_EQ(threads.size(), rows.size() - 1);
    const auto last = nlohmann::json::parse(threads.back());
    // The test body runs on the GUI thread, so its own thread id is the one the sampler must mark
    // as main.
    const std::string self = std::to_string(gettid());
    int mains = 0;
    for (const auto& thread : last["topThreads"]) {
        if (thread["isMainThread"] == true) {
            ++mains;
            EXPECT_EQ(thread["threadID"], self);
        }
    }
    // The GUI thread ran the event loop and the probes, so it is among the busiest eight.
    EXPECT_EQ(mains, 1) << last.dump();
    EXPECT_EQ(TemporaryFolder::readLines(folder / "perf_pipeline.ndjson").size(), rows.size() - 1);
}

TEST(QtProcessMonitorsTests, AlarmsDescribeTheHostWindowsInTheirOrder) {
    testing::qtTestApplication();
    QtWindowSystem windows;
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    LumenvaleHostWindow history({QStringLiteral("历史记录"), QSize(800, 600), QSize(400, 300), QSize(), true, true});
    windows.addWindow(subtitle);
    windows.addWindow(history);
    subtitle.show();
    // Keeping a window above the others is what raises its level to 3; the history window is left
    // ordinary and reports 0.
    subtitle.setKeepAbove(true);
    subtitle.move(40, 60);

    const auto entries = QtProcessMonitors::windowEntries(windows);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::get<std::string>(entries[0].at("title").storage()), "实时字幕");
    EXPECT_EQ(entries[0].at("isVisible"), DiagnosticsFieldValue(true));
    EXPECT_EQ(entries[0].at("level"), DiagnosticsFieldValue(3));
    EXPECT_EQ(entries[0].at("isMiniaturized"), DiagnosticsFieldValue(false));
    const auto& frame = std::get<DiagnosticsFieldMap>(entries[0].at("frame").storage());
    EXPECT_EQ(frame.at("x"), DiagnosticsFieldValue(40.0));
    EXPECT_EQ(frame.at("y"), DiagnosticsFieldValue(60.0));
    // The width is that of the frame, including any decoration, and not that of the content, so it
    // is read from the widget and not written as 900.
    EXPECT_EQ(frame.at("width"), DiagnosticsFieldValue(static_cast<double>(subtitle.frameGeometry().width())));
    EXPECT_EQ(std::get<std::string>(entries[1].at("title").storage()), "历史记录");
    // The history window was added but never shown, and it still gets an entry, in the order of
    // registration.
    EXPECT_EQ(entries[1].at("isVisible"), DiagnosticsFieldValue(false));
    EXPECT_EQ(entries[1].at("level"), DiagnosticsFieldValue(0));
    EXPECT_EQ(entries[1].at("isKeyWindow"), DiagnosticsFieldValue(false));
}

}  // namespace
}  // namespace lumenvale
