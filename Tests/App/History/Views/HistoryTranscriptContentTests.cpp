/*
 * Exercises the history transcript view through its rows, chips, scroll bar and notices, with real
 * Qt widgets on top of hand-driven executors and timers. Most tests build a view from a payload
 * and a timeline, drive time or input, then compare row state, geometry and sometimes rendered
 * pixels with numbers worked out from the timeline. Work queued on an executor does not run by
 * itself, so a test has to drain the executors and then Qt's event loop before it looks at the
 * view. One fixture covers finished recordings and shares an audio player with a fake output,
 * while a second feeds a live session store. A single test leaves the virtual clock and plays
 * through a PulseAudio server in real time.
 */
#include "App/History/Views/HistoryTranscriptContent.hpp"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/History/Export/HistoryTranscriptExportDocument.hpp"
#include "App/History/Views/TimestampPlaybackChip.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// A timeline of `count` sentences, one every `spacing` seconds from `first`.
HistoryWordTimeline transcriptViewTimeline(int count, double first = 1.0, double spacing = 2.0) {
    // With the defaults sentence i runs from 1 + 2i to 1.6 s later: sentence 5 covers 11 s to 12.6
    // s, sentence 20 covers 41 s to 42.6 s, and the last of 25 starts at 49 s. Speech fills 80% of
    // the spacing, so a pause separates neighbours. The tests' expected times are derived from
    // these numbers.
    HistoryWordTimeline timeline;
    timeline.timingKind = "audioWord";
    for (int i = 0; i < count; ++i) {
        const double start = first + spacing * i;
        timeline.sentences.push_back({"s", start, start + spacing * 0.8, std::nullopt, ""});
    }
    return timeline;
}

// Holds what a recorded transcript needs: two manual executors, one virtual clock with its timers,
// and an audio player writing to a fake output. Nothing on them advances until a test calls
// settle() or step(), so results don't depend on the speed of the machine.
class HistoryTranscriptContentTests : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, so it is obtained
    // here, ahead of any test body.
    HistoryTranscriptContentTests() { testing::qtTestApplication(); }

    // Builds the view, shows it and settles it, so a caller can read rows straight away. Arguments
    // left null fall back to the fixture's manual executor and timers. The view keeps references
    // to fixture objects and must not outlive the fixture.
    std::unique_ptr<HistoryTranscriptContent> make(HistoryTranscriptContentModel::Inputs inputs,
                                                   LiveTranscriptStore* live = nullptr, Executor* main = nullptr,
                                                   TimerService* timerService = nullptr) {
        // The backend lambda captures the fixture rather than a copy of the string, so a later
        // change of `backend` is what the model reads the next time it calls.
        auto content = std::make_unique<HistoryTranscriptContent>(
            HistoryTranscriptContent::Environment{
                .model = {.mainExecutor = main != nullptr ? *main : mainExecutor,
                          .clock = clock,
                          .events = events,
                          .audio = audio,
                          .translationBackend = [this] { return backend; }},
                .timers = timerService != nullptr ? *timerService : timers,
                .live = live,
                .captionDisplay = &display,
            },
            std::move(inputs));
        // The size decides how many rows are in view and therefore built; the tests that compare
        // builtRowCount() with the number of sentences depend on it.
        content->resize(620, 420);
        QPalette palette = content->palette();
        // The window colour is painted explicitly because grabbed images are judged by how light
        // their pixels are against this background.
        palette.setColor(QPalette::Window, Theme::bgWindow());
        content->setPalette(palette);
        content->setAutoFillBackground(true);
        content->show();
        settle();
        return content;
    }
    // Writes a sine tone of the wanted length and loads it. The player is given `worker` and
    // `mainExecutor`, so settle() has to run both before the chips can be expected to be enabled.
    void load(double seconds) {
        const auto file = folder.path() / "a.wav";
        testing::writeWav(file, testing::sineAtLevel(-20, seconds, 16000), 16000);
        audio.load(file.string());
        settle();
    }
    void settle() {
        // Work on one executor may post to the other, so a single pass over each is not enough.
        // The sum of tasks run must be 0 for the loop to stop, which means that neither had
        // anything left in that pass. Qt's events come last, when the model has its final state.
        while (worker.runUntilIdle() + mainExecutor.runUntilIdle() > 0) {
        }
        QApplication::processEvents();
    }
    // Moves time in ticks of 0.05 s and settles after each, so that playback and highlight see the
    // intermediate positions instead of one jump.
    void step(double seconds) {
        // Rounding matters: 2.2 / 0.05 may come out a hair under 44 in binary floating point, and
        // plain truncation would then lose a tick.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05)); i < n; ++i) {
            timers.advance(0.05);
            settle();
        }
    }
    static QColor colourAt(QTextEdit& edit, int position) {
        QTextCursor cursor(edit.document());
        // QTextCursor::charFormat() describes the character before the cursor, hence the + 1: to
        // read the character at 17 the cursor stands at 18.
        cursor.setPosition(position + 1);
        return cursor.charFormat().foreground().color();
    }

    // Members are constructed in this order and destroyed in reverse. `timers` needs `clock`, and
    // `audio` holds the executors, timers, clock and output record, so those must stay above it.
    TemporaryFolder folder;
    ManualExecutor mainExecutor;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    AudioPlayer audio{mainExecutor, timers, clock, FakeAudioOutput::factory(timers, output), worker};
    HistoryEventLog events{{}};
    LiveCaptionDisplayStore display{clock, NotificationCenter::shared()};
    std::string backend = "apertium";
};

