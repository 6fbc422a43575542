#include "App/History/Views/ExportPopover.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Views/HistoryDetailTitleBar.hpp"
#include "App/History/Views/HistoryTitlebarIconButton.hpp"
#include "App/Views/Controls/InWindowPopover.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtDescendants.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class ExportPopoverTests : public ::testing::Test {
protected:
    HistoryItem row(bool bilingual, bool withAudio = true) const {
        HistoryItem item;
        item.id = id;
        item.recordingID = id;
        item.hasBilingualTranscript = bilingual;
        item.date = "2025年3月12日";
        item.time = "14:30:05";
        if (withAudio) item.filePath = (env.base() / "Recordings" / "a.m4a").string();
        return item;
    }
    // The popover in a frame like the title bar's host, shown as the host shows it, with the transcript files read
    // on the worker unless `read` is false.
    ExportPopover& show(HistoryItem item, std::string note = {}, bool read = true) {
        host = std::make_unique<QFrame>();
        host->setObjectName(QStringLiteral("exportPopover"));
        host->setStyleSheet(QStringLiteral("#exportPopover { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(Theme::bgElevated().name(QColor::HexArgb), Theme::lineStrong().name(QColor::HexArgb)));
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* popover = new ExportPopover(
            {env.catalog,
             panel,
             {.dismiss = [this] { steps.push_back("dismiss"); },
              .alert = [this](const std::string& message,
                              bool saved) { steps.push_back((saved ? "saved: " : "failed: ") + message); },
              .exportAudio = [this] { steps.push_back("exportAudio"); }},
             env.main,
             worker,
             [this] { return transcriptionRunning; }},
            std::move(item), std::move(note), std::nullopt, host.get());
        layout->addWidget(popover);
        host->show();
        if (read) settle();
        return *popover;
    }
    bool transcriptionRunning = false;
    void writeSidecars(std::string_view source, std::string_view bilingual) const {
        if (!source.empty()) HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(id), source);
        if (!bilingual.empty())
            HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(id), bilingual);
    }

    // Runs the export's work and what it posts back until nothing is left.
    void settle() {
        while (worker.runUntilIdle() + env.main.runUntilIdle() > 0) {
        }
    }
    void exportAndSettle(ExportPopover& popover) {
        popover.runExport();
        settle();
    }

    // The popover as the history window shows it: opened from the title bar of a window of that size.
    HistoryDetailTitleBar& showInWindow(HistoryItem item) {
        window = std::make_unique<QWidget>();
        window->resize(760, 520);
        window->setStyleSheet(QStringLiteral("background: #101010;"));
        bar = new HistoryDetailTitleBar(
            {.timers = timers,
             .events = events,
             .makeExportContent =
                 [this, item](HistoryDetailTitleBar::ExportActions actions, QWidget* parent) -> QWidget* {
                     return new ExportPopover({env.catalog, panel, std::move(actions), env.main, worker}, item, {},
                                              std::nullopt, parent);
                 }},
            {.row = item}, window.get());
        bar->setGeometry(0, 0, window->width(), HistoryDetailTitleBar::barHeight);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == window.get(); }));
        return *bar;
    }
    static ExportPopover& contentOf(HistoryDetailTitleBar& titleBar) {
        auto* content = testing::descendant<ExportPopover>(titleBar.exportPopover());
        EXPECT_NE(content, nullptr);
        return *content;
    }

    QApplication& application = testing::qtTestApplication();
    HistoryTestEnvironment env;
    VirtualClock clock;
    ManualTimerService timers{clock};
    HistoryEventLog events{{HistoryTestEnvironment::runtimeEvent(), {}, {}}};
    std::unique_ptr<QWidget> window;
    HistoryDetailTitleBar* bar = nullptr;
    ManualExecutor worker;
    Uuid id = HistoryTestEnvironment::uuid(7);
    testing::FakeFilePanel panel;
    std::vector<std::string> steps;
    std::unique_ptr<QFrame> host;
};

