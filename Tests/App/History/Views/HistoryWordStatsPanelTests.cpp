/*
 * Exercises the word statistics panel, mostly inside a complete history window and sometimes
 * alone, by sending it mouse and key events and reading back its model, widgets and pixels. The
 * fixture writes recordings to a test catalogue, then builds the window model, the window and,
 * through factories, the detail pane with its transcript and panel. Queued work runs when a test
 * drains the executors, and the virtual timers move when a test advances them. Tests therefore
 * record first, make the window second, and alternate advancing with settling before they check.
 */
#include "App/History/Views/WordStats/HistoryWordStatsPanel.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <typeinfo>

#include "App/History/Views/AudioProgressBar.hpp"
#include "App/History/Views/HistoryDetailView.hpp"
#include "App/History/Views/HistoryPlayerBar.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/History/Views/HistoryTranscriptContent.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/History/Views/TimestampPlaybackChip.hpp"
#include "App/History/Views/WordStats/HistoryVocabularyList.hpp"
#include "App/History/Views/WordStats/HistoryVocabularySearchField.hpp"
#include "App/History/Views/WordStats/HistoryWordFormsPopover.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsOverview.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Views/Controls/ElidedLabel.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/PendingWindowMove.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Platform/Network/FakeHttpsFetcher.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/History/HistoryWindowModelCollaborators.hpp"
#include "Tests/App/History/WordStatsPanelRig.hpp"
#include "Tests/App/Support/QtAccessibilityEvents.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtCutWidgets.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/App/Words/CountingAlertSound.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace history_word_stats_panel_tests {

using Part = HistoryVocabularyList::Part;
using testing::WordStatsPanelRig;

// Saves /tmp/words-<name>.png for the notes, drawn over the window's background.
void shoot(QWidget& widget, const std::string& name) {
    // A new pixmap's contents are undefined, so it is filled before anything is drawn. With
    // DrawChildren as the sole flag the widget's own window background is not painted, and the
    // fill shows wherever no child draws.
    QPixmap image(widget.size());
    image.fill(Theme::bgWindow());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(QString::fromStdString("/tmp/words-" + name + ".png"));
}