TEST_F(HistoryTranscriptContentTests, BilingualRowsCarryChipsTheHighlightAndTheFocusedWordAsPlainText) {
    const std::string bilingual =
        "Good morning everyone.\n大家早上好。\n\n"
        "Today we talk about <b>markup</b> & rivers.\n今天我们谈谈河流。\n\n"
        "The river, the River and the sea.\n河流，河流和大海。\n\n"
        "Thanks for listening.\n感谢收听。";
    // The spacing of 3598 / 3 puts the four starts at 2 s, about 1201.33 s, about 2400.67 s and
    // 3600 s. The second chip therefore reads 20:01 and the fourth lands exactly on the hour.
    auto content = make({.recordingID = Uuid::random(),
                         .payload = {"a\nb\nc\nd", bilingual},
                         .viewMode = 1,
                         .wordTimeline = transcriptViewTimeline(4, 2.0, 3598.0 / 3.0)});
    ASSERT_EQ(content->rowCount(), 4);
    EXPECT_TRUE(content->noticeText().isEmpty());
    HistoryTranscriptRowView* second = content->builtRow(1);
    ASSERT_NE(second, nullptr);
    // Text that looks like markup is shown as typed.
    EXPECT_EQ(second->primaryText()->toPlainText(), QStringLiteral("Today we talk about <b>markup</b> & rivers."));
    EXPECT_EQ(second->secondaryText()->toPlainText(), QStringLiteral("今天我们谈谈河流。"));
    ASSERT_NE(second->chip(), nullptr);
    EXPECT_EQ(second->chip()->timeText(), QStringLiteral("20:01"));
    EXPECT_FALSE(second->chip()->isEnabled());  // no audio loaded
    // Each chip is named by what it does, its time and how its sentence starts: a long sentence is cut, a short one
    // whole.
    EXPECT_EQ(second->chip()->accessibleName(), QStringLiteral("播放这一句 20:01：Today we talk about <b>m…"));
    EXPECT_EQ(content->builtRow(3)->chip()->accessibleName(),
              QStringLiteral("播放这一句 1:00:00：Thanks for listening."));
    // From one hour on the time has hours and is never cut: the chip grows past the gutter.
    TimestampPlaybackChip* late = content->builtRow(3)->chip();
    EXPECT_EQ(late->timeText(), QStringLiteral("1:00:00"));
    EXPECT_GE(late->width(), QFontMetrics(late->font()).horizontalAdvance(late->timeText()));
    // QRect::right() is left + width - 1, so the + 1 gives the true edge. The chip ends where the
    // gutter ends, and extra width has to go to the left instead of into the text.
    EXPECT_EQ(late->geometry().right() + 1, HistoryTranscriptRowView::gutterWidth);

    // A statistics jump to the second "river" of sentence 2: highlighted, coloured, scrolled to.
    content->setInputs({.recordingID = content->model().inputs().recordingID,
                        .payload = content->model().inputs().payload,
                        .viewMode = 1,
                        .wordTimeline = content->model().inputs().wordTimeline,
                        .focusRequest = HistorySentenceFocusRequest{Uuid::random(), 2, 3, "river"}});
    settle();
    HistoryTranscriptRowView* third = content->builtRow(2);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->state().isActive);
    EXPECT_FALSE(content->builtRow(1)->state().isActive);
    ASSERT_TRUE(third->state().focusedRange);
    // The tokens count from 0: The, river, the, River. In the sentence "River" begins at character
    // 15 and the range end is exclusive, so it is 15 to 20. Position 17 below lies inside it,
    // while position 5 lies in the first "river" and must keep the ordinary colour.
    EXPECT_EQ(*third->state().focusedRange, (std::pair{15, 20}));  // "River", the token at index 3
    EXPECT_EQ(colourAt(*third->primaryText(), 17), Theme::accentHi());
    EXPECT_EQ(colourAt(*third->primaryText(), 5), Theme::txPrimary());
    ASSERT_TRUE(content->lastScrollTarget());
    // The predicate is never true, so this simply runs the event loop for the whole timeout. The
    // return value is of no interest here.
    testing::processEventsUntil([] { return false; }, 300);  // the highlight and scroll animations end
    EXPECT_TRUE(testing::saveScreenshots(*content, "history-transcript-bilingual"));

    // Source presentation without a timeline: no chips, text at the leading edge.
    content->setInputs({.payload = {"One.\n\nTwo.", ""}});
    settle();
    EXPECT_EQ(content->rowCount(), 2);
    EXPECT_EQ(content->builtRow(0)->chip(), nullptr);
    EXPECT_EQ(content->builtRow(0)->primaryText()->x(), HistoryTranscriptRowView::textLeadingPadding);
    // The bilingual view asked for without a translation: the notice, not the source.
    content->setInputs({.payload = {"One.", ""}, .viewMode = 1});
    settle();
    EXPECT_EQ(content->rowCount(), 0);
    EXPECT_EQ(content->noticeText(),
              QStringLiteral("这条录音没有保存译文。开启翻译后完成的新录音会在这里显示双语文本。"));
    content->setInputs({});
    settle();
    EXPECT_EQ(content->noticeText(), QStringLiteral("这条录音没有识别文本。"));
    // A transcription that failed says so in the same place.
    content->setInputs({.transcriptionFailed = true});
    settle();
    EXPECT_EQ(content->noticeText(),
              QStringLiteral("这条录音的转录失败了，没有得到识别文本。原因已记录在运行日志中。"));
    EXPECT_TRUE(testing::saveScreenshots(*content, "history-transcript-failed"));
}