TEST_F(ExportPopoverTests, ControlsFollowTheContentAndTheFormat) {
    writeSidecars("Hello there.\n", "");
    ExportPopover& popover = show(row(false));
    EXPECT_EQ(popover.width(), 248);
    // Without a saved translation the popover opens on the source, ready for PDF.
    EXPECT_EQ(popover.selection().content, 0);
    EXPECT_EQ(popover.contentControl().selection(), 0);
    EXPECT_TRUE(popover.formatButton("pdf").isChecked());
    EXPECT_TRUE(popover.hint().isHidden());
    EXPECT_TRUE(popover.m4aNote().isHidden());
    EXPECT_TRUE(popover.exportButton().isEnabled());
    EXPECT_TRUE(testing::saveScreenshots(*host, "history-export-popover-pdf"));

    popover.setContent(1);
    EXPECT_FALSE(popover.hint().isHidden());
    EXPECT_EQ(popover.hintText().toStdString(), "这条录音没有已保存译文");
    EXPECT_FALSE(popover.exportButton().isEnabled());

    popover.formatButton("m4a").click();
    EXPECT_EQ(popover.selection().fmt, "m4a");
    EXPECT_TRUE(popover.formatButton("m4a").isChecked());
    EXPECT_FALSE(popover.formatButton("pdf").isChecked());
    EXPECT_FALSE(popover.contentControl().isEnabled());
    EXPECT_FALSE(popover.m4aNote().isHidden());
    EXPECT_EQ(popover.m4aNote().text().toStdString(), "M4A 仅导出音频，不含文字");
    EXPECT_TRUE(popover.hint().isHidden());
    EXPECT_TRUE(popover.exportButton().isEnabled());
    EXPECT_TRUE(testing::saveScreenshots(*host, "history-export-popover-m4a"));

    ExportPopover& withoutAudio = show(row(true, false));
    EXPECT_EQ(withoutAudio.selection().content, 1);
    EXPECT_EQ(withoutAudio.hintText().toStdString(), "导出会话中已保存的译文");
    withoutAudio.setFormat("m4a");
    EXPECT_FALSE(withoutAudio.exportButton().isEnabled());
    withoutAudio.runExport();
    EXPECT_TRUE(steps.empty());
}

// A document made while the recording is still being transcribed holds the text as it is now: the popover says so
// for HTML and PDF, not for the audio, and not once the transcription has ended.
TEST_F(ExportPopoverTests, ADocumentExportDuringATranscriptionSaysItHoldsTheTextAsItIs) {
    writeSidecars("Hello there.\n", "");
    EXPECT_TRUE(show(row(false)).unfinishedTranscriptionNote().isHidden());
    transcriptionRunning = true;
    ExportPopover& popover = show(row(false));
    EXPECT_FALSE(popover.unfinishedTranscriptionNote().isHidden());
    EXPECT_EQ(popover.unfinishedTranscriptionNote().text().toStdString(), "转录尚未完成，导出的是目前已有的文字");
    EXPECT_TRUE(testing::saveScreenshots(*host, "history-export-popover-unfinished"));
    popover.formatButton("m4a").click();
    EXPECT_TRUE(popover.unfinishedTranscriptionNote().isHidden());
    popover.formatButton("html").click();
    EXPECT_FALSE(popover.unfinishedTranscriptionNote().isHidden());
}

TEST_F(ExportPopoverTests, WritesHTMLAndPDFWhereThePanelSaysThenClosesWithThePath) {
    writeSidecars("Hello there.", "Hello there.\n你好。");
    struct Case {
        const char* fmt;
        FilePanel::ContentType type;
        const char* proposed;
        const char* start;
    };
    for (const Case& c : {Case{"html", FilePanel::ContentType::html, "Q3-review-final-md-bilingual.html", "<!doctype html>"},
                          Case{"pdf", FilePanel::ContentType::pdf, "Q3-review-final-md-bilingual.pdf", "%PDF"}}) {
        steps.clear();
        panel.saveRequests.clear();
        ExportPopover& popover = show(row(true), "Q3 review: final.md");
        popover.setFormat(c.fmt);
        const auto destination = env.base() / "Exports" / (std::string("周会.") + c.fmt);
        std::filesystem::create_directories(destination.parent_path());
        panel.choice = destination;
        popover.exportButton().click();
        settle();
        ASSERT_EQ(panel.saveRequests.size(), 1u) << c.fmt;
        EXPECT_EQ(panel.saveRequests[0].title, "");
        EXPECT_EQ(panel.saveRequests[0].proposedName, c.proposed);
        EXPECT_EQ(panel.saveRequests[0].allowedType, c.type);
        EXPECT_TRUE(panel.saveRequests[0].canCreateDirectories);
        EXPECT_EQ(steps, (std::vector<std::string>{"dismiss", "saved: 已保存到：" + destination.string()})) << c.fmt;
        EXPECT_TRUE(HistoryTestEnvironment::read(destination).starts_with(c.start)) << c.fmt;
    }
}