// Takes `at` in the target's own coordinates and delivers the event synchronously, so the target's
// handler has finished when this returns. Work that the handler queued still needs a settle().
void sendMouse(QWidget* target, QEvent::Type type, QPointF at) {
    // Qt tells the button that caused an event from the buttons still held after it. A press has
    // left for both, a release has left and then none, and a move here has none for either, which
    // makes it a hover and not a drag.
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses and releases on the viewport, since a scroll area gets its mouse events there and
// partRect() is measured in it. Both events go to the same point, so the list sees one complete
// click.
void click(HistoryVocabularyList& list, int row, Part part) {
    // A row is clicked in its left padding, clear of the word and the controls.
    const QRectF rect = list.partRect(row, part);
    const QPointF at = part == Part::row ? QPointF(rect.left() + 4, rect.center().y()) : rect.center();
    // Checks that the list itself finds this part at the point before anything is sent, so a wrong
    // row fails here and not as a puzzling later state. The assertion leaves this helper alone;
    // the calling test goes on.
    ASSERT_EQ(list.hit(at), (std::pair{row, part}));
    sendMouse(list.viewport(), QEvent::MouseButtonPress, at);
    sendMouse(list.viewport(), QEvent::MouseButtonRelease, at);
}

// Gives the row's index in the filter chosen at the moment, or -1 when the word is not listed
// there. The index goes stale once a filter, a search or a mastered word changes the list, so look
// it up again after such a step.
int rowOf(HistoryVocabularyList& list, HistoryWordStatsPanel& panel, const std::string& lemma) {
    const auto& filtered = panel.model().filtered();
    for (std::size_t i = 0; i < filtered.size(); ++i) {
        if (filtered[i]->lemma == lemma) return static_cast<int>(i);
    }
    (void)list;
    return -1;
}

// The history window whose detail panes carry the transcript and the statistics panel as the application wires
// them, over a test vocabulary, with a statistics builder that knows "river", "run" and a few more.
class HistoryWordStatsPanelTests : public ::testing::Test {
protected:
    // Takes the window down before the model it refers to, then runs what both left queued on the
    // main executor. Doing this here, and not in the members' own destruction, means those tasks
    // still find the fixture's other members alive.
    ~HistoryWordStatsPanelTests() override {
        window.reset();
        model.reset();
        env.main.runUntilIdle();
    }

    // Hands out references to the fixture's fakes, for the window's factory and for tests that
    // build a bare panel. The panel's own delays run on `rig.timers`, while the pronunciation's
    // output plays on `playTimers`, so a test can advance one without the other.
    HistoryWordStatsPanel::Environment panelEnvironment() {
        return {.mainExecutor = env.main,
                .timers = rig.timers,
                .clock = rig.clock,
                .store = *rig.store,
                .preferences = rig.preferences,
                .committer = rig.committer,
                .pronunciation = {.mainExecutor = env.main,
                                  .worker = worker,
                                  .fetcher = fetcher,
                                  .makeOutput = FakeAudioOutput::factory(playTimers, output),
                                  .alert = alert},
                .opener = opener};
    }

    // Needs its recordings written beforehand by record(), so that the new model finds them. The
    // model is made first because the window's environment refers to it.
    void makeWindow() {
        model = std::make_unique<HistoryWindowModel>(with.environment(env));
        window = std::make_unique<HistoryWindowView>(HistoryWindowView::Environment{
            .view = *model,
            .makeDetail = [this](const HistoryItem& row, HistoryWindowModel& view, QWidget* parent) -> QWidget* {
                // The pane is given to its Qt parent, which deletes it. The factory runs for a row
                // of the window's choosing, so another recording can bring another pane.
                return new HistoryDetailView(
                    {
                        .detail = {.mainExecutor = env.main,
                                   .timers = playTimers,
                                   .clock = playClock,
                                   .outputs = FakeAudioOutput::factory(playTimers, output),
                                   .worker = worker,
                                   .catalog = env.catalog,
                                   .notifications = NotificationCenter::shared(),
                                   .events = with.events,
                                   .buildWordStats = riverStats,
                                   .wordStatsCache = &cache,
                                   .transcriptionProgress = &progress},
                        .view = view,
                        .ticker = ticker,
                        .makeTranscriptContent =
                            [this](HistoryDetail& detail, QWidget* area) -> QWidget* {
                            return HistoryTranscriptContent::forDetail(
                                detail,
                                {.model = {.mainExecutor = env.main,
                                           .clock = playClock,
                                           .events = with.events,
                                           .audio = detail.audio()},
                                 .timers = playTimers},
                                area);
                        },
                        .makeWordStatsPanel =
                            [this](HistoryDetail& detail, QWidget* area) -> QWidget* {
                            // The panel shares the ticker with the pane around it, so one advance
                            // of `playTimers` moves the beat for both.
                            return HistoryWordStatsPanel::forDetail(detail, panelEnvironment(), ticker, area);
                        },
                    },
                    row, parent);
            },
        });
        window->setWindowTitle(QStringLiteral("历史记录"));
        window->resize(1100, 640);
        window->show();
        // Settling before and after the advance matters: the first lets the shown window set its
        // timers, the advance makes those due within 0.2 s fire, and the second runs the work they
        // queued.
        settle();
        with.timers.advance(0.2);
        settle();
    }

    // Runs Qt's events and both executors until a whole round finds nothing left to do. It does
    // not advance a virtual timer, so a test can use it to show that something waits for time and
    // not for queued work.
    void settle() {
        do {
            // The sum is the number of tasks that ran in this look; only a look that ran none,
            // with the model not busy, ends the wait. A worker task may queue a main one and the
            // other way round, so both must be empty together.
            ASSERT_TRUE(testing::processEventsUntil([&] {
                return env.main.runUntilIdle() + worker.runUntilIdle() == 0 && !model->isBusy();
            }));
            // Events handled here can queue executor work again, for example a repaint or a
            // deferred call. The loop's condition runs such work and, if there was any, starts
            // another round.
            QApplication::processEvents();
        } while (env.main.runUntilIdle() + worker.runUntilIdle() > 0);
    }

    // Lets the sidebar's and the inspector's slides end, the window's timers included.
    void settleSlides() {
        // Fires the timers that are due first, so that slides waiting on them are under way before
        // the wait below asks whether any is still running.
        with.timers.advance(0.5);
        settle();
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return !window->isSidebarAnimating() && !pane().isInspectorAnimating();
        }));
        // A second advance catches timers that were set while the slides ran.
        with.timers.advance(0.5);
        settle();
    }

    // Each word the list shows has the width of its text: none cut, none lost.
    static void expectWordsWhole(HistoryWordStatsPanel& panel) {
        // Covers the rows of the filter selected now and no others, so a caller who wants all
        // words must go through the filters. The row number serves as index into both the list and
        // the model's filtered entries.
        HistoryVocabularyList& list = *panel.list();
        // Must be the font the list draws its words in; with another size or weight the widths
        // compared below would mean nothing.
        const QFontMetricsF wordMetrics(Theme::font(15.5, Theme::Weight::semibold));
        const auto& filtered = panel.model().filtered();
        for (int row = 0; row < list.rowCount(); ++row) {
            const QString word =
                QString::fromStdString(panel.model().displayToken(*filtered[static_cast<std::size_t>(row)]));
            // The half pixel allows for rounding between the laid-out rectangle and the text's
            // fractional width: a word of 80.4 passes in a rectangle of 80, one of 81 does not.
            EXPECT_GE(list.partRect(row, Part::word).width() + 0.5, wordMetrics.horizontalAdvance(word))
                << word.toStdString() << " is cut";
        }
    }

    // A 30-second recording with its texts and word timeline, or without any text yet (`withTexts` false).
    void record(int n, bool withTexts = true, const std::string& note = {}) {
        // A true result would mean an error, hence the negated assertion. The directories must
        // exist before the sound and text files below are written into them.
        ASSERT_FALSE(env.catalog.prepareDirectoriesBlocking());
        RecordingMetadata entry;
        entry.id = HistoryTestEnvironment::uuid(n);
        // Each `n` gives its own id and its own start, one second apart per step, so recordings
        // have a definite order in time: number 2 starts after number 1.
        entry.startedAt = 1741352645 + n;
        entry.endedAt = entry.startedAt + 30;
        entry.duration = 30;
        entry.filePath = (env.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        if (!note.empty()) entry.note = note;
        // The sound is as long as the metadata says, 30 seconds at 16000 samples a second. The
        // file is written before the catalogue entry that points to it.
        testing::writeWav(entry.filePath, testing::sineAtLevel(-20, 30, 16000), 16000);
        ASSERT_TRUE(env.run(env.catalog.upsert(entry)));
        // Leaves a recording with sound and metadata alone, the state in which a transcription can
        // still be under way.
        if (!withTexts) return;
        HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(entry.id), source);
        HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(entry.id), bilingual);
        HistoryWordTimeline timeline;
        timeline.timingKind = "audioWord";
        // Makes one sentence for each of the four source lines, at 1 to 5, 7 to 11, 13 to 17 and
        // 19 to 23 seconds. All end before the recording's 30 seconds do, and the gaps keep them
        // from overlapping.
        for (int i = 0; i < 4; ++i) timeline.sentences.push_back({"", 1.0 + 6 * i, 5.0 + 6 * i, std::nullopt, ""});
        HistoryTestEnvironment::write(env.catalog.paths().wordTimelineURL(entry.id), timeline.toJSON().dump());
    }

    // The shown pane with its inspector open.
    HistoryWordStatsPanel& openPanel() {
        // The order counts: the recording has to be there when the window is made, and the
        // inspector is opened through the model, as the rest of the application would see it. The
        // 0.3 s lets its opening get past the window's timers.
        record(1);
        makeWindow();
        model->setWordStatsInspectorPresented(true);
        with.timers.advance(0.3);
        settle();
        // Looked up below the inspector's column, so a panel that ended up elsewhere in the window
        // would not be found.
        auto* panel = pane().inspectorColumn().findChild<HistoryWordStatsPanel*>();
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // Looks the pane up at each call. A reference kept from before another recording was chosen
    // may belong to a pane that is gone, so ask again after such a change.
    HistoryDetailView& pane() { return *dynamic_cast<HistoryDetailView*>(window->detailPane()); }
    // Valid once the shown pane has built its transcript content; a recording without texts has no
    // promise of one.
    HistoryTranscriptContent& transcript() { return *pane().transcriptArea().findChild<HistoryTranscriptContent*>(); }

    // The tests depend on these exact letters. "river" covers characters 20 to 25 of the first
    // line and "River" 10 to 15 of the third, which are the focused ranges expected later; the
    // second line has no such word.
    const std::string source =
        "We walked along the river this morning.\nThe water was cold and clear.\n"
        "Later the River flooded the old road.\nEvery river finds the sea.\n";
    // Each pair repeats a source line word for word above its translation, with an empty line
    // between pairs, so sentence numbers agree in both files.
    const std::string bilingual =
        "We walked along the river this morning.\n今天早上我们沿着河边散步。\n\n"
        "The water was cold and clear.\n水又冷又清。\n\n"
        "Later the River flooded the old road.\n后来河水淹没了旧路。\n\n"
        "Every river finds the sea.\n每条河都流向大海。";
    // Stands in for the real counting: it ignores the text and returns fixed figures, taking only
    // the number of sentences and the duration from its caller. Changing a word or count here
    // shifts the rows, totals and search results the tests name.
    HistoryWordStatsInspectorModel::Builder riverStats = [](std::string_view, std::optional<int> sentences,
                                                            std::optional<double> duration) {
        HistoryWordStats stats;
        stats.languageCode = "en";
        stats.tokenCount = 27;
        stats.sentenceCount = sentences.value_or(0);
        stats.durationSeconds = duration;
        // 27 tokens over 4 sentences. With the recording's 30 seconds the same 27 tokens give the
        // 54 words a minute that the overview is expected to show.
        stats.averageTokensPerSentence = 6.75;
        HistoryWordStats::VocabularyEntry river;
        river.lemma = "river";
        river.count = 3;
        river.forms = {{.rank = 1, .token = "river", .count = 3}};
        // Each occurrence is the sentence, the word's place in it and the form, both numbers from
        // zero. "We walked along the river" has it at place 4 of sentence 0; sentence 1 is skipped
        // because "river" is not in it.
        river.occurrences = {{0, 4, "river"}, {2, 2, "river"}, {3, 1, "river"}};
        stats.vocabularyEntries.push_back(river);
        auto run = WordStatsPanelRig::entry("run", {{"run", 3}, {"ran", 2}, {"runs", 2}});
        // Spreads the seven occurrences over the four sentences as 0, 1, 2, 3, 0, 1, 2, so that
        // every one points to a sentence the transcript has.
        for (std::size_t i = 0; i < run.occurrences.size(); ++i) run.occurrences[i].sentenceIndex = static_cast<int>(i % 4);
        stats.vocabularyEntries.push_back(run);
        stats.vocabularyEntries.push_back(WordStatsPanelRig::entry("apple"));
        stats.vocabularyEntries.push_back(WordStatsPanelRig::entry("morning", {{"morning", 1}}));
        stats.vocabularyEntries.push_back(WordStatsPanelRig::entry("flooded", {{"flooded", 1}}));
        // Too short to be counted as vocabulary, so it must not appear in the totals: six entries
        // go in and five are shown.
        stats.vocabularyEntries.push_back(WordStatsPanelRig::entry("go"));
        return stats;
    };

    // Declared first, so the time zone is set before the application and the models below are made
    // and put back after they are gone. Dates shown in the window then do not depend on the
    // machine.
    ScopedEnvironment zone{"TZ", "Asia/Shanghai"};
    QApplication& application = testing::qtTestApplication();
    HistoryTestEnvironment env;
    HistoryWindowModelCollaborators with;
    WordStatsPanelRig rig;
    ManualExecutor worker;
    // The declaration order here carries meaning: the timers refer to the clock and the ticker to
    // the timers, so each must be made after, and destroyed before, the one it uses.
    VirtualClock playClock;
    ManualTimerService playTimers{playClock};
    SharedTicker ticker{playTimers, 0.25};
    // Separate from the playback clock, so a test can let transcription time pass without a beat
    // of the ticker.
    VirtualClock progressClock;
    FileTranscriptionProgress progress{progressClock};
    // Shared by the player and the pronunciation, whose output factories both receive this one
    // record.
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    FakeHttpsFetcher fetcher;
    CountingAlertSound alert;
    testing::FakeDesktopOpener opener;
    HistoryWordStatsMemoryCache cache;
    // Empty until makeWindow() runs. The window comes after the model because it refers to it, and
    // so goes first if both are still there at the end.
    std::unique_ptr<HistoryWindowModel> model;
    std::unique_ptr<HistoryWindowView> window;
};