TEST_F(HistoryTranscriptContentTests, AChipThePdfAndTheHtmlShowOneTimeForASentence) {
    // The starts sit on either side of rounding limits. The time is rounded to a whole second
    // before it is split into fields: 59.5 becomes 60 and reads 01:00, not 00:60, and 3599.5
    // becomes 3600 and gains an hours field. 61.49 stays at 61.
    const std::pair<double, const char*> starts[] = {
        {2.4, "00:02"}, {2.5, "00:03"}, {2.6, "00:03"}, {59.5, "01:00"}, {61.49, "01:01"}, {3599.5, "1:00:00"},
    };
    HistoryWordTimeline timeline;
    timeline.timingKind = "audioWord";
    std::string text;
    // Text and timeline grow together, one line for one sentence, since rows and times are matched
    // by index. The newline goes before a line, and not before the first, so no empty line is left
    // at the end.
    for (const auto& [start, expected] : starts) {
        timeline.sentences.push_back({"s", start, start + 0.2, std::nullopt, ""});
        text += std::string(text.empty() ? "" : "\n") + "s";
    }
    auto content = make({.recordingID = Uuid::random(), .payload = {text, ""}, .wordTimeline = timeline});
    // The export gets the same text and the same sentences as the view, so a difference in time
    // can only come from the way each output formats it.
    const HistoryTranscriptExportDocument document{"t", "", HistoryTranscriptExportContent::source, text,
                                                  timeline.sentences};
    const auto pdf = document.pdfDocument();
    const std::string html = document.html();
    // The counts are asserted first because the loop indexes `starts` and `pdf.rows` by row
    // position.
    ASSERT_EQ(content->rowCount(), static_cast<int>(std::size(starts)));
    ASSERT_EQ(pdf.rows.size(), std::size(starts));
    for (int i = 0; i < content->rowCount(); ++i) {
        const auto& [start, expected] = starts[i];
        HistoryTranscriptRowView* row = content->builtRow(i);
        ASSERT_NE(row, nullptr) << start;  // a few short rows are all in view
        ASSERT_NE(row->chip(), nullptr) << start;
        EXPECT_EQ(row->chip()->timeText().toStdString(), expected) << start;
        EXPECT_EQ(pdf.rows[i].time, expected) << start;
        // The time is searched for with its surrounding element, so the same digits elsewhere in
        // the page can't satisfy the check. This proves that the time occurs, not that it is next
        // to its sentence.
        EXPECT_NE(html.find(std::string("<div class=\"time\">") + expected + "</div>"), std::string::npos) << start;
    }
}

TEST_F(HistoryTranscriptContentTests, TheHighlightFollowsPlaybackAndAChipPlaysItsSentence) {
    load(60);
    std::string text;
    for (int i = 0; i < 25; ++i) text += "Sentence " + std::to_string(i) + " of the talk, said slowly.\n";
    auto content = make({.recordingID = Uuid::random(), .payload = {text, ""}, .wordTimeline = transcriptViewTimeline(25)});
    EXPECT_LT(content->builtRowCount(), 25);  // only what is in and near the view
    HistoryTranscriptRowView* first = content->builtRow(0);
    ASSERT_TRUE(first->chip()->isEnabled());
    // No pointer is over the chip in a test, so the attribute Qt keeps for hovering is set by
    // hand.
    first->chip()->setAttribute(Qt::WA_UnderMouse);
    EXPECT_TRUE(first->chip()->showsPlaySymbol());
    EXPECT_TRUE(testing::saveScreenshots(*first, "history-transcript-chip-hovered"));

    audio.togglePlay();
    step(11.5);  // sentence 5 starts at 11 s and lights up at 11.35 s
    // The position is now 11.5 s, which is 0.5 s into sentence 5 and past the 0.35 s delay of the
    // highlight. Sentence 4 ended at 10.6 s and must count as past.
    EXPECT_EQ(content->model().displayActiveSentenceIndex(), 5);
    ASSERT_NE(content->builtRow(5), nullptr);
    EXPECT_TRUE(content->builtRow(5)->state().isActive);
    EXPECT_TRUE(content->builtRow(4)->state().isPast);
    // The scroll target puts the middle of the row at the middle of the viewport. With a top of
    // 300, a height of 40 and a viewport of 420 that is 300 + 20 - 210 = 110. A row near the start
    // would give a negative number, and the view stops at 0.
    const int centre = content->rowTop(5) + content->builtRow(5)->height() / 2 - content->viewport()->height() / 2;
    EXPECT_EQ(content->lastScrollTarget(), std::max(centre, 0));
    audio.togglePlay();
    settle();

    // The chip of sentence 20 (41 s to 42.6 s) plays 40.85 s … 42.85 s and pauses there.
    // The scroll to the played sentence runs out first, or it would take the list back from where it is put.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        // Animations are looked up afresh on each poll because they may be deleted when they
        // finish. An empty list passes as well: none_of is true when there is nothing to test.
        const auto animations = content->findChildren<QAbstractAnimation*>();
        return std::none_of(animations.begin(), animations.end(),
                            [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
    }, 5000));
    content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
    settle();
    HistoryTranscriptRowView* twenty = content->builtRow(20);
    ASSERT_NE(twenty, nullptr);
    twenty->chip()->click();
    settle();
    // Playback begins 0.15 s before the sentence and ends 0.25 s after it: 41 - 0.15 = 40.85 and
    // 42.6 + 0.25 = 42.85.
    EXPECT_NEAR(audio.currentTime().get(), 40.85, 1e-9);
    EXPECT_TRUE(twenty->state().isActive);
    // The span lasts 2.0 s, so 2.2 s would run past its end if nothing stopped it. The tight
    // tolerance below demands that the player rests on the bound itself and not on the tick after
    // it.
    step(2.2);
    EXPECT_FALSE(audio.isPlaying().get());
    EXPECT_NEAR(audio.currentTime().get(), 42.85, 1e-9);
    EXPECT_TRUE(content->builtRow(20)->state().isActive);
}

