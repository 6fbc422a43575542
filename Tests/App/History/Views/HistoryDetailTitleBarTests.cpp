/*
 * Drives a history title bar on its own, with a test fixture standing in for the window that would
 * own it. Each test builds a bar from a set of inputs, clicks its buttons or types into its note
 * field, then reads both the bar and what its callbacks left in the fixture. Opening the export
 * popover hands the fixture a set of actions, which the tests call by hand to play the outcome of
 * an export. Time is virtual and log events are collected in memory, so resets and records can be
 * checked exactly.
 */
#include "App/History/Views/HistoryDetailTitleBar.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Export/HistoryTranscriptExportSelection.hpp"
#include "App/History/Views/HistoryRow.hpp"
#include "App/History/Views/HistoryTitlebarIconButton.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/App/Support/QtLabelLines.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Delivers the press straight to the widget and returns once it is handled, so the widget needs no
// focus. No release follows.
void pressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// Bars are locals of the test bodies, so they are destroyed before the fixture members that their
// callbacks write to through this.
class HistoryDetailTitleBarTests : public ::testing::Test {
protected:
    // The date, time and length are ready-made strings, so the expected titles depend on no time
    // zone or formatter. The id is fixed because a test looks for it in the log.
    static HistoryItem row(bool live = false) {
        HistoryItem item;
        item.id = HistoryTestEnvironment::uuid(1);
        item.recordingID = item.id;
        item.live = live;
        item.date = "2025年3月7日";
        item.time = "21:04:05";
        item.dur = "01:35";
        return item;
    }

    // The callbacks change the fixture's copy of the inputs, which is never fed back to the bar.
    // What a bar shows after an edit therefore comes from its own state or from an explicit
    // setInputs. A second call replaces the fixture's copy, while an earlier bar still writes to
    // the same one.
    std::unique_ptr<HistoryDetailTitleBar> make(HistoryDetailTitleBar::Inputs in) {
        // Copied first, because the parameter is moved into the bar below.
        inputs = in;
        return std::make_unique<HistoryDetailTitleBar>(
            HistoryDetailTitleBar::Environment{
                .timers = timers,
                .events = events,
                .writeNote = [this](const std::string& note) { notes.push_back(note); inputs.note = note; },
                .writeEditingNote = [this](bool editing) { inputs.isEditingNote = editing; },
                .writeShowTranslation = [this](bool show) { inputs.showTranslation = show; },
                .exportAudio =
                    [this](HistoryDetailTitleBar::ExportCompletion done) { audioExportDone = std::move(done); },
                .makeExportContent =
                    [this](HistoryDetailTitleBar::ExportActions given, QWidget* parent) {
                        // Kept so that a test can call alert, exportAudio and dismiss itself.
                        // Until the export content has been made, these actions are unset.
                        actions = std::move(given);
                        return new QLabel(parent);
                    },
            },
            std::move(in));
    }

    // Returns copies in the order they were logged, so the result is a snapshot: ask again after a
    // further action.
    std::vector<nlohmann::json> records(std::string_view name) const {
        std::vector<nlohmann::json> found;
        for (const auto& [recorded, fields] : runtimeRecords) {
            if (recorded == name) found.push_back(fields);
        }
        return found;
    }

    // Qt needs its application object before the first widget is created; as a fixture member it
    // is there before a test body runs.
    QApplication& application = testing::qtTestApplication();
    VirtualClock clock;
    // Runs on the clock above, which must be declared first. Timers come due through advance, not
    // through real waiting.
    ManualTimerService timers{clock};
    // Declared before the event log, whose sink appends to it, so it is built earlier and
    // destroyed later.
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    HistoryEventLog events{{HistoryTestEnvironment::runtimeEvent(),
                            [this](std::string_view name, const nlohmann::json& fields) {
                                // The name arrives as a view, so it is copied into a string that
                                // can outlive the call.
                                runtimeRecords.emplace_back(std::string(name), fields);
                            },
                            {}}};
    HistoryDetailTitleBar::Inputs inputs;
    std::vector<std::string> notes;
    HistoryDetailTitleBar::ExportActions actions;
    HistoryDetailTitleBar::ExportCompletion audioExportDone;
};