// While a recording is transcribed the inspector says how far it has got, read again on the window's beat.
TEST_F(HistoryWordStatsPanelTests, ATranscriptionsFiguresAreReadAgainOnTheWindowsBeat) {
    // No texts are written, and the transcription is begun before the window exists, so the
    // panel's first reading already finds it in progress.
    record(1, false);
    const Uuid id = HistoryTestEnvironment::uuid(1);
    progress.begin(id);
    makeWindow();
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    auto* panel = pane().inspectorColumn().findChild<HistoryWordStatsPanel*>();
    ASSERT_NE(panel, nullptr);
    // Looks only at visible labels, because the placeholder may hold a label for the progress line
    // before there is one to show. The labels are collected afresh at each call.
    const auto shows = [&](const QString& text) {
        const auto labels = panel->placeholderView()->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](QLabel* label) { return label->isVisible() && label->text() == text; });
    };
    ASSERT_TRUE(panel->placeholderView()->isVisible());
    EXPECT_TRUE(shows(QStringLiteral("正在转录原文")));

    progressClock.advance(120);
    // 6 of 30 is the 20% expected in the line below. Advancing the clock by 120 first gives the
    // transcription some elapsed time to go with its progress.
    progress.update(id, 6, 30);
    // The expected text comes from the same function that formats it for display; the check on its
    // beginning keeps the test from comparing two equally wrong or empty lines.
    const QString line = QString::fromStdString(FileTranscriptionProgress::line(*progress.shown(id)));
    ASSERT_TRUE(line.startsWith(QStringLiteral("已转录 20%"))) << line.toStdString();
    // Drains the queued work without moving a timer, so the new figures must not be visible yet.
    settle();
    EXPECT_FALSE(shows(line)) << "read again off the beat";
    // One reading interval, turned from milliseconds into the seconds the timers count in, is
    // enough for the ticker to bring the next reading.
    playTimers.advance(FileTranscriptionProgress::readIntervalMilliseconds / 1000.0);
    settle();
    EXPECT_TRUE(shows(line)) << line.toStdString();
}

// Tab and Shift+Tab through the whole window: the sidebar's column, then the detail's (its title bar, the
// transcript's chips, the player), then the inspector's, each stop named.
TEST_F(HistoryWordStatsPanelTests, TabReadsTheWindowColumnByColumnAndEveryStopIsNamed) {
    // Two recordings, so the sidebar has more than the shown one to offer.
    record(1);
    record(2);
    makeWindow();
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    // Loading takes several turns between worker, main executor and Qt, so each look settles
    // first. Tabbing starts once the audio is loaded, for otherwise the set of stops could change
    // during the walk.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        settle();
        return pane().detail().audio().isLoaded().get();
    }));
    // Qt reports a focus widget only for the active window, and activation may come some events
    // later, hence the wait.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == window.get(); }));
    QAbstractButton* first = nullptr;
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "收起录音列表") first = button;
    }
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    // Goes round until the first stop comes up again, which leaves the focus there. The limit of
    // 60 ends the walk should the focus get caught in a smaller ring that never returns to the
    // start.
    for (int step = 0; step < 60; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!stops.empty() && focused == stops.front()) break;
        stops.push_back(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        settle();
    }
    // Collects type and name of every stop, so a failure further down prints the whole walk and
    // not just the stop at fault.
    std::string walk;
    for (QWidget* stop : stops) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(stop);
        const QString name = node != nullptr ? node->text(QAccessible::Name) : QString();
        walk += std::string(typeid(*stop).name()) + " " + name.toStdString() + "\n";
        EXPECT_FALSE(name.isEmpty()) << typeid(*stop).name();
    }
    SCOPED_TRACE(walk);
    const int sidebarRight =
        window->sidebarList().mapTo(window.get(), QPoint(window->sidebarList().width(), 0)).x();
    const int inspectorLeft = pane().inspectorColumn().mapTo(window.get(), QPoint(0, 0)).x();
    // Sorts a stop by its horizontal middle: left of the sidebar's right edge is 0, left of the
    // inspector is 1, the rest is 2. The middle is used so that a control touching a column's edge
    // still counts to its own column.
    const auto column = [&](QWidget* stop) {
        const int x = stop->mapTo(window.get(), QPoint(stop->width() / 2, 0)).x();
        return x < sidebarRight ? 0 : x < inspectorLeft ? 1 : 2;
    };
    // Columns in order, and the four chips among the detail's stops in the transcript's order.
    int previous = 0;
    std::vector<int> chipRows;
    for (QWidget* stop : stops) {
        const int now = column(stop);
        EXPECT_GE(now, previous) << typeid(*stop).name();
        // Keeps the furthest column reached. In a walk 0, 1, 2, 1, 1 both later ones are reported,
        // where comparing neighbours would report just the first.
        previous = std::max(previous, now);
        if (auto* chip = dynamic_cast<TimestampPlaybackChip*>(stop)) chipRows.push_back(chip->mapTo(window.get(), QPoint()).y());
    }
    // One chip for each of the four sentences in the recorded timeline. Their heights in the
    // window must not decrease in the order Tab reached them.
    EXPECT_EQ(chipRows.size(), 4u);
    EXPECT_TRUE(std::is_sorted(chipRows.begin(), chipRows.end()));
    // The inspector's search box is a stop: Tab puts the keyboard in its text field.
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](QWidget* stop) {
        // The focus rests on the inner text field and not on the search box, so the box is
        // recognised as the parent. A stop without a parent gives null here and simply does not
        // match.
        auto* search = dynamic_cast<HistoryVocabularySearchField*>(stop->parentWidget());
        return search != nullptr && search->textField() == stop;
    }));
    // Shift+Tab walks the same stops back.
    for (std::size_t index = stops.size(); index-- > 0;) {
        // The forward walk ended on the first stop, so the first step back must reach the last:
        // with stops A, B, C the order is C, B, A.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settle();
        const std::size_t expected = index;
        if (QApplication::focusWidget() != stops[expected]) {
            // Stops at the first wrong step, since every later one would be off as well and only
            // repeat the failure.
            ADD_FAILURE() << "Shift+Tab went to " << typeid(*QApplication::focusWidget()).name() << " at stop " << expected;
            break;
        }
    }
}