TEST_F(HistoryTranscriptContentTests, TabWalksTheChipsInReadingOrderThroughRowsBuiltAsItScrolls) {
    load(60);
    std::string text;
    for (int i = 0; i < 25; ++i) text += "Sentence " + std::to_string(i) + " of the talk, said slowly.\n";
    auto content = make({.recordingID = Uuid::random(), .payload = {text, ""}, .wordTimeline = transcriptViewTimeline(25)});
    ASSERT_LT(content->builtRowCount(), 25);
    // The transcript between two other controls of its window.
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    // The order of these lines sets the Tab order, as Qt appends widgets to the window's focus
    // chain when they join it: `before`, then the transcript, then `after`.
    content->setParent(&window);
    auto* after = new QPushButton(QStringLiteral("after"), &window);
    window.resize(620, 520);
    before->setGeometry(0, 0, 100, 30);
    content->setGeometry(0, 40, 620, 420);
    after->setGeometry(0, 470, 100, 30);
    window.show();
    window.activateWindow();
    settle();
    // Sends the key straight to the widget with the focus, then lets Qt scroll and build rows. A
    // failed ASSERT inside the lambda leaves only the lambda, so the checks after each call are
    // what ends the test.
    const auto tab = [](bool forward) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
        QApplication::processEvents();
    };
    // Returns the row whose chip has the focus, or -1 if there is none. Rows out of view are not
    // built and come back null, so they are skipped. A match also proves that the row exists,
    // which lets the loop below dereference it.
    const auto focusedChipRow = [&]() -> int {
        for (int position = 0; position < content->rowCount(); ++position) {
            const HistoryTranscriptRowView* row = content->builtRow(position);
            if (row != nullptr && row->chip() != nullptr && row->chip()->hasFocus()) return position;
        }
        return -1;
    };
    // The walk starts on the control ahead of the transcript, so the first Tab must enter it at
    // row 0.
    before->setFocus(Qt::TabFocusReason);
    for (int position = 0; position < 25; ++position) {
        tab(true);
        ASSERT_EQ(focusedChipRow(), position);
        TimestampPlaybackChip& chip = *content->builtRow(position)->chip();
        // In sight, with the ring around it and the play symbol in place of the time.
        const QRect inView(chip.mapTo(content->viewport(), QPoint(0, 0)), chip.size());
        EXPECT_TRUE(content->viewport()->rect().contains(inView)) << position;
        EXPECT_TRUE(KeyboardFocusRing::surrounds(&chip)) << position;
        EXPECT_TRUE(chip.showsPlaySymbol()) << position;
        EXPECT_FALSE(chip.accessibleName().isEmpty());
    }
    const QImage shot = content->builtRow(24)->chip()->grab().toImage();
    // Counts pixels that are fairly opaque and clearly greener than red, which picks out the
    // accent colour and ignores grey text. A colour with red 40 and green 200 counts because 200 >
    // 80; an even grey never does.
    int accent = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour.alpha() > 100 && colour.green() > colour.red() + 40) ++accent;
        }
    }
    EXPECT_GT(accent, 10) << "the focused chip shows no play symbol";
    EXPECT_TRUE(testing::saveScreenshots(window, "history-transcript-chip-focused"));
    // Space plays the sentence of the focused chip (24 starts at 49 s).
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(content->builtRow(24)->chip(), &space);
    QApplication::sendEvent(content->builtRow(24)->chip(), &spaceUp);
    settle();
    EXPECT_TRUE(audio.isPlaying().get());
    EXPECT_NEAR(audio.currentTime().get(), 48.85, 1e-9);
    audio.togglePlay();
    settle();

    tab(true);
    EXPECT_TRUE(after->hasFocus()) << "Tab past the last chip leaves the transcript";
    // Going back from `after` must land on the last chip and not on the first, so the transcript
    // has to know from which side the focus enters.
    tab(false);
    EXPECT_EQ(focusedChipRow(), 24);
    // Shift+Tab walks back up through rows dropped while scrolling down.
    for (int position = 23; position >= 0; --position) {
        tab(false);
        ASSERT_EQ(focusedChipRow(), position);
    }
    tab(false);
    EXPECT_TRUE(before->hasFocus()) << "Shift+Tab before the first chip leaves the transcript";
    // `window` is destroyed before `content`, and a QWidget deletes its children. Without a parent
    // again, the view is left to its unique_ptr and is deleted once.
    content->setParent(nullptr);
}