TEST_F(HistoryDetailTitleBarTests, TheTitleIsTheNoteOrTheStartTimeAsPlainText) {
    struct Case {
        std::string note, title, subtitle;
    };
    // Without a note the time is the title and the subtitle has just date and length. With a note
    // the time moves into the subtitle, so it is shown in both cases.
    const Case cases[] = {
        {"", "21:04:05", "2025年3月7日 · 01:35"},
        {"<b>周会</b>", "<b>周会</b>", "2025年3月7日 21:04:05 · 01:35"},
    };
    for (const auto& c : cases) {
        auto bar = make({.row = row(), .note = c.note});
        EXPECT_EQ(bar->shownTitle().toStdString(), c.title);
        EXPECT_EQ(bar->subtitleLine().toStdString(), c.subtitle);
        // A QLabel left at its default format would take the tags in the second note as markup and
        // hide them.
        EXPECT_EQ(bar->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    }
    // Pins the separator to the code point U+00B7, since similar dots are hard to tell apart in
    // the literals above.
    EXPECT_NE(HistoryDetailTitleBar::subtitleText(row(), "").find("\u00B7"), std::string::npos);

    auto bar = make({.row = row()});
    EXPECT_EQ(bar->trailingPadding(), 60);
    // The padding has to follow new inputs on an existing bar, not just those given at
    // construction.
    bar->setInputs({.row = row(), .isWordStatsInspectorPresented = true});
    EXPECT_EQ(bar->trailingPadding(), 14);
}

TEST_F(HistoryDetailTitleBarTests, ANoteWithLineBreaksIsDrawnOnOneLineAsTheListRowJoinsIt) {
    const auto titlePicture = [this](const std::string& note) {
        auto bar = make({.row = row(), .note = note});
        // One fixed size for every picture, so that a difference in pixels can come from the text
        // alone.
        bar->resize(560, HistoryDetailTitleBar::barHeight);
        bar->show();
        // Lets the layout and first paint happen before the button is grabbed.
        QApplication::processEvents();
        const QImage picture = bar->titleButton().grab().toImage();
        return std::make_pair(bar->shownTitle(), picture);
    };
    const auto [joinedText, joined] = titlePicture("周会 第二行");
    // Two null images compare equal, so without this check a failed grab would let the comparison
    // below pass.
    ASSERT_FALSE(joined.isNull());
    // A line feed and a carriage return with line feed must each become one space; two spaces for
    // the pair would change both text and pixels.
    for (const char* note : {"周会\n第二行", "周会\r\n第二行"}) {
        SCOPED_TRACE(note);
        const auto [text, picture] = titlePicture(note);
        EXPECT_EQ(text, joinedText);
        // Same pixels as the joined note: one line, nothing of a second line clipped at the bottom.
        EXPECT_EQ(picture, joined);
    }
    HistoryItem item = row();
    item.note = "周会\n第二行";
    // Ties the title to the sidebar row: both must join the same note into the same string.
    EXPECT_EQ(HistoryRow::singleLine(HistoryRow::noteText(item)), joinedText);
}

TEST_F(HistoryDetailTitleBarTests, ReturnStoresTheTrimmedNoteAndEscapeOrAnOutsideChangeDiscardsIt) {
    auto bar = make({.row = row(), .note = "旧"});
    bar->titleButton().click();
    ASSERT_TRUE(bar->showsNoteField());
    EXPECT_TRUE(inputs.isEditingNote);
    EXPECT_EQ(bar->noteField().text(), "旧");
    ASSERT_EQ(records("detail.noteEditStarted").size(), 1u);
    // Counted in characters, not bytes: the old note is one character but three bytes in UTF-8.
    EXPECT_EQ(records("detail.noteEditStarted")[0]["noteCharacters"], 1);

    bar->noteField().setText("  周会 \n");
    pressKey(bar->noteField(), Qt::Key_Return);
    // Comparing the whole list also proves that Return wrote the note once.
    EXPECT_EQ(notes, std::vector<std::string>{"周会"});
    EXPECT_FALSE(bar->showsNoteField());
    EXPECT_FALSE(inputs.isEditingNote);
    // The fixture sent no new inputs, so the bar has taken over the committed note by itself.
    EXPECT_EQ(bar->shownTitle(), "周会");

    // Escape after typing leaves the note alone, and the next edit starts from it.
    bar->beginEditingNote();
    bar->noteField().setText("草稿");
    pressKey(bar->noteField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->showsNoteField());
    EXPECT_EQ(notes.size(), 1u);
    bar->beginEditingNote();
    EXPECT_EQ(bar->noteField().text(), "周会");

    // The window ends editing (another selection, Escape in the window): the draft is dropped.
    bar->noteField().setText("草稿");
    // Starts from the bar's own inputs, which already hold the committed note, so the editing flag
    // is the one thing that changes.
    auto outside = bar->inputs();
    outside.isEditingNote = false;
    bar->setInputs(outside);
    EXPECT_FALSE(bar->showsNoteField());
    EXPECT_EQ(bar->noteField().text(), "周会");
    EXPECT_EQ(notes.size(), 1u);

    // Only spaces and line breaks clear the note; the title falls back to the time.
    bar->beginEditingNote();
    bar->noteField().setText(" \n ");
    bar->commitNote();
    // Clearing is a write of an empty string, not a skipped write; otherwise the old note would
    // stay stored.
    EXPECT_EQ(notes.back(), "");
    EXPECT_EQ(bar->shownTitle(), "21:04:05");

    // A live row is never edited.
    auto live = make({.row = row(true), .note = "录音中"});
    EXPECT_FALSE(live->titleButton().isEnabled());
    live->beginEditingNote();
    EXPECT_FALSE(live->showsNoteField());
    // Building the live bar replaced the fixture's inputs, so this reads the state since then and
    // not what the earlier edits left.
    EXPECT_FALSE(inputs.isEditingNote);
}

TEST_F(HistoryDetailTitleBarTests, TheButtonsFollowTheirTable) {
    struct Case {
        const char* name;
        bool bilingual, showTranslation, live;
        bool translationActive, translationDisabled;
        const char* translationHelp;
        const char* copyHelp;
    };
    // The translation is active when the transcript is bilingual and showTranslation is set, and
    // the copy help names both languages in just that case. The button is disabled without a
    // bilingual transcript or on a live row. So the third case is inactive although
    // showTranslation is true, and the live one stays active although it cannot be pressed.
    const Case cases[] = {
        {"bilingual shown", true, true, false, true, false, "隐藏译文", "复制原文和译文"},
        {"bilingual hidden", true, false, false, false, false, "显示译文", "复制原文"},
        {"no bilingual", false, true, false, false, true, "这条录音没有保存译文", "复制原文"},
        {"live", true, true, true, true, true, "隐藏译文", "复制原文和译文"},
    };
    for (const auto& c : cases) {
        auto bar = make({.row = row(c.live), .showTranslation = c.showTranslation, .hasBilingualTranscript = c.bilingual});
        EXPECT_EQ(bar->translationButton().isActive(), c.translationActive) << c.name;
        EXPECT_EQ(!bar->translationButton().isEnabled(), c.translationDisabled) << c.name;
        EXPECT_EQ(bar->translationButton().toolTip().toStdString(), c.translationHelp) << c.name;
        EXPECT_EQ(bar->copyButton().toolTip().toStdString(), c.copyHelp) << c.name;
        EXPECT_EQ(bar->copyButton().isEnabled(), !c.live) << c.name;
        EXPECT_EQ(bar->exportButton().isEnabled(), !c.live) << c.name;
    }
    EXPECT_DOUBLE_EQ(HistoryTitlebarIconButton::opacity(true), 0.52);

    auto bar = make({.row = row(), .showTranslation = true, .hasBilingualTranscript = true});
    bar->translationButton().click();
    EXPECT_FALSE(inputs.showTranslation);
    const auto toggles = records("detail.translationToggle");
    ASSERT_EQ(toggles.size(), 1u);
    // The record carries the value after the click, not the one before it.
    EXPECT_EQ(toggles[0]["showTranslation"], false);
    EXPECT_EQ(toggles[0]["recordingID"], HistoryTestEnvironment::uuid(1).uuidString());
}

TEST_F(HistoryDetailTitleBarTests, EachCopyHasItsOwnResetAfterOnePointFourSeconds) {
    auto empty = make({.row = row()});
    // With no text to copy, the call must neither show the confirmation nor log a copy.
    empty->copyTranscript();
    EXPECT_FALSE(empty->isCopied());
    EXPECT_TRUE(records("detail.copyTranscript").empty());

    auto bar = make({.row = row(), .copyText = "第一句。\nFirst."});
    bar->copyButton().click();
    EXPECT_TRUE(bar->isCopied());
    EXPECT_EQ(std::get<LucideIconKind>(bar->copyButton().icon()), LucideIconKind::check);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "第一句。\nFirst.");
    // Four characters in the first line, one line break and six in the second make 11; in UTF-8
    // bytes it would be 19.
    EXPECT_EQ(records("detail.copyTranscript").back()["copyCharacters"], 11);
    timers.advance(0.5);
    bar->copyButton().click();
    // Now 0.5 + 0.89 = 1.39 s after the first press, just short of its reset at 1.4 s. The next
    // step reaches 1.41 s, while the second press, made at 0.5 s, has its own reset due at 1.9 s.
    timers.advance(0.89);
    EXPECT_TRUE(bar->isCopied());
    // The first press's reset ends the confirmation although the second was 0.9 s ago.
    timers.advance(0.02);
    EXPECT_FALSE(bar->isCopied());
    EXPECT_EQ(std::get<LucideIconKind>(bar->copyButton().icon()), LucideIconKind::copy);
    // At 1.91 s the second press's reset is due as well and must leave the button as it is.
    timers.advance(0.5);
    EXPECT_FALSE(bar->isCopied());
}