TEST_F(HistoryWordStatsPanelTests, EachStateShowsItsViewAndOnlyVisibleRowsAreDrawn) {
    // 500 words that are outside the core list, far more than a panel 640 high can show, so
    // drawing every row would stand out in the painted count.
    std::vector<HistoryWordStats::VocabularyEntry> many;
    for (int i = 0; i < 500; ++i) many.push_back(WordStatsPanelRig::entry("word" + std::to_string(i)));
    const auto counted = WordStatsPanelRig::stats(many);
    const auto none = WordStatsPanelRig::stats({}, 0);
    struct Case {
        std::string name;
        HistoryWordStatsPanel::Arguments arguments;
        std::string shown;  // placeholder title, "loading" or "stats"
    };
    // The cases also fix which state wins: "live" has countable statistics and still shows its
    // placeholder, and "no-source" and "nothing-countable" differ only in whether there is a
    // source text.
    const Case cases[] = {
        {"live", {.stats = counted, .isLive = true, .hasSourceText = true}, "录音结束后统计"},
        {"loading", {.isLoading = true, .hasSourceText = true}, "loading"},
        {"statistics", {.stats = counted, .hasSourceText = true}, "stats"},
        {"no-source", {.stats = none}, "没有原文"},
        // The transcript being made is not called missing: how far it has got stands under the title.
        {"transcribing", {.stats = none, .transcriptionProgress = "已转录 37% · 剩余约 3 分钟"}, "正在转录原文"},
        {"nothing-countable", {.stats = none, .hasSourceText = true}, "暂无可统计词汇"},
    };
    for (const auto& c : cases) {
        HistoryWordStatsPanel panel(panelEnvironment(), c.arguments);
        panel.resize(300, 640);
        panel.show();
        // The condition never holds, so this is a plain wait of 50 in which Qt can lay out and
        // paint the panel.
        testing::processEventsUntil([] { return false; }, 50);
        if (c.shown == "loading") {
            EXPECT_TRUE(panel.loadingView()->isVisible()) << c.name;
        } else if (c.shown == "stats") {
            ASSERT_TRUE(panel.statsView()->isVisible());
            // The panel opens on the core filter, number 0. Choosing number 1, the words outside
            // the core list, brings all 500.
            EXPECT_EQ(panel.list()->rowCount(), 0);  // outside the core list: the core bucket is empty
            panel.model().selectFilter(1);
            testing::processEventsUntil([&] { return panel.list()->rowCount() == 500; });
            // Repaints at once, so the count read next belongs to a full drawing of the list and
            // not to a partial update.
            panel.list()->repaint();
            EXPECT_GT(panel.list()->paintedRowCount(), 0);
            EXPECT_LT(panel.list()->paintedRowCount(), 15);
            // The long list scrolls under the overlay bar alone.
            EXPECT_FALSE(panel.list()->verticalScrollBar()->isVisible());
            EXPECT_NE(panel.list()->findChild<OverlayScrollBar*>(), nullptr);
            EXPECT_EQ(panel.filterControl()->items(), (QStringList{"高频 0", "词库外 500"}));
        } else {
            ASSERT_TRUE(panel.placeholderView()->isVisible()) << c.name;
            const auto labels = panel.placeholderView()->findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                    [&](QLabel* label) { return label->text() == QString::fromStdString(c.shown); }))
                << c.name;
            // Beyond the title, the progress must be visible as its own label, and the title for a
            // missing source text must not be.
            if (c.arguments.transcriptionProgress) {
                EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
                    return label->isVisible() && label->text() == QStringLiteral("已转录 37% · 剩余约 3 分钟");
                }));
                EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                    return label->isVisible() && label->text() == QStringLiteral("没有原文");
                }));
            }
        }
        shoot(panel, "state-" + c.name);
    }
}

TEST_F(HistoryWordStatsPanelTests, AWordIsShortenedOnlyWhenTheListItselfIsTooNarrow) {
    // Enough words to scroll; the long one fits the inspector's width, as the overlay bar takes none of it.
    std::vector<HistoryWordStats::VocabularyEntry> words{WordStatsPanelRig::entry("respectable", {{"respectable", 6}})};
    for (int i = 0; i < 40; ++i) words.push_back(WordStatsPanelRig::entry("word" + std::to_string(i)));
    HistoryWordStatsPanel panel(panelEnvironment(), {.stats = WordStatsPanelRig::stats(words), .hasSourceText = true});
    // The width the inspector has by default, so the long word is tested in the room a user first
    // gets.
    panel.resize(static_cast<int>(HistoryPaneWidths::defaultWordStatsWidth), 640);
    panel.show();
    panel.model().selectFilter(1);
    HistoryVocabularyList& list = *panel.list();
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.rowCount() == 41; }));
    // The range of the scroll bar becomes known only after layout. Without this wait the test
    // could measure a list that does not scroll yet and prove nothing about the bar.
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.verticalScrollBar()->maximum() > 0; }));
    const QRectF row = list.partRect(0, HistoryVocabularyList::Part::row);
    // The row reaches to the list's full width less its padding, which would fail if the scroll
    // bar took a strip for itself.
    EXPECT_DOUBLE_EQ(row.right(), list.width() - HistoryVocabularyList::horizontalPadding);
    const QFont font = Theme::font(15.5, Theme::Weight::semibold);
    const double advance = QFontMetricsF(font).horizontalAdvance(QStringLiteral("respectable"));
    const QRectF word = list.partRect(0, HistoryVocabularyList::Part::word);
    EXPECT_GE(word.width() + 0.5, advance);
    // The whole word is drawn: its last letter's ink lies past where an ellipsis would end it.
    const QImage image = list.viewport()->grab().toImage();
    // Walks the word's rectangle column by column and remembers the last one with a light pixel,
    // the text being light on a dark ground. It stays -1 if nothing is drawn, and the comparison
    // then fails.
    int rightmostInk = -1;
    for (int x = static_cast<int>(word.left()); x < static_cast<int>(word.right()) + 4; ++x) {
        for (int y = static_cast<int>(word.top()); y < static_cast<int>(word.bottom()); ++y) {
            if (qGray(image.pixel(x, y)) > 140) rightmostInk = x;
        }
    }
    // Allows 3 pixels for the empty space to the right of the last letter's shape, which is part
    // of its width but has no ink.
    EXPECT_GE(rightmostInk, static_cast<int>(word.left() + advance) - 3);
    shoot(panel, "long-word-with-scroll-bar");
}