TEST_F(ExportPopoverTests, CancelAFailedWriteAndMissingTextKeepThePopoverOpen) {
    writeSidecars("Hello there.", "");
    ExportPopover& popover = show(row(false), "周会");
    popover.setFormat("html");

    // Cancelled: nothing at all.
    exportAndSettle(popover);
    EXPECT_EQ(panel.saveRequests.size(), 1u);
    EXPECT_EQ(panel.saveRequests[0].proposedName, "周会.html");
    EXPECT_TRUE(steps.empty());

    // A folder that does not exist.
    panel.choice = env.base() / "missing" / "周会.html";
    exportAndSettle(popover);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].starts_with("failed: HTML 导出失败：")) << steps[0];
    EXPECT_FALSE(std::filesystem::exists(*panel.choice));

    // The history's own files are refused and stay as they were.
    steps.clear();
    popover.setFormat("pdf");
    const std::string index = R"({"recordings":[]})";
    HistoryTestEnvironment::write(env.base() / "recordings.json", index);
    panel.choice = env.base() / "recordings.json";
    exportAndSettle(popover);
    EXPECT_EQ(steps, std::vector<std::string>{"failed: PDF 导出失败：不能覆盖录音库中的文件。"});
    EXPECT_EQ(HistoryTestEnvironment::read(env.base() / "recordings.json"), index);
    steps.clear();
    panel.choice = env.catalog.paths().transcriptURL(id);
    popover.setFormat("html");
    exportAndSettle(popover);
    EXPECT_EQ(steps, std::vector<std::string>{"failed: HTML 导出失败：不能覆盖录音库中的文件。"});
    EXPECT_EQ(HistoryTestEnvironment::read(env.catalog.paths().transcriptURL(id)), "Hello there.");

    // Nothing to export: the message, and no panel.
    steps.clear();
    panel.saveRequests.clear();
    popover.setContent(1);
    exportAndSettle(popover);
    EXPECT_EQ(steps, std::vector<std::string>{"failed: 这条录音没有已保存译文，无法导出双语 HTML。"});
    std::filesystem::remove(env.catalog.paths().transcriptURL(id));
    ExportPopover& reopened = show(row(false), "周会");
    reopened.setFormat("pdf");
    steps.clear();
    exportAndSettle(reopened);
    EXPECT_EQ(steps, std::vector<std::string>{"failed: 这条录音没有识别文本。"});
    EXPECT_TRUE(panel.saveRequests.empty());
    EXPECT_FALSE(reopened.exportButton().isEnabled());
}

// The transcript files are read on the worker, never on the GUI thread: until they are, HTML and PDF wait (M4A needs
// none of them), and a popover closed meanwhile drops what its read finds.
TEST_F(ExportPopoverTests, TheTranscriptIsReadOnTheWorkerBeforeADocumentCanBeExported) {
    writeSidecars("Hello there.", "");
    ExportPopover& popover = show(row(false), "周会", false);
    EXPECT_FALSE(popover.exportButton().isEnabled());
    env.main.runUntilIdle();  // the read is handed to the worker; nothing has read the files yet
    EXPECT_FALSE(popover.exportButton().isEnabled());
    popover.runExport();
    EXPECT_TRUE(panel.saveRequests.empty());
    EXPECT_TRUE(steps.empty());
    popover.setFormat("m4a");
    EXPECT_TRUE(popover.exportButton().isEnabled());
    popover.setFormat("pdf");

    ASSERT_GT(worker.runUntilIdle(), 0u);
    EXPECT_FALSE(popover.exportButton().isEnabled());
    env.main.runUntilIdle();
    EXPECT_TRUE(popover.exportButton().isEnabled());
    exportAndSettle(popover);
    EXPECT_EQ(panel.saveRequests.size(), 1u);

    // Closed while its read is on the worker.
    show(row(false), "周会", false);
    env.main.runUntilIdle();
    host.reset();
    settle();
    EXPECT_EQ(panel.saveRequests.size(), 1u);
}

TEST_F(ExportPopoverTests, M4AClosesThePopoverAndHandsOverToTheAudioExport) {
    ExportPopover& popover = show(row(true));
    popover.setFormat("m4a");
    popover.exportButton().click();
    EXPECT_EQ(steps, (std::vector<std::string>{"dismiss", "exportAudio"}));
    EXPECT_TRUE(panel.saveRequests.empty());
}