TEST_F(HistoryDetailTitleBarTests, TheSavedAlertIsWideEnoughForItsPathAndBreaksItAtSeparators) {
    auto bar = make({.row = row()});
    bar->show();
    // Opening the popover makes the export content, which is what fills in actions.
    bar->exportButton().click();
    ASSERT_TRUE(actions.alert);
    struct Case {
        const char* name;
        std::string path;
        int lines;
    };
    const Case cases[] = {
        {"a usual path", "/home/someone/文档/周会 2026-03-07.pdf", 1},
        {"a long path", "/home/someone/Documents/Lumenvale exports/planning/2026-03-07 Weekly_planning_meeting_notes.pdf",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.alert(HistoryTranscriptExportSelection::savedMessage(c.path), true);
        QMessageBox* alert = bar->exportAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(testing::processEventsUntil([&] { return alert->isVisible(); }));
        QApplication::processEvents();
        // This is the object name Qt itself gives the label with a message box's informative text.
        auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(message, nullptr);
        const QStringList lines = testing::shownLines(*message);
        EXPECT_EQ(lines.size(), c.lines) << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(testing::linesTall(*message), c.lines);
        // A line ends at a separator or a space, never inside a folder's or the file's name.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            // The zero-width space U+200B marks where the path may break. It does not count as
            // white space, so trimmed leaves it and it has to be removed separately before looking
            // for the slash.
            const QString end = lines[i].trimmed().remove(QChar(0x200B));
            // The space is looked for in the untrimmed line, because end has already lost it.
            EXPECT_TRUE(end.endsWith(QLatin1Char('/')) || lines[i].endsWith(QLatin1Char(' ')))
                << lines[i].toStdString();
        }
        // Read without the break marks, the path is the saved one.
        EXPECT_TRUE(message->text().remove(QChar(0x200B)).endsWith(QString::fromStdString(c.path)));
        EXPECT_LE(alert->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
        if (c.lines == 2) {
            EXPECT_TRUE(testing::saveScreenshots(*alert, "history-export-saved-alert"));
        }
        // Closes this alert so that the next case finds its own.
        alert->buttons()[0]->click();
        QApplication::processEvents();
    }
}

TEST_F(HistoryDetailTitleBarTests, TheExportAlertIsTitledByTheOutcome) {
    auto bar = make({.row = row()});
    bar->exportButton().click();
    ASSERT_TRUE(bar->showsExport());
    EXPECT_EQ(records("detail.exportPopoverToggle").back()["shown"], true);
    ASSERT_TRUE(actions.alert);

    struct Case {
        const char* name;
        std::function<void()> finish;
        const char* title;
    };
    // The first two outcomes are reported through alert. The third starts an audio export, whose
    // completion the fixture has stored, and finishes it with a failure.
    const Case cases[] = {
        {"saved", [&] { actions.alert("已导出到 <b>周会</b>.pdf", true); }, "导出完成"},
        {"nothing to export", [&] { actions.alert("没有可导出的文字。", false); }, "导出失败"},
        {"audio failed",
         [&] {
             actions.exportAudio();
             // A failed assertion here leaves just the lambda; the loop then stops because no
             // alert is open.
             ASSERT_TRUE(audioExportDone);
             audioExportDone("找不到录音文件。", false);
         },
         "导出失败"},
    };
    for (const auto& c : cases) {
        c.finish();
        QMessageBox* alert = bar->exportAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        EXPECT_EQ(alert->text().toStdString(), c.title) << c.name;
        auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(informative, nullptr);
        // The saved message holds a file name with tags in it, which must be read as they stand.
        EXPECT_EQ(informative->textFormat(), Qt::PlainText) << c.name;
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->buttons()[0]->text(), "好");
        alert->buttons()[0]->click();
        QApplication::processEvents();
        // The alert must be gone before the next case, or its title could be mistaken for the next
        // outcome's.
        EXPECT_EQ(bar->exportAlert(), nullptr) << c.name;
    }

    actions.dismiss();
    EXPECT_FALSE(bar->showsExport());
}

}  // namespace
}  // namespace lumenvale

namespace lumenvale {
namespace {

// The export popover opens by the keyboard too, a screen reader finds its button by name, and Escape closes it.
TEST_F(HistoryDetailTitleBarTests, TheExportPopoverOpensFromItsNamedButtonAndEscapeClosesIt) {
    auto bar = make({.row = row()});
    bar->show();
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&bar->exportButton());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
    EXPECT_NE(bar->exportButton().focusPolicy() & Qt::TabFocus, 0);
    // A screen reader's press animates the click, as a button's press does.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // An animated click holds the button down briefly before releasing it, so the popover opens
    // later, from the event loop.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->showsExport(); }));
    QWidget* popover = bar->exportPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return popover->isVisible(); }));
    // Escape goes to the widget that has the keyboard if it lies inside the popover. Otherwise, as
    // when the platform has not given the popover focus, it goes to the popover itself.
    QWidget* target = QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == popover
                          ? QApplication::focusWidget()
                          : popover;
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !popover->isVisible(); }));
}

}  // namespace
}  // namespace lumenvale