TEST_F(HistoryWordStatsPanelTests, RowsStepThroughOccurrencesInTheTranscriptAndClearOnASecondClick) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularyList& list = *panel.list();
    ASSERT_TRUE(panel.statsView()->isVisible());
    EXPECT_EQ(panel.overview()->currentContent().unique.value, "5");  // "go" is too short
    EXPECT_EQ(panel.overview()->currentContent().rate.value, "54 wpm");  // 27 words in 30 s
    shoot(*window, "statistics");

    // "river" is used because it has one form and three known places: cursor 0, 1 and 2 stand for
    // sentences 0, 2 and 3.
    const int river = rowOf(list, panel, "river");
    ASSERT_GE(river, 0);
    EXPECT_EQ(list.tooltip(river, Part::row), "选中并跳到出现词次");
    click(list, river, Part::row);
    settle();
    // Selecting a row sends its key and cursor out to the transcript, which answers through the
    // panel's arguments. Reading them here, after settle(), shows that the whole round was made.
    EXPECT_EQ(panel.currentArguments().activeNavigationKey, "vocabulary:river");
    EXPECT_EQ(panel.currentArguments().activeNavigationCursor, 0);
    ASSERT_NE(transcript().builtRow(0), nullptr);
    EXPECT_TRUE(transcript().builtRow(0)->state().isActive);
    // Characters 20 up to, but not including, 25 of "We walked along the river this morning."
    EXPECT_EQ(transcript().builtRow(0)->state().focusedRange, (std::pair{20, 25}));
    EXPECT_EQ(list.tooltip(river, Part::row), "已选中");

    click(list, river, Part::next);
    settle();
    // The position is counted from one for display: cursor 1 of 3 reads as 2. It belongs to
    // sentence 2, as sentence 1 does not contain the word.
    EXPECT_EQ(panel.model().navigationPosition("vocabulary:river", 3), 2);
    EXPECT_TRUE(transcript().builtRow(2)->state().isActive);
    EXPECT_EQ(transcript().builtRow(2)->state().focusedRange, (std::pair{10, 15}));
    // From cursor 1 the first click goes to 0 and the second goes round to 2. They follow each
    // other without settling, so each must act on the cursor the one before it left.
    click(list, river, Part::previous);
    click(list, river, Part::previous);  // wraps to the last
    settle();
    EXPECT_EQ(panel.currentArguments().activeNavigationCursor, 2);
    EXPECT_TRUE(transcript().builtRow(3)->state().isActive);

    // A click on the row that is already selected takes the selection back, and with it the
    // highlighted range in the transcript.
    click(list, river, Part::row);
    settle();
    EXPECT_EQ(panel.currentArguments().activeNavigationKey, std::nullopt);
    EXPECT_EQ(transcript().builtRow(3)->state().focusedRange, std::nullopt);
}

// The keys reach every word and its buttons, and a screen reader hears each as it is reached: the word with its count,
// each button with the word it acts on and, for the toggles, whether it is on. Up and Down go from word to word,
// Tab through the word's buttons and on out of the list, Shift+Tab back; Space presses what the keys stand on.
TEST_F(HistoryWordStatsPanelTests, TheKeysReachEveryWordAndItsButtonsAndAScreenReaderHearsEach) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularyList& list = *panel.list();
    // Only the core words are listed at the start, "river", "run" and "apple", which is why three
    // rows can be asked for.
    const int river = rowOf(list, panel, "river");
    ASSERT_GE(river, 0);
    ASSERT_GE(list.rowCount(), 3);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == window.get(); }));

    // Starts recording before the list gets the focus, so that the focus's own announcement is
    // caught too.
    testing::ToldAccessibilityEvents told;
    const auto heard = [&] { return told.lastFocus() != nullptr ? told.lastFocus()->name.toStdString() : std::string(); };
    const auto word = [&](int row) { return panel.model().filtered()[static_cast<std::size_t>(row)]->lemma; };
    list.setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_NE(told.lastFocus(), nullptr);
    EXPECT_EQ(told.lastFocus()->object, &list);
    EXPECT_TRUE(told.lastFocus()->state.focused);
    // A row is announced as its word, a full-width comma and its count. Checking the comma as well
    // keeps a longer word with the same beginning from passing.
    EXPECT_TRUE(heard().starts_with(word(0) + "，")) << heard();

    // Down to the last word, each one told once, and back up to "river".
    const std::size_t toldBefore = told.focusedNames().size();
    // Presses Down two times more often than there are rows below. With three rows that is four
    // presses and two announcements: at the end the keys must stay put and not repeat the last
    // word.
    for (int step = 1; step < list.rowCount() + 2; ++step) QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(heard().starts_with(word(list.rowCount() - 1) + "，")) << heard();
    EXPECT_EQ(told.focusedNames().size(), toldBefore + static_cast<std::size_t>(list.rowCount() - 1));
    for (int step = list.rowCount() - 1; step > river; --step) QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(heard(), "river，3次");
    EXPECT_TRUE(told.lastFocus()->state.focused);

    // Tab through its buttons.
    const std::vector<std::string> buttons{"播放发音：river", "打开词典：river", "收藏单词：river", "标记为已掌握：river"};
    for (const std::string& button : buttons) {
        QTest::keyClick(&list, Qt::Key_Tab);
        // The keyboard focus stays on the list while Tab moves between the buttons, since these
        // are places inside the list and not widgets of their own.
        EXPECT_EQ(QApplication::focusWidget(), &list);
        EXPECT_EQ(heard(), button);
        EXPECT_TRUE(told.lastFocus()->state.focused) << button;
    }
    // The last button reached is the one for mastered, a toggle that is not yet on.
    EXPECT_TRUE(told.lastFocus()->state.checkable);
    EXPECT_FALSE(told.lastFocus()->state.checked);

    // Back to 收藏 and pressed: the store has it, and the reader hears the button's new name.
    QTest::keyClick(&list, Qt::Key_Backtab);
    EXPECT_EQ(heard(), "收藏单词：river");
    QTest::keyClick(&list, Qt::Key_Space);
    settle();
    // The favourite is in the store once the key press is settled, with no undo period as for
    // mastered words.
    EXPECT_EQ(rig.store->favoriteWords.get(), (VocabularyStore::WordList{"river"}));
    const auto notices = testing::announcedNotices(window.get());
    EXPECT_NE(std::find(notices.begin(), notices.end(), QStringLiteral("取消收藏：river")), notices.end());
    // The rows are the last children of the list's accessible node, after whatever precedes them.
    // With 5 children, 3 rows and row 1 the index is 5 - 3 + 1 = 3.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&list)->child(
        QAccessible::queryAccessibleInterface(&list)->childCount() - list.rowCount() + river);
    ASSERT_NE(row, nullptr);
    // Child 2 is the favourite button, in the order pronunciation, dictionary, favourite,
    // mastered. It is now on and has kept the focus although its name changed.
    EXPECT_TRUE(row->child(2)->state().checked);
    EXPECT_TRUE(row->child(2)->state().focused);

    // Shift+Tab back to the word, Tab past the last button out of the list.
    QTest::keyClick(&list, Qt::Key_Backtab);
    QTest::keyClick(&list, Qt::Key_Backtab);
    QTest::keyClick(&list, Qt::Key_Backtab);
    EXPECT_EQ(heard(), "river，3次");
    // Five presses: four pass through the buttons and the fifth leaves the list.
    for (std::size_t step = 0; step <= buttons.size(); ++step) QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &list);

    // Marked mastered, the word leaves the list once its undo ran out: the keys stand on the word now in its place.
    list.setFocus(Qt::TabFocusReason);
    settle();
    // Coming back, the keys stand on the word "river" itself, so four presses lead to its last
    // button.
    for (std::size_t step = 0; step < buttons.size(); ++step) QTest::keyClick(&list, Qt::Key_Tab);
    ASSERT_EQ(heard(), "标记为已掌握：river");
    QTest::keyClick(&list, Qt::Key_Space);
    // Longer than the three seconds in which marking a word as mastered can be undone.
    rig.timers.advance(4.0);
    ASSERT_TRUE(testing::processEventsUntil([&] { return rowOf(list, panel, "river") < 0; }));
    settle();
    // If "river" was the last row, its old index no longer exists and the new last row is
    // expected; otherwise it is the word that moved up.
    EXPECT_TRUE(heard().starts_with(word(std::min(river, list.rowCount() - 1)) + "，")) << heard();
}