// A long transcript is written on the worker: meanwhile the popover says how far the PDF has got, in whole
// percentages that never go back, and takes no other export; then it closes with the path.
TEST_F(ExportPopoverTests, ALongPDFShowsItsProgressWhileTheWorkerWritesIt) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "Sentence " + std::to_string(i) + " of a long lecture, said slowly.\n";
    writeSidecars(text, "");
    ExportPopover& popover = show(row(false));
    popover.setFormat("pdf");
    const auto destination = env.base() / "lecture.pdf";
    panel.choice = destination;
    popover.exportButton().click();
    EXPECT_EQ(popover.progressLine().text().toStdString(), "正在导出 PDF…");
    EXPECT_TRUE(popover.progressLine().isVisible());
    EXPECT_FALSE(popover.exportButton().isEnabled());
    EXPECT_FALSE(popover.formatButton("html").isEnabled());
    host->adjustSize();
    EXPECT_TRUE(testing::saveScreenshots(*host, "history-export-popover-progress"));
    popover.runExport();  // refused while one is under way
    EXPECT_EQ(panel.saveRequests.size(), 1u);
    EXPECT_TRUE(steps.empty());

    env.main.runUntilIdle();  // the export's task hands its work to the worker
    ASSERT_GT(worker.runUntilIdle(), 0u);
    std::vector<int> shown;
    while (steps.empty() && env.main.runOne()) {
        const auto line = popover.progressLine().text().toStdString();
        const auto space = line.rfind(' ');
        if (popover.progressLine().isVisible() && space != std::string::npos && line.ends_with('%')) {
            shown.push_back(std::stoi(line.substr(space + 1)));
        }
    }
    ASSERT_GE(shown.size(), 3u) << "a PDF of several pages shows several steps";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 100);
    settle();
    EXPECT_EQ(steps, (std::vector<std::string>{"dismiss", "saved: 已保存到：" + destination.string()}));
    EXPECT_TRUE(HistoryTestEnvironment::read(destination).starts_with("%PDF"));
    EXPECT_TRUE(popover.progressLine().isHidden());
}

// Opened, the popover is a part of its window that a screen reader reads as the dialog 导出, with the focus in it:
// the formats are radio buttons with the chosen one checked, the actions buttons. Tab stays inside; Escape closes it
// and gives the focus back to the button that opened it.
TEST_F(ExportPopoverTests, ThePopoverIsADialogOfItsWindowThatTakesAndGivesBackTheFocus) {
    writeSidecars("Hello there.\n", "");
    HistoryDetailTitleBar& titleBar = showInWindow(row(false));
    titleBar.exportButton().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&titleBar.exportButton(), Qt::Key_Space);
    ASSERT_TRUE(testing::processEventsUntil([&] { return titleBar.showsExport(); }));
    settle();
    InWindowPopover* popover = titleBar.exportPopover();
    EXPECT_EQ(popover->window(), window.get());
    EXPECT_TRUE(window->rect().contains(popover->geometry())) << "it fits inside the window";

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(popover);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name).toStdString(), "导出");
    QAccessibleInterface* above = dialog->parent();
    while (above != nullptr && above->object() != window.get()) above = above->parent();
    EXPECT_NE(above, nullptr) << "the dialog is in its window's tree";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(popover->isAncestorOf(QApplication::focusWidget())) << "the focus moved into the popover";

    ExportPopover& content = contentOf(titleBar);
    for (const char* fmt : {"html", "pdf", "m4a"}) {
        QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(&content.formatButton(fmt));
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->role(), QAccessible::RadioButton) << fmt;
        EXPECT_EQ(choice->text(QAccessible::Name), QString::fromLatin1(fmt).toUpper());
        EXPECT_EQ(choice->state().checked, std::string_view(fmt) == "pdf") << fmt;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&content.exportButton())->role(), QAccessible::Button);
    EXPECT_EQ(testing::unnamedAccessibleControls(*window), "");
    // Tab from the content lands on the chosen format, PDF, not on the first one: the formats are one stop.
    QWidget* const first = QApplication::focusWidget();
    QWidget* reachedFormat = nullptr;
    for (int step = 0; step < 6 && reachedFormat == nullptr; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (const char* fmt : {"html", "pdf", "m4a"}) {
            if (QApplication::focusWidget() == &content.formatButton(fmt)) reachedFormat = &content.formatButton(fmt);
        }
    }
    EXPECT_EQ(reachedFormat, &content.formatButton("pdf"));
    first->setFocus(Qt::TabFocusReason);
    // The arrows move the choice as among radio buttons.
    content.formatButton("pdf").setFocus(Qt::TabFocusReason);
    QTest::keyClick(&content.formatButton("pdf"), Qt::Key_Right);
    EXPECT_EQ(content.selection().fmt, "m4a");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&content.formatButton("m4a"))->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&content.formatButton("pdf"))->state().checked);

    // Tab goes round the popover's controls and never leaves it.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(popover->isAncestorOf(QApplication::focusWidget())) << "Tab " << step;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(titleBar.showsExport());
    EXPECT_EQ(QApplication::focusWidget(), &titleBar.exportButton());

    // A press elsewhere in the window closes it too.
    titleBar.toggleExport();
    ASSERT_TRUE(titleBar.showsExport());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, window->height() - 20));
    EXPECT_FALSE(titleBar.showsExport());
}