TEST_F(HistoryTranscriptContentTests, AChipPlaysItsSentenceAloneThroughPulseAudio) {
    // The server is declared first so that it outlives the player and its output. Everything below
    // runs on the real clock, the thread pool and Qt's loop, so settle() and step() have no effect
    // on it.
    testing::PulseAudioTestServer server;
    ASSERT_TRUE(server.ready()) << server.error();
    QtTimerService qtTimers;
    AudioPlayer player(QtMainExecutor::shared(), qtTimers, SystemClock::shared(), PulseAudioOutput::factory(),
                       ThreadPool::shared());
    const auto file = folder.path() / "pulse.wav";
    testing::writeWav(file, testing::sineAtLevel(-20, 6, 16000), 16000);
    player.load(file.string());
    // Loading finishes on another thread and reports back through Qt's main loop, so the loop must
    // turn until the player says it is loaded.
    ASSERT_TRUE(testing::processEventsUntil([&] { return player.isLoaded().get(); }));
    HistoryTranscriptContent content(
        {.model = {.mainExecutor = QtMainExecutor::shared(), .clock = SystemClock::shared(), .events = events,
                   .audio = player},
         .timers = qtTimers},
        {.payload = {"First.\nSecond, short.\nThird.", ""}, .wordTimeline = transcriptViewTimeline(3, 0.5, 2.0)});
    content.resize(500, 300);
    content.show();
    QApplication::processEvents();

    // Sentence 1 runs from 2.5 s to 4.1 s: the span is 2.35 s … 4.35 s.
    std::vector<double> positions;
    // `positions` is declared before the subscription that writes to it, so the callback ends
    // before the vector does. The subscription must be in place before the click, or the first
    // position of the span could be missed.
    const Subscription watch = player.currentTime().subscribe([&](double time) { positions.push_back(time); });
    content.builtRow(1)->chip()->click();
    ASSERT_TRUE(player.isPlaying().get());
    // The span takes 2 s in real time; the limit of 10 s leaves room for a slow machine.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !player.isPlaying().get(); }, 10000));
    EXPECT_NEAR(player.currentTime().get(), 4.35, 1e-6);
    ASSERT_FALSE(positions.empty());
    // The first value seen must already be the start of the span. A stray 0 or a position before
    // the jump would fail here.
    EXPECT_NEAR(positions.front(), 2.35, 1e-6);
    for (const double time : positions) {
        EXPECT_GE(time, 2.35 - 1e-6);
        EXPECT_LE(time, 4.35 + 1e-6);
    }
    EXPECT_GT(positions.size(), 3u);  // it played: the position moved on in between
    // The highlight stays on the sentence after its playback has ended, while the player's own
    // note of a bounded sentence is cleared.
    EXPECT_EQ(content.model().displayActiveSentenceIndex(), 1);
    EXPECT_EQ(player.boundedPlaybackSentenceIndex().get(), std::nullopt);
}

TEST_F(HistoryTranscriptContentTests, ALongTranscriptBuildsOnlyTheRowsInView) {
    // 2000 sentences give far more content than the 420 pixels of the view, so a bound of 40 built
    // rows shows that the number follows the viewport and not the transcript.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "A sentence of a long session, number " + std::to_string(i) + ".\n";
    auto content = make({.payload = {text, ""}, .wordTimeline = transcriptViewTimeline(2000)});
    EXPECT_EQ(content->rowCount(), 2000);
    EXPECT_LT(content->builtRowCount(), 40);
    content->verticalScrollBar()->setValue(content->rowTop(1500));
    settle();
    EXPECT_NE(content->builtRow(1500), nullptr);
    // Row 0 must be gone after the jump: rows that leave the view are dropped, so pointers from
    // builtRow() should not be kept across a scroll.
    EXPECT_EQ(content->builtRow(0), nullptr);
    EXPECT_EQ(content->builtRow(1500)->y(), content->rowTop(1500));
    // It scrolls under the overlay bar alone, whose thumb stands as far down the track as the view is down the text.
    EXPECT_FALSE(content->verticalScrollBar()->isVisible());
    const auto* overlay = content->findChild<OverlayScrollBar*>();
    ASSERT_NE(overlay, nullptr);
    const QRect thumb = overlay->thumbRect();
    // The travel is what is left of the track once both insets and the thumb are taken off. If the
    // bar were 420 high, the inset 2 and the thumb 40, it would be 376, and a view halfway down
    // would put the thumb 188 below the inset.
    const int travel = overlay->height() - 2 * OverlayScrollBar::trackInset - thumb.height();
    // The cast comes before the division because two integers would give 0 everywhere but at the
    // very end.
    const double down = double(content->verticalScrollBar()->value()) / content->verticalScrollBar()->maximum();
    EXPECT_NEAR(thumb.top() - OverlayScrollBar::trackInset, travel * down, 1);
}

// Pixels clearly lighter than the window's background: text drawn there.
int transcriptTextPixels(const QImage& image, const QRect& area) {
    int count = 0;
    // Clipping keeps image.pixel() inside the image. An area wholly outside leaves an empty
    // rectangle, both loops are skipped and the result is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // qGray() weighs the channels into a lightness from 0 to 255. A pixel of 100, 100, 100
            // counts and one of 30, 30, 30 does not, so faint antialiased edges may be missed and
            // callers compare with a loose minimum.
            if (qGray(image.pixel(x, y)) > 90) ++count;
        }
    }
    return count;
}

TEST_F(HistoryTranscriptContentTests, TheTranslationIsDrawnUnderItsSentenceInsideTheRowAtEveryWidth) {
    const std::string bilingual =
        "Before the bridge was built the people of the valley crossed the river by ferry every morning.\n"
        "在桥建成之前，山谷里的人每天早上都坐渡船过河。\n\n"
        "The ferry stopped in winter.\n冬天渡船停航。";
    // As in a detail pane: shown before its layout gives it its width, then widened and narrowed again.
    auto content = std::make_unique<HistoryTranscriptContent>(
        HistoryTranscriptContent::Environment{
            .model = {.mainExecutor = mainExecutor, .clock = clock, .events = events, .audio = audio},
            .timers = timers},
        HistoryTranscriptContentModel::Inputs{.payload = {"a\nb", bilingual}, .viewMode = 1,
                                              .wordTimeline = transcriptViewTimeline(2)});
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    // 230 is narrower than either width tested below, so heights taken from this first layout
    // would be wrong later and show up in the loop.
    content->resize(230, 420);
    content->show();
    settle();
    ASSERT_NE(content->builtRow(0), nullptr);
    for (const int width : {640, 420}) {
        content->resize(width, 420);
        settle();
        const QImage image = content->grab().toImage();
        for (int position = 0; position < 2; ++position) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", row " << position);
            HistoryTranscriptRowView* row = content->builtRow(position);
            ASSERT_NE(row, nullptr);
            ASSERT_NE(row->secondaryText(), nullptr);
            // Rows are placed by the height measure() predicts, so the row really laid out must
            // have exactly that height, or neighbours would overlap or drift apart.
            EXPECT_EQ(row->height(), HistoryTranscriptRowView::measure(row->line(), false, row->width()));
            const QRect sentence = row->primaryText()->geometry();
            const QRect translation = row->secondaryText()->geometry();
            // The sentence box is as tall as its text at this width, and the translation follows 9 below it.
            EXPECT_EQ(sentence.height(),
                      static_cast<int>(std::ceil(row->primaryText()->document()->size().height())));
            // QRect::bottom() is the last pixel inside, so + 1 is the first one below. A sentence
            // with top 10 and height 40 has bottom 49, and its translation starts at 59.
            EXPECT_EQ(translation.top(), sentence.bottom() + 1 + 9);
            EXPECT_LE(translation.bottom() + 1, row->height() - HistoryTranscriptRowView::verticalPadding);
            EXPECT_LE(translation.right() + 1, row->width());
            const QRect onScreen(row->mapTo(content.get(), translation.topLeft()), translation.size());
            // Correct geometry does not prove that anything was painted, so the translation's area
            // is also checked for light pixels.
            EXPECT_GT(transcriptTextPixels(image, onScreen), 40);
        }
        EXPECT_TRUE(testing::saveScreenshots(*content, "history-transcript-translation-" + std::to_string(width)));
    }
}