TEST_F(HistoryWordStatsPanelTests, WordActionsReachTheStoreTheBrowserAndThePronunciation) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularyList& list = *panel.list();

    const int apple = rowOf(list, panel, "apple");
    // The store is read without settling, so the click itself must have written the word.
    click(list, apple, Part::favorite);
    EXPECT_EQ(rig.store->favoriteWords.get(), (VocabularyStore::WordList{"apple"}));
    click(list, apple, Part::dictionary);
    settle();
    ASSERT_EQ(opener.openedURLs.size(), 1u);
    EXPECT_TRUE(opener.openedURLs[0].starts_with("https://")) << opener.openedURLs[0];
    EXPECT_NE(opener.openedURLs[0].find("apple"), std::string::npos);

    // The word of a selected row plays the form at the cursor: "ran" at the fourth occurrence of "run".
    const int run = rowOf(list, panel, "run");
    // The first click selects the row at cursor 0 and three more go on to cursor 3. The forms come
    // in order, "run" three times and then "ran", which makes the fourth occurrence "ran".
    for (int i = 0; i < 4; ++i) click(list, run, i == 0 ? Part::row : Part::next);
    settle();
    EXPECT_EQ(panel.model().displayToken(*panel.model().filtered()[static_cast<std::size_t>(run)]), "ran");
    EXPECT_EQ(list.tooltip(run, Part::word), "播放当前词形：ran");
    click(list, run, Part::word);
    settle();
    // The fetcher records what the pronunciation asks for. The address must contain the form at
    // the cursor and not the entry's own word.
    const auto urls = fetcher.requestedURLs();
    ASSERT_FALSE(urls.empty());
    EXPECT_NE(urls.front().find("ran"), std::string::npos) << urls.front();
    EXPECT_EQ(urls.front().find("run"), std::string::npos) << urls.front();
    testing::processEventsUntil([] { return false; }, 50);
    shoot(*panel.parentWidget(), "selected-row");

    click(list, apple, Part::mastered);
    testing::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(list.tooltip(apple, Part::mastered), "撤销标记");
    // One of the three seconds for undoing has gone and two are left. The timers of the rig move
    // only here, so the wait for painting above does not eat into them.
    rig.timers.advance(1.0);
    EXPECT_EQ(panel.model().pendingMasteredRemaining("apple"), 2);
    list.repaint();
    shoot(*panel.parentWidget(), "pending-row");
    // The remaining two seconds run out, the word goes to the store, and the list drops it after
    // further events.
    rig.timers.advance(2.0);
    EXPECT_EQ(rig.store->masteredWords.get(), (VocabularyStore::WordList{"apple"}));
    testing::processEventsUntil([&] { return rowOf(list, panel, "apple") < 0; });
    EXPECT_EQ(rowOf(list, panel, "apple"), -1);
}

TEST_F(HistoryWordStatsPanelTests, TheFormsPopoverHangsBelowTheHoveredSelectedWordUntilAClickElsewhere) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularyList& list = *panel.list();
    const int river = rowOf(list, panel, "river");
    click(list, river, Part::row);
    settle();
    sendMouse(list.viewport(), QEvent::MouseMove, list.partRect(river, Part::word).center());
    // Gives the popover time to appear before concluding that it does not. The result of the wait
    // is ignored, because running into the limit is what is expected.
    testing::processEventsUntil([&] { return panel.formsPopover() != nullptr; }, 300);
    EXPECT_EQ(panel.formsPopover(), nullptr);  // one form: never

    const int run = rowOf(list, panel, "run");
    click(list, run, Part::row);
    settle();
    // The mouse has to be over the word of a selected row with several forms; "run" has three and
    // was selected just before.
    sendMouse(list.viewport(), QEvent::MouseMove, list.partRect(run, Part::word).center());
    ASSERT_TRUE(testing::processEventsUntil([&] { return panel.formsPopover() != nullptr; }));
    auto* popover = dynamic_cast<HistoryWordFormsPopover*>(panel.formsPopover());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 180);
    EXPECT_EQ(popover->shownForms().size(), 3u);
    // Both are in screen coordinates, as the popover is a window of its own.
    EXPECT_GE(popover->geometry().top(), list.wordButtonGlobalRect(run).bottom());
    // Appearing must not take the activation, and so the keyboard, from the history window.
    EXPECT_TRUE(popover->testAttribute(Qt::WA_ShowWithoutActivating));
    shoot(*popover, "popover");

    // The press goes to the overview, a different part of the panel, and must both close the
    // popover and forget the hovered word.
    sendMouse(panel.overview(), QEvent::MouseButtonPress, {5, 5});
    ASSERT_TRUE(testing::processEventsUntil([&] { return panel.formsPopover() == nullptr; }));
    EXPECT_EQ(panel.model().hoveredNavigationKey(), std::nullopt);
}