// The save panel comes and goes over the window: the popover stays open, and the export's progress is drawn in it,
// in the window, until the file is written. Closed and opened again meanwhile, it is the same popover, showing the
// same export and its progress, not fresh choices.
TEST_F(ExportPopoverTests, AnExportShowsItsProgressInTheWindowAcrossTheSavePanel) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Sentence " + std::to_string(i) + " of a long lecture, said slowly.\n";
    writeSidecars(text, "");
    HistoryDetailTitleBar& titleBar = showInWindow(row(false));
    titleBar.toggleExport();
    settle();
    ExportPopover* content = &contentOf(titleBar);
    const QPointer<ExportPopover> first(content);
    content->formatButton("html").click();
    content->formatButton("pdf").click();
    const auto destination = env.base() / "lecture.pdf";
    panel.choice = destination;
    panel.whileShown = [&] {
        QDialog savePanel(window.get());
        savePanel.setModal(true);
        savePanel.resize(400, 300);
        savePanel.show();
        QApplication::processEvents();
        savePanel.close();
        // The desktop gives the activation back to the window the panel came from.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    };
    content->exportButton().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&content->exportButton(), Qt::Key_Return);
    ASSERT_EQ(panel.saveRequests.size(), 1u);
    ASSERT_TRUE(titleBar.showsExport()) << "the save panel closed the popover";

    // The first whole percentage arrives from the worker.
    env.main.runUntilIdle();
    ASSERT_GT(worker.runUntilIdle(), 0u);
    while (!content->progressLine().text().endsWith(QLatin1Char('%')) && env.main.runOne()) {
    }
    const QString line = content->progressLine().text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("正在导出 PDF… "))) << line.toStdString();
    ASSERT_TRUE(content->progressLine().isVisible());

    // What the window shows: the progress line's text is drawn where the line lies.
    const auto drawnAt = [&](const QWidget& part) {
        const QImage shown = window->grab().toImage();
        const QRect area(part.mapTo(window.get(), QPoint(0, 0)), part.size());
        const QColor background = shown.pixelColor(area.left() - 2, area.center().y());
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                if (std::abs(pixel.lightness() - background.lightness()) > 40) ++ink;
            }
        }
        return ink;
    };
    EXPECT_GT(drawnAt(content->progressLine()), 30) << "the progress line is not drawn in the window";
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-export-progress-in-window"));

    // Closed and opened again while it writes: the same export, its choice and its progress.
    // Its controls wait for the export: the popover itself keeps the keyboard, so Escape still reaches it.
    ASSERT_EQ(QApplication::focusWidget(), titleBar.exportPopover());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(titleBar.showsExport());
    titleBar.toggleExport();
    ASSERT_TRUE(titleBar.showsExport());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(&contentOf(titleBar), content);
    EXPECT_TRUE(content->formatButton("pdf").isChecked());
    EXPECT_TRUE(content->progressLine().isVisible());
    EXPECT_GT(drawnAt(content->progressLine()), 30);

    settle();
    EXPECT_FALSE(titleBar.showsExport());
    ASSERT_NE(titleBar.exportAlert(), nullptr);
    EXPECT_EQ(titleBar.exportAlert()->text().toStdString(), "导出完成");
    EXPECT_TRUE(HistoryTestEnvironment::read(destination).starts_with("%PDF"));
    titleBar.exportAlert()->close();

    // Once written, the next showing starts over.
    titleBar.toggleExport();
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(contentOf(titleBar).progressLine().isHidden());
}

}  // namespace
}  // namespace lumenvale