TEST_F(HistoryTranscriptContentTests, AWidthChangeRewrapsTheRowsInsideTheColumnAndCentresIt) {
    std::string text;
    std::vector<std::string> sentences;
    for (int i = 0; i < 400; ++i) {
        // Each third sentence is short and the rest are long, so a change of width alters the
        // height of some rows more than others and wrong tops can't cancel out.
        sentences.push_back("Sentence " + std::to_string(i) +
                            (i % 3 == 0 ? " is short." : " runs on for a while about the river, the market and the "
                                                          "old bridge that the town rebuilt after the flood."));
        text += sentences.back() + "\n";
    }
    auto content = make({.payload = {text, ""}});
    // The extra 5 pixels leave row 200 partly scrolled out, so the test can tell an anchor that
    // keeps the exact offset from one that merely snaps to the row.
    content->verticalScrollBar()->setValue(content->rowTop(200) + 5);
    settle();
    const int value = content->verticalScrollBar()->value();
    const int offset = value - content->rowTop(200);

    // Works out the column independently of the view. If the measure were 700 and the padding 20,
    // a viewport of 1100 would give left = 200 + 20 = 220 and right = 220 + 700 - 40 = 880. In a
    // viewport narrower than the measure the column is the viewport itself and just the padding
    // remains.
    const auto rowsInColumn = [&](const char* when) {
        SCOPED_TRACE(when);
        const int viewport = content->viewport()->width();
        const int column = std::min(HistoryTranscriptContent::readingMeasure, viewport);
        const int left = (viewport - column) / 2 + HistoryTranscriptContent::contentHorizontalPadding;
        const int right = left + column - 2 * HistoryTranscriptContent::contentHorizontalPadding;
        // The loop skips rows that are not built, so with none at all it would pass without having
        // checked anything.
        ASSERT_GT(content->builtRowCount(), 0);
        for (int position = 0; position < content->rowCount(); ++position) {
            HistoryTranscriptRowView* row = content->builtRow(position);
            if (row == nullptr) continue;
            SCOPED_TRACE(position);
            EXPECT_EQ(row->x(), left);
            EXPECT_EQ(row->x() + row->width(), right);
            EXPECT_EQ(row->height(), HistoryTranscriptRowView::measure(row->line(), false, row->width()));
            EXPECT_LE(row->primaryText()->geometry().right() + 1, row->width());
            // Every line of the text fits its box.
            EXPECT_LE(row->primaryText()->document()->idealWidth(), row->primaryText()->width());
        }
        // Nothing is drawn right of the column.
        const QImage image = content->viewport()->grab().toImage();
        EXPECT_EQ(transcriptTextPixels(image, QRect(right + 1, 0, viewport - right - 1, image.height())), 0);
    };

    content->resize(520, 420);  // the sidebar grew
    settle();
    rowsInColumn("narrower");
    // The row at the top of the view stays there.
    EXPECT_EQ(content->verticalScrollBar()->value() - content->rowTop(200), offset);
    EXPECT_TRUE(testing::saveScreenshots(*content, "history-transcript-narrower"));

    content->resize(1100, 420);  // the inspector closed: the column keeps its measure and is centred
    settle();
    rowsInColumn("wider");
    EXPECT_TRUE(testing::saveScreenshots(*content, "history-transcript-wider"));

    // The rows out of view are measured while idle; then every row sits right under the one before.
    const int inner = HistoryTranscriptContent::readingMeasure - 2 * HistoryTranscriptContent::contentHorizontalPadding;
    // Checks 399 neighbouring pairs: each top must equal the one before plus that row's measured
    // height and a gap of 20. rowTop() answers for rows that are not built too, which is what lets
    // this cover the whole transcript.
    const auto stacked = [&] {
        for (std::size_t i = 0; i + 1 < sentences.size(); ++i) {
            const int height = HistoryTranscriptRowView::measure(
                {.sentenceIndex = static_cast<int>(i), .primary = QString::fromStdString(sentences[i])}, false, inner);
            if (content->rowTop(static_cast<int>(i) + 1) != content->rowTop(static_cast<int>(i)) + height + 20) {
                return false;
            }
        }
        return true;
    };
    // Polled rather than asserted once, because the remaining heights arrive bit by bit while the
    // event loop is idle.
    EXPECT_TRUE(testing::processEventsUntil(stacked));
    content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
    settle();
    rowsInColumn("scrolled to the end");
}