TEST_F(HistoryWordStatsPanelTests, TheSearchFieldTakesFocusOneTurnLaterAndCountsItsResults) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularySearchField& search = *panel.searchField();
    EXPECT_TRUE(search.placeholderLabel()->isVisible());
    EXPECT_EQ(search.placeholderLabel()->fullText(), "搜索 3 个高频词 · 选中看词形");
    // Lets the window hold a focus widget that can be asked for; window()->focusWidget() answers
    // even while the window is not the active one.
    window->activateWindow();
    sendMouse(&search, QEvent::MouseButtonPress, {100, 19});
    EXPECT_TRUE(search.textField()->isVisible());
    QLineEdit* field = search.textField();
    // The field is shown at once, but its focus is posted to the main executor. Draining that
    // executor, without a settle(), shows that it takes exactly this.
    EXPECT_NE(field->window()->focusWidget(), field);  // not yet: on the next main-executor turn
    env.main.runUntilIdle();
    EXPECT_EQ(field->window()->focusWidget(), field);

    search.textField()->setText(QStringLiteral("r"));
    // QLineEdit sends textEdited only for a person's typing and not for setText(), so the signal
    // is sent by hand to make the panel search.
    Q_EMIT search.textField()->textEdited(QStringLiteral("r"));
    testing::processEventsUntil([&] { return search.counter()->isVisible(); });
    // Of the three core words "river" and "run" contain an "r" and "apple" does not.
    EXPECT_EQ(search.counter()->text(), "2/3");
    EXPECT_TRUE(search.clearButton()->isVisible());
    EXPECT_EQ(panel.list()->rowCount(), 2);
    shoot(*panel.parentWidget(), "search");

    search.textField()->setText(QStringLiteral("zz"));
    Q_EMIT search.textField()->textEdited(QStringLiteral("zz"));
    testing::processEventsUntil([&] { return search.counter()->text() == "0/3"; });
    EXPECT_EQ(panel.model().emptyVocabularyResult().title, "没有匹配项");
    shoot(*panel.parentWidget(), "empty-no-match");

    static_cast<QAbstractButton*>(search.clearButton())->click();
    testing::processEventsUntil([&] { return !search.counter()->isVisible(); });
    EXPECT_TRUE(search.textField()->isVisible());  // still editing
    EXPECT_FALSE(search.clearButton()->isVisible());

    // The words outside the core list, all mastered: the bucket's complete state.
    rig.store->markMastered("morning");
    rig.store->markMastered("flooded");
    panel.model().selectFilter(1);
    testing::processEventsUntil([&] { return panel.filterControl()->selection() == 1; });
    EXPECT_EQ(panel.filterControl()->items(), (QStringList{"高频 3", "词库外 0"}));
    const auto empty = panel.model().emptyVocabularyResult();
    EXPECT_TRUE(empty.isComplete);
    EXPECT_EQ(empty.title, "暂无词库外词");
    shoot(*panel.parentWidget(), "empty-complete");

    // Hidden with its inspector, the panel starts afresh.
    search.textField()->setText(QStringLiteral("ri"));
    Q_EMIT search.textField()->textEdited(QStringLiteral("ri"));
    model->setWordStatsInspectorPresented(false);
    with.timers.advance(0.5);
    settle();
    testing::processEventsUntil([&] { return !panel.isVisible(); });
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.5);
    settle();
    // `panel` is still the same object after closing and opening, so the empty search and the core
    // filter come from a reset and not from a new panel.
    EXPECT_EQ(panel.model().vocabularySearch(), "");
    EXPECT_EQ(panel.model().vocabularyFilter(), HistoryVocabularyFilter::core);
    EXPECT_TRUE(search.placeholderLabel()->isVisible());
}

// A press on a row belongs to the list: none reaches the window behind it, where a press would start a move.
TEST_F(HistoryWordStatsPanelTests, APressOnARowStaysInTheList) {
    HistoryWordStatsPanel& panel = openPanel();
    HistoryVocabularyList& list = *panel.list();
    const int river = rowOf(list, panel, "river");
    ASSERT_GE(river, 0);
    const QRectF rect = list.partRect(river, Part::row);
    const QPointF at(rect.left() + 4, rect.center().y());
    // Built here and not by sendMouse(), because the event must still be at hand afterwards to ask
    // whether it was accepted. Qt passes an ignored press on to the parent widget, up to the
    // window.
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_FALSE(PendingWindowMove::isArmed());
    // Completes the click, to show that keeping the press from the window did not cost the row its
    // selection.
    sendMouse(list.viewport(), QEvent::MouseButtonRelease, at);
    settle();
    EXPECT_EQ(panel.currentArguments().activeNavigationKey, "vocabulary:river");
}

// At QT_SCALE_FACTOR=2 a 1600 × 1000 screen is 800 × 500 in the widgets' own units, and the window is kept on it at
// that size: the transcript and the open inspector share the width there is, neither over the other nor past the edge.
TEST_F(HistoryWordStatsPanelTests, AtScaleTwoOnA1600By1000ScreenTheInspectorSharesTheWidthThereIs) {
    openPanel();
    window->resize(800, 500);
    settle();
    HistoryDetailView& detail = pane();
    ASSERT_TRUE(detail.inspectorColumn().isVisible());
    // Brings widgets with different parents into the window's coordinates, so their rectangles can
    // be compared.
    const auto inWindow = [&](const QWidget& widget) {
        return QRect(widget.mapTo(window.get(), QPoint(0, 0)), widget.size());
    };
    const QRect inspector = inWindow(detail.inspectorColumn());
    const QRect exportButton = inWindow(detail.titleBar().exportButton());
    const QRect rate = inWindow(detail.playerBar().rateButton());
    EXPECT_FALSE(inspector.intersects(exportButton)) << "export button under the inspector";
    EXPECT_FALSE(inspector.intersects(rate)) << "rate chip under the inspector";
    // Stricter than the two checks before: these ask for the order from left to right even where
    // the controls are at different heights and could not intersect.
    EXPECT_LE(exportButton.right(), inspector.left());
    EXPECT_LE(rate.right(), inspector.left());
    EXPECT_LE(inWindow(detail).right(), window->rect().right());
    EXPECT_LE(inspector.right(), window->rect().right());
    EXPECT_GT(inspector.width(), 0);
    // What does not fit is elided, never cut mid-glyph: the date line and the search field's placeholder.
    const auto fitsWhole = [](const QLabel& label, const QString& whole) {
        const QString shown = label.text();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width()) << shown.toStdString();
        if (shown != whole) {
            // Dropping the ellipsis, one character, must leave a beginning of the full text:
            // "Search…" is right for "Search words", "Serch…" is not.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    };
    fitsWhole(detail.titleBar().subtitleLabel(), detail.titleBar().subtitleLine());
    HistoryVocabularySearchField& search = *detail.inspectorColumn().findChild<HistoryWordStatsPanel*>()->searchField();
    fitsWhole(*search.placeholderLabel(), search.placeholderLabel()->fullText());
    // The seek bar keeps room to be dragged beside the times and buttons of a column narrower than the roomy strip.
    HistoryPlayerBar& bar = detail.playerBar();
    EXPECT_LT(bar.width(), HistoryPlayerBar::roomyWidth);
    // A narrower strip may shorten the bar, but not below 48, while the times and buttons keep
    // their places.
    EXPECT_GE(bar.progressBar().width(), 48);
    // The grab: the export button's glyph is drawn where it is, not covered by the inspector's list.
    const QImage image = window->grab().toImage();
    int ink = 0;
    for (int x = exportButton.left(); x <= exportButton.right(); ++x) {
        for (int y = exportButton.top(); y <= exportButton.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) > 90) ++ink;  // the grey glyph over the dark backdrop
        }
    }
    EXPECT_GT(ink, 10);
    testing::saveScreenshots(*window, "history-inspector-800x500");
}

