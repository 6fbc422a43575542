/*
 * Drives the diagnostics storage section of the settings through its buttons, notifications and
 * layout, with a fake folder opener and clipboard recording what it asks of the desktop. Snapshots
 * of the run folders are read on a worker that runs only when a test tells it to, and are applied
 * on the GUI thread when Qt events are processed. A test therefore has to pump both sides before
 * it looks at the result, and can hold one back to check what happens in between.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/DiagnosticsUI/Views/DiagnosticsRunStatusBadgesView.hpp"
#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsButtonGroup.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsStorageSettingsSection.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Diagnostics/DiagnosticsRunFolder.hpp"
#include "Tests/App/Settings/Views/SettingsFormTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using testing::DiagnosticsRunFolder;

class DiagnosticsStorageSettingsSectionTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }

    std::unique_ptr<DiagnosticsStorageSettingsSection> makeSection() {
        auto section = std::make_unique<DiagnosticsStorageSettingsSection>(DiagnosticsStorageSettingsSection::Environment{
            QtMainExecutor::shared(), worker, notifications, opener, clipboard, base.path(),
            [this] { fs::create_directories(base.path() / "Diagnostics"); },
            [](std::string_view) { return std::optional<std::string>(); }, {"zh-Hans-CN", "UTC"}});
        settle(*section);
        return section;
    }
    // Runs the worker and the GUI thread until nothing is left to do.
    void settle(DiagnosticsStorageSettingsSection&) {
        // GUI events can queue work on the worker, and that work can queue results back to the GUI
        // thread, so one pass is not enough. It returns once the worker has had nothing to do both
        // before and after another pass over the events. The cap of 20 rounds keeps work that
        // constantly requeues itself from looping forever.
        for (int round = 0; round < 20; ++round) {
            QApplication::processEvents();
            if (worker.runUntilIdle() == 0) {
                QApplication::processEvents();
                if (worker.runUntilIdle() == 0) return;
            }
        }
    }

    TemporaryFolder base;
    ManualExecutor worker;
    NotificationCenter notifications;
    testing::FakeDesktopOpener opener;
    testing::FakeClipboard clipboard;
};

TEST_F(DiagnosticsStorageSettingsSectionTests, TheFolderButtonCreatesAndOpensTheDiagnosticsFolder) {
    auto section = makeSection();
    EXPECT_EQ(section->snapshot().audit.text, "无会话");
    section->folderButton()->click();
    // The click only queues the work: nothing may be opened before the worker has run.
    EXPECT_TRUE(opener.openedFolders.empty());
    settle(*section);
    EXPECT_TRUE(fs::is_directory(base.path() / "Diagnostics"));
    EXPECT_EQ(opener.openedFolders, std::vector<fs::path>{base.path() / "Diagnostics"});
}

TEST_F(DiagnosticsStorageSettingsSectionTests, TheRowsShowTheNewestRunAndFollowItsUpdates) {
    auto section = makeSection();
    section->show();
    settle(*section);
    DiagnosticsRunFolder folder(base.path());
    folder.makeFullRun();
    folder.writeReportJson(R"({"betaAudit":{"status":"fail","checks":[{"name":"<b>ghosts</b>","status":"fail"}]}})");
    // The recorder posts from its own thread; the rows change on the GUI thread.
    std::thread poster([&] { notifications.post(SessionDiagnosticsRecorder::runDidUpdateNotification, folder.directory()); });
    poster.join();
    // Counted after the join and before events are processed. Had the update been applied on the
    // posting thread, it would already be in this number, and the wait below would not be met by
    // it.
    const int before = section->appliedSnapshots();
    ASSERT_TRUE(testing::processEventsUntil([&] {
        worker.runUntilIdle();
        return section->appliedSnapshots() > before;
    }));
    EXPECT_EQ(section->snapshot().latestRun->directory, folder.directory());
    EXPECT_EQ(section->snapshot().audit.subtitle, "失败：<b>ghosts</b>。按报告里的 Suggested Next Steps 修完再继续堆数据。");
    EXPECT_EQ(section->badgesView()->badges().eventRow.back().label, "audit fail");
    EXPECT_EQ(section->auditPill()->sizeHint().height(), DiagnosticsStatusPill::pillHeight);

    // Hidden, it stops listening.
    section->hide();
    // With the run gone from disk, a refresh would clear latestRun. That it is still set after
    // settling shows that the notification caused none.
    std::filesystem::remove_all(folder.directory());
    notifications.post(SessionDiagnosticsRecorder::runDidUpdateNotification);
    settle(*section);
    EXPECT_TRUE(section->snapshot().latestRun);
}

TEST_F(DiagnosticsStorageSettingsSectionTests, AStaleSnapshotIsDroppedForTheNewerOne) {
    auto section = makeSection();
    section->refresh();
    worker.runOne();  // the first snapshot is read: no run yet
    DiagnosticsRunFolder folder(base.path());
    folder.makeCoreRun();
    section->refresh();
    worker.runUntilIdle();
    // Both results have been read by now, but no GUI events have been processed since the first
    // refresh, so neither is applied yet. Growth by exactly one means that the older result, which
    // saw no run, was discarded.
    const int before = section->appliedSnapshots();
    settle(*section);
    EXPECT_EQ(section->appliedSnapshots(), before + 1);
    ASSERT_TRUE(section->snapshot().latestRun);
}

TEST_F(DiagnosticsStorageSettingsSectionTests, CopyingPutsTheHandoffOnTheClipboardAndRefreshes) {
    DiagnosticsRunFolder folder(base.path());
    folder.makeCoreRun();
    auto section = makeSection();
    const int before = section->appliedSnapshots();
    ASSERT_EQ(section->latestRunActions()->buttons().size(), 3u);
    // The cast is needed to reach click() and is unchecked, so the button at index 1 must remain
    // the PushButton that copies.
    static_cast<PushButton*>(section->latestRunActions()->buttons()[1])->click();
    settle(*section);
    ASSERT_EQ(clipboard.writes.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(clipboard.writes[0].rfind("Lumenvale diagnostics handoff\nrun: Live-2026-03-01-10-15-00\n", 0), 0u);
    EXPECT_GT(section->appliedSnapshots(), before);
}

TEST_F(DiagnosticsStorageSettingsSectionTests, ANarrowPaneStacksTheRunButtons) {
    auto section = makeSection();
    testing::layOutAtWidth(*section, 560);
    EXPECT_FALSE(section->latestRunActions()->isStacked());
    const auto row = testing::frameIn(section->latestRunActions()->buttons().back(), section.get());
    // QRect::right() is the last pixel inside the rectangle, hence the - 1: with a 16 pixel inset,
    // a width of 560 gives 543.
    EXPECT_EQ(row.right(), 560 - 16 - 1);

    testing::layOutAtWidth(*section, 300);
    ASSERT_TRUE(section->latestRunActions()->isStacked());
    const auto buttons = section->latestRunActions()->buttons();
    for (QWidget* button : buttons) {
        EXPECT_EQ(testing::frameIn(button, section.get()).right(), 300 - 16 - 1);  // the trailing edge
    }
    EXPECT_EQ(testing::frameIn(buttons[1], section.get()).top() - testing::frameIn(buttons[0], section.get()).bottom() - 1,
              DiagnosticsButtonGroup::spacing);
}

// The caller owns the returned pane. The layout makes the group a child of the pane, so deleting
// the pane deletes the group too.
QWidget* storageScreenshotPane(DiagnosticsStorageSettingsSection* section) {
    auto* pane = new QWidget;
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    pane->setPalette(palette);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 0);
    column->addWidget(new SGroup(QStringLiteral("诊断与录音"), {section}));
    return pane;
}

TEST_F(DiagnosticsStorageSettingsSectionTests, Screenshots) {
    const auto shoot = [&](const std::string& name) {
        // Ownership passes to the widget tree of the pane. A unique_ptr kept here would be
        // destroyed after the pane, which is declared later, and would delete the section a second
        // time.
        auto* section = makeSection().release();
        std::unique_ptr<QWidget> pane(storageScreenshotPane(section));
        testing::layOutAtWidth(*pane, 600);
        settle(*section);
        // Settling can apply a snapshot that changes the content, so the layout is done again
        // before the picture is taken.
        testing::layOutAtWidth(*pane, 600);
        EXPECT_TRUE(testing::saveScreenshots(*pane, name));
    };
    shoot("diagnostics-storage-no-run");

    DiagnosticsRunFolder core(base.path(), "Live-2026-03-01-10-15-00");
    core.makeCoreRun();
    DiagnosticsRunFolder::setModified(core.directory(), DiagnosticsRunFolder::moment);
    shoot("diagnostics-storage-core-run");

    DiagnosticsRunFolder full(base.path(), "Live-2026-03-02-09-00-00");
    full.makeFullRun();
    full.write("perf.csv", "x", 100);
    full.write("report/diagnostics-report.md", "# r", 10);
    full.writeReportJson(R"({"betaAudit":{"status":"fail","ghostLeakCount":2,"checks":[
        {"name":"ghostLeaks","status":"fail"},{"name":"mainThreadLag","status":"fail"},{"name":"cpu","status":"warn"}]}})",
                         10);
    // Set after the files are written, because adding entries to a directory changes its
    // modification time. The value lies 200 after that of the core run, which is still in the same
    // base folder, so this run counts as the newest.
    DiagnosticsRunFolder::setModified(full.directory(), DiagnosticsRunFolder::moment + 200);
    shoot("diagnostics-storage-full-run-stale-failed");
}

}  // namespace
}  // namespace lumenvale