// The live row over a real session store.
class HistoryTranscriptContentLiveTests : public LiveTranscriptStoreFixture {
protected:
    // The session store, the clock, the timers and the caption display come from the base fixture;
    // this class adds the Qt application and the audio and event log that the view's environment
    // asks for.
    HistoryTranscriptContentLiveTests() { testing::qtTestApplication(); }

    // Delivers a final result as the newest transcriber would, then drains the main executor and
    // Qt so that the view can react. The sentence spans the last second of the clock, so callers
    // advance it by 1.1 s in between: a result at 10 covers 9 to 10, and the next at 11.1 covers
    // 10.1 to 11.1, without overlap.
    void emitFinal(std::string text) {
        ASSERT_FALSE(transcribers.empty());
        transcribers.back()->onEvent(
            ASREvent::final(std::move(text), clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
        main.runUntilIdle();
        QApplication::processEvents();
    }

    // The live transcript over the store, shown at `size` on the window's colour.
    std::unique_ptr<HistoryTranscriptContent> makeLiveContent(QSize size) {
        // The store must already exist, so make() has to run first. Unlike the other fixture's
        // make(), this does not settle the view; the caller runs the main executor afterwards.
        auto content = std::make_unique<HistoryTranscriptContent>(
            HistoryTranscriptContent::Environment{
                .model = {.mainExecutor = main,
                          .clock = clock,
                          .events = historyEvents,
                          .audio = audio,
                          .translationBackend = [] { return std::string("apertium"); }},
                .timers = timers,
                .live = store.get(),
                .captionDisplay = &display},
            HistoryTranscriptContentModel::Inputs{.isLive = true});
        content->resize(size);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Theme::bgWindow());
        content->setPalette(palette);
        content->setAutoFillBackground(true);
        content->show();
        return content;
    }

    // No live test plays audio, but the environment takes a player. It shares the session's
    // executor and clock and has a worker of its own.
    ManualExecutor worker;
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    AudioPlayer audio{main, timers, clock, FakeAudioOutput::factory(timers, output), worker};
    HistoryEventLog historyEvents{{}};
};

TEST_F(HistoryTranscriptContentLiveTests, FollowsTheNewestTextUntilTheReaderScrollsUp) {
    make();
    startListening();
    auto shown = makeLiveContent({520, 260});
    HistoryTranscriptContent& content = *shown;
    main.runUntilIdle();
    // Listening with no text yet shows a notice in place of rows.
    EXPECT_EQ(content.noticeText(), QStringLiteral("正在聆听…"));

    for (int i = 0; i < 12; ++i) {
        emitFinal("Live sentence number " + std::to_string(i) + " is here.");
        clock.advance(1.1);
    }
    testing::processEventsUntil([] { return false; }, 300);
    ASSERT_GE(content.rowCount(), 12);
    EXPECT_EQ(display.historyLiveLatestMode, 1);
    EXPECT_EQ(display.historyLiveLatestRowCount, content.rowCount());
    EXPECT_GE(display.historyLiveSourceRenders, 12);
    // Following: the newest row is in view, with the caret; the others have none.
    const int last = content.rowCount() - 1;
    ASSERT_NE(content.builtRow(last), nullptr);
    EXPECT_TRUE(content.builtRow(last)->state().caret);
    // The caret is a real character at the end of the row's text, after a space. Comparisons with
    // the newest row's text therefore look at its beginning.
    EXPECT_TRUE(content.builtRow(last)->primaryText()->toPlainText().endsWith(QStringLiteral(" \u258F")));
    ASSERT_NE(content.builtRow(last - 1), nullptr);
    EXPECT_FALSE(content.builtRow(last - 1)->state().caret);
    EXPECT_EQ(content.verticalScrollBar()->value(), content.verticalScrollBar()->maximum());
    EXPECT_TRUE(content.isAtBottom());
    EXPECT_TRUE(testing::saveScreenshots(content, "history-transcript-live"));

    // Scrolled up once the follow window is over: new text does not move the view.
    timers.advance(0.5);
    main.runUntilIdle();
    EXPECT_FALSE(content.justUpdated());
    content.verticalScrollBar()->setValue(0);
    EXPECT_FALSE(content.isAtBottom());
    emitFinal("One more sentence.");
    testing::processEventsUntil([] { return false; }, 300);
    // The view must stay at 0 although a sentence was added below, even after the 300 ms in which
    // a scroll animation would have moved it.
    EXPECT_EQ(content.verticalScrollBar()->value(), 0);
    // Back at the bottom, following resumes.
    content.verticalScrollBar()->setValue(content.verticalScrollBar()->maximum());
    EXPECT_TRUE(content.isAtBottom());
    clock.advance(1.1);
    emitFinal("And the last one.");
    testing::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(content.verticalScrollBar()->value(), content.verticalScrollBar()->maximum());

    // Not listening: no caret anywhere.
    LiveTranscriptStoreTestAccess::requestStop(*store);
    LiveTranscriptStoreTestAccess::enterIdleAfterStop(*store);
    main.runUntilIdle();
    QApplication::processEvents();
    for (int i = 0; i < content.rowCount(); ++i) {
        // Rows out of view have no widget, so there is nothing to ask about their caret.
        if (auto* row = content.builtRow(i)) {
            EXPECT_FALSE(row->state().caret) << i;
        }
    }
}

TEST_F(HistoryTranscriptContentLiveTests, AReaderAtTheBottomStaysThereAndFollowingThroughAWidthChange) {
    make();
    startListening();
    auto shown = makeLiveContent({700, 300});
    HistoryTranscriptContent& content = *shown;
    main.runUntilIdle();
    QScrollBar& bar = *content.verticalScrollBar();
    // A transcript that fits the view has both value and maximum at 0, which would pass for being
    // at the end. Asking for a maximum above 0 makes sure that there is something to scroll.
    const auto atEnd = [&] { return bar.maximum() > 0 && bar.value() == bar.maximum(); };
    for (int i = 0; i < 10; ++i) {
        emitFinal("Live sentence " + std::to_string(i) +
                  " runs on about the river, the market and the old bridge that the town rebuilt after the flood.");
        clock.advance(1.1);
    }
    ASSERT_TRUE(testing::processEventsUntil(atEnd));
    timers.advance(0.5);  // the follow window after the last text is over
    main.runUntilIdle();
    ASSERT_FALSE(content.justUpdated());
    ASSERT_TRUE(content.isAtBottom());

    // The newest row's last line is in view, above the end marker.
    const auto newestRowInView = [&](const char* when) {
        SCOPED_TRACE(when);
        HistoryTranscriptRowView* newest = content.builtRow(content.rowCount() - 1);
        ASSERT_NE(newest, nullptr);
        // The row's geometry is relative to the scrolled content, so the scroll value is taken off
        // to get its place in the viewport: a row at 900 with the bar at 700 is seen at 200.
        const QRect onScreen = newest->geometry().translated(0, -bar.value());
        EXPECT_GE(onScreen.top(), 0);
        EXPECT_LE(onScreen.bottom(), content.viewport()->height());
        EXPECT_EQ(bar.value(), bar.maximum());
    };
    newestRowInView("before");

    // Kept for the check after the loop that the content really became taller. Otherwise the
    // narrower widths would have re-wrapped nothing and staying at the bottom would prove little.
    const int tallBefore = content.widget()->height();
    for (const int width : {520, 380}) {  // the sidebar grew: the rows re-wrap taller
        content.resize(width, 300);
        // There is no polling here: one pass over the executor and the events must be enough to
        // bring the view back to the bottom after a resize.
        main.runUntilIdle();
        QApplication::processEvents();
        newestRowInView(width == 520 ? "narrower" : "narrowest");
        EXPECT_TRUE(content.isAtBottom());
    }
    ASSERT_GT(content.widget()->height(), tallBefore);
    EXPECT_TRUE(testing::saveScreenshots(content, "history-transcript-live-narrowed"));

    // New text is followed.
    emitFinal("The newest sentence arrives after the resize.");
    const int last = content.rowCount() - 1;
    // Following new text may take several turns of the event loop, so this waits until the row is
    // built and the bar has reached its end.
    ASSERT_TRUE(testing::processEventsUntil([&] { return content.builtRow(last) != nullptr && atEnd(); }));
    EXPECT_TRUE(content.builtRow(last)->primaryText()->toPlainText().startsWith(QStringLiteral("The newest")));
    newestRowInView("followed");
}

// The history window stays built while it is closed. The session's updates leave its hidden transcript alone (a
// rebuild copies the whole session so far); shown again, it has every sentence, the newest in view at the bottom.
TEST_F(HistoryTranscriptContentLiveTests, AHiddenTranscriptCatchesUpOnceWhenShown) {
    make();
    startListening();
    auto shown = makeLiveContent({520, 260});
    HistoryTranscriptContent& content = *shown;
    emitFinal("The first sentence is heard while the window is open.");
    ASSERT_TRUE(testing::processEventsUntil([&] { return content.rowCount() == 1; }));

    content.hide();
    // The render counter is compared with this value instead of 0, because the sentence heard
    // while the view was open has already been rendered.
    const double rendersBefore = display.historyLiveRenders;
    for (int i = 0; i < 30; ++i) {
        clock.advance(1.1);
        emitFinal("Hidden sentence " + std::to_string(i) + " goes on about the river.");
    }
    // The 30 updates must cost no render at all while hidden, and the row count must stay at what
    // was last shown.
    EXPECT_EQ(display.historyLiveRenders, rendersBefore);
    EXPECT_EQ(content.rowCount(), 1);

    content.show();
    QScrollBar& bar = *content.verticalScrollBar();
    const auto newestInView = [&] {
        HistoryTranscriptRowView* newest = content.builtRow(content.rowCount() - 1);
        // The one sentence heard before hiding plus the 30 after it make 31 rows.
        return content.rowCount() == 31 && newest != nullptr && bar.value() == bar.maximum();
    };
    ASSERT_TRUE(testing::processEventsUntil(newestInView));
    // Exactly one more render is allowed for all 30 missed sentences; catching up update by update
    // would raise the counter further.
    EXPECT_EQ(display.historyLiveRenders, rendersBefore + 1);
    HistoryTranscriptRowView& newest = *content.builtRow(30);
    // Row 0 is the sentence from before hiding, so row 30 holds hidden sentence 29.
    EXPECT_TRUE(newest.primaryText()->toPlainText().startsWith(QStringLiteral("Hidden sentence 29 goes on")));
    const QRect onScreen = newest.geometry().translated(0, -bar.value());
    EXPECT_GE(onScreen.top(), 0);
    EXPECT_LE(onScreen.bottom(), content.viewport()->height());
    const QImage image = content.viewport()->grab().toImage();
    EXPECT_GT(transcriptTextPixels(image, onScreen), 40);

    // Shown, it follows each update again.
    clock.advance(1.1);
    emitFinal("A sentence after the window opened again.");
    ASSERT_TRUE(testing::processEventsUntil([&] { return content.rowCount() == 32; }));
    // At least one further render shows that updates reach the view again. The exact number is
    // left open, as one new sentence may cause more than one.
    EXPECT_GT(display.historyLiveRenders, rendersBefore + 1);
}

}  // namespace
}  // namespace lumenvale