// 1280 × 720 and 1600 × 1000 at a scale factor of 2 (640 × 360 and 800 × 500), and 1280 × 720 at a font DPI of 144
// (853 × 480): the window with a recording and its inspector open fits the screen with no sideways scrolling and
// nothing cut at an edge, and the inspector keeps a list to use, three whole rows in view and each word whole
// ("morning" and "flooded", not "morn…").
TEST_F(HistoryWordStatsPanelTests, OnSmallScreensAtScaleTwoTheWindowFitsAndTheInspectorKeepsAUsableList) {
    openPanel();
    for (const char* screenName : {"small", "zoomed", "textdpi144"}) {
        SCOPED_TRACE(screenName);
        QScreen* screen = testing::testScreen(QString::fromLatin1(screenName));
        ASSERT_NE(screen, nullptr);
        LumenvaleHostWindow host(ApplicationController::historyRecipe(true));
        // Shows the fixture's window inside the host on this screen. `lent` is declared after the
        // host and so ends before it at the close of each pass, and the same window is used again
        // in the next.
        const auto lent = testing::showOnScreen(host, *screen, *window);
        settle();
        settleSlides();
        ASSERT_EQ(host.screen(), screen);
        EXPECT_TRUE(screen->availableGeometry().contains(host.frameGeometry()));
        EXPECT_TRUE(host.contentScrollBar(Qt::Horizontal)->isHidden()) << "the window scrolls sideways";
        // The helper returns the names of the widgets that are cut; comparing their list with an
        // empty text prints them when the check fails.
        EXPECT_EQ(testing::horizontallyCutWidgets(host).join(u'\n').toStdString(), "");

        auto* panel = pane().inspectorColumn().findChild<HistoryWordStatsPanel*>();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        HistoryVocabularyList& list = *panel->list();
        ASSERT_GE(list.rowCount(), 3);
        // Takes the padding off the visible height and counts whole rows only: room for 3.9 rows
        // counts as 3, and 2.9 fails.
        const double listed = list.viewport()->height() - HistoryVocabularyList::verticalPadding;
        EXPECT_GE(static_cast<int>(listed / HistoryVocabularyList::rowHeight), 3)
            << "the list shows " << listed << " px of rows";
        // Every filter's words, the seven-letter ones among them.
        for (int filter = 0; filter < static_cast<int>(panel->model().filterItems().size()); ++filter) {
            panel->model().selectFilter(filter);
            settle();
            expectWordsWhole(*panel);
        }
        // Back to the core words, for the screenshot and for the next screen's first check of the
        // rows.
        panel->model().selectFilter(0);
        settle();
        EXPECT_TRUE(testing::saveScreenshots(host, std::string("history-window-inspector-") + screenName));
    }
}

// The same small screens once the person brings the list back with its button, with a long note as the title: the
// columns share what is left, and still nothing is cut at an edge without "…" and every listed word stays whole.
TEST_F(HistoryWordStatsPanelTests, OnSmallScreensWithTheListBroughtBackNothingIsCutAndNoWordLost) {
    record(1, true, "Quarterly planning review with the regional sales and marketing teams");
    makeWindow();
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    for (const char* screenName : {"small", "zoomed"}) {
        SCOPED_TRACE(screenName);
        QScreen* screen = testing::testScreen(QString::fromLatin1(screenName));
        ASSERT_NE(screen, nullptr);
        LumenvaleHostWindow host(ApplicationController::historyRecipe(true));
        const auto lent = testing::showOnScreen(host, *screen, *window);
        settle();
        // Toggled only when it is collapsed, for on a screen where the list is already out the
        // same call would put it away.
        if (model->sidebarCollapsed()) model->toggleSidebar();
        settleSlides();
        // The list, brought back last, stays; where there is no room for the inspector beside it, that is put away.
        ASSERT_FALSE(model->sidebarCollapsed());
        EXPECT_TRUE(host.contentScrollBar(Qt::Horizontal)->isHidden()) << "the window scrolls sideways";
        EXPECT_EQ(testing::horizontallyCutWidgets(host).join(u'\n').toStdString(), "");
        // The title is cut after a whole word.
        const QString title = pane().titleBar().shownTitle();
        if (title != QStringLiteral("Quarterly planning review with the regional sales and marketing teams")) {
            EXPECT_TRUE(title.endsWith(QChar(0x2026))) << title.toStdString();
            const QString kept = title.chopped(1).trimmed();
            // Both texts get a space at the end, so a word counts as whole only if it ends there.
            // "Quarterly planning…" passes, "Quarterly plan…" does not, and the added space lets
            // the last word pass too.
            EXPECT_TRUE(QStringLiteral("Quarterly planning review with the regional sales and marketing teams ")
                            .startsWith(kept + u' '))
                << "cut inside a word: " << title.toStdString();
        }
        auto* panel = pane().inspectorColumn().findChild<HistoryWordStatsPanel*>();
        // The inspector may have been put away for want of room; its words are checked only where
        // it is still presented.
        if (panel != nullptr && model->isWordStatsInspectorPresented()) {
            EXPECT_TRUE(panel->isVisible());
            expectWordsWhole(*panel);
        }
        EXPECT_TRUE(testing::saveScreenshots(host, std::string("history-list-back-") + screenName));
    }
}

// Choosing another recording: while its text is read (held here, as a long transcript on a busy disk is), the
// title bar, the player bar and the inspector stand where they will stand once it is read.
TEST_F(HistoryWordStatsPanelTests, ThePanesKeepTheirPlacesWhileATranscriptLoads) {
    record(1);
    record(2);
    makeWindow();
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    const auto places = [&] {
        // Asks for the pane at every call, as choosing another recording can replace it between
        // the two measurements.
        HistoryDetailView& detail = pane();
        const auto inWindow = [&](const QWidget& widget) {
            return QRect(widget.mapTo(window.get(), QPoint(0, 0)), widget.size());
        };
        return std::vector<QRect>{inWindow(detail.titleBar()), inWindow(detail.playerBar()),
                                  inWindow(detail.playerBar().rateButton()), inWindow(detail.inspectorColumn()),
                                  inWindow(detail.transcriptArea())};
    };
    // The roomy window, and a small screen's at a scale factor of 2.
    for (const QSize size : {QSize(1100, 640), QSize(800, 500)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        // The other recording is chosen and its reads are held on the worker.
        const int other = pane().detail().row().id == HistoryTestEnvironment::uuid(1) ? 0 : 1;
        window->sidebarList().pressAccessibleItem(other);
        // One virtual second in five steps, with the main executor and Qt but without the worker.
        // The new pane can be built and laid out while its reads stay waiting; settle() would run
        // them.
        for (int i = 0; i < 5; ++i) {
            with.timers.advance(0.2);
            playTimers.advance(0.2);
            env.main.runUntilIdle();
            QApplication::processEvents();
        }
        // Guards the test itself: with no reads pending, the places below would be those of a
        // loaded pane and the comparison would prove nothing.
        ASSERT_GT(worker.pendingCount(), 0u) << "the new pane's reads already ran";
        const std::vector<QRect> whileLoading = places();
        testing::saveScreenshots(*window, "history-transcript-loading-" + std::to_string(size.width()));
        // Now the worker runs, the text arrives, and each rectangle must be exactly what it was
        // during loading.
        settle();
        with.timers.advance(0.3);
        settle();
        EXPECT_EQ(places(), whileLoading);
        EXPECT_GE(pane().inspectorColumn().width(), HistoryDetailView::inspectorFloorWidth);
    }
}

TEST(HistoryWordStatsOverviewTest, TheBarFillIsNeverThinnerThanItsRoundingOnceAboveZero) {
    EXPECT_EQ(HistoryWordStatsOverview::barFillWidth(200, 0), 0);
    // 200 × 0.0001 is 0.02, which would not be visible; any share above zero is drawn at least 5
    // wide, while zero itself stays empty.
    EXPECT_EQ(HistoryWordStatsOverview::barFillWidth(200, 0.0001), 5);
    EXPECT_EQ(HistoryWordStatsOverview::barFillWidth(200, 1), 200);
    EXPECT_EQ(HistoryWordStatsOverview::tileHeight({.title = "语速", .value = "-"}), 58);
    // A caption makes the tile 8 higher than the 58 of one without.
    EXPECT_EQ(HistoryWordStatsOverview::tileHeight({.title = "句子", .value = "4", .caption = "平均 6.8 token"}), 66);
}

}  // namespace history_word_stats_panel_tests
}  // namespace lumenvale
