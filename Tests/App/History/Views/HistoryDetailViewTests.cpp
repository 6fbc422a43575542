#include "App/History/Views/HistoryDetailView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <future>
#include <map>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/History/Views/AudioProgressBar.hpp"
#include "App/History/Views/HistoryPlayerBar.hpp"
#include "App/History/Views/HistoryRow.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/History/Views/HistorySpaceKeyFilter.hpp"
#include "App/History/Views/HistoryTranscribingSpinner.hpp"
#include "App/History/Views/HistoryTranscriptContent.hpp"
#include "App/History/Views/HistoryTitlebarIconButton.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/Recordings/RecordingAudioCompressor.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/App/History/HistoryWindowModelCollaborators.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// Sends a key press where the platform window receives it.
void sendKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(window.windowHandle(), &press);
}

// The history window with its detail panes, over a temporary catalog. The panes play on virtual time through a
// fake output unless a test asks for the real PulseAudio output.
// Gathers what a widget is asked to paint.
class SidebarPaintRecorder final : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Counts the frames a widget paints.
class OverlaySpinnerPaints final : public QObject {
public:
    int frames = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++frames;
        return false;
    }
};

class HistoryDetailViewTests : public ::testing::Test {
protected:
    ~HistoryDetailViewTests() override {
        window.reset();
        model.reset();
        env.main.runUntilIdle();
    }

    void makeWindow(bool realAudio = false) {
        auto modelEnvironment = with.environment(env);
        modelEnvironment.transcribeAgain = transcribeAgain;
        modelEnvironment.cancelTranscription = [this](const Uuid& id) { return importer.cancelTranscription(id); };
        model = std::make_unique<HistoryWindowModel>(std::move(modelEnvironment));
        Executor& main = realAudio ? static_cast<Executor&>(QtMainExecutor::shared()) : env.main;
        TimerService& timers = realAudio ? static_cast<TimerService&>(qtTimers) : playTimers;
        Clock& clock = realAudio ? static_cast<Clock&>(SystemClock::shared()) : playClock;
        AudioOutputFactory outputs =
            realAudio ? PulseAudioOutput::factory() : FakeAudioOutput::factory(playTimers, output);
        Executor& worker = realAudio ? static_cast<Executor&>(ThreadPool::shared()) : audioWorker;
        window = std::make_unique<HistoryWindowView>(HistoryWindowView::Environment{
            .view = *model,
            .makeDetail = [&main, &timers, &clock, outputs, &worker, this](const HistoryItem& row, HistoryWindowModel& view, QWidget* parent) -> QWidget* {
                return new HistoryDetailView(
                    {
                        .detail =
                            {
                                .mainExecutor = main,
                                .timers = timers,
                                .clock = clock,
                                .outputs = outputs,
                                .worker = worker,
                                .catalog = env.catalog,
                                .notifications = NotificationCenter::shared(),
                                .events = with.events,
                                .transcribingIDs = &importer.transcribingIDs(),
                                .installKeyMonitor = &HistorySpaceKeyFilter::install,
                                .transcriptionProgress = &progress,
                                .cancelTranscription = [this](const Uuid& id) { importer.cancelTranscription(id); },
                                .transcribeAgain = transcribeAgain,
                            },
                        .view = view,
                        .ticker = ticker,
                        .makeTranscriptContent =
                            [&main, &clock, &timers, this](HistoryDetail& detail, QWidget* area) -> QWidget* {
                            return HistoryTranscriptContent::forDetail(
                                detail,
                                {.model = {.mainExecutor = main,
                                           .clock = clock,
                                           .events = with.events,
                                           .audio = detail.audio()},
                                 .timers = timers},
                                area);
                        },
                    },
                    row, parent);
            },
            .transcriptionProgress = &progress,
            .ticker = &ticker,
        });
        window->setWindowTitle(QStringLiteral("历史记录"));
        window->resize(1100, 640);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        with.timers.advance(0.2);  // the detail column follows the selection after its debounce
        settle();
    }

    // Until neither the executors nor Qt's queue (a new pane, its first load) have anything left.
    void settle() {
        do {
            // A sanitizer build on a heavily loaded machine has taken over 20 s over a pane's first load.
            ASSERT_TRUE(testing::processEventsUntil(
                [&] {
                    const auto ran = env.main.runUntilIdle() + audioWorker.runUntilIdle();
                    return ran == 0 && !model->isBusy();
                },
                60000));
            QApplication::processEvents();
        } while (env.main.runUntilIdle() + audioWorker.runUntilIdle() > 0);
    }

    // Imports a 3-second file through the file panel; its transcription is scheduled, not run.
    Uuid importOne() {
        EXPECT_FALSE(env.catalog.prepareDirectoriesBlocking());
        const auto source = env.base() / "outside" / "讲座.wav";
        std::filesystem::create_directories(source.parent_path());
        testing::writeWav(source, testing::sineAtLevel(-20, 3, 16000), 16000);
        panel.choice = source;
        importer.importAudio();
        EXPECT_TRUE(testing::processEventsUntil([&] {
            env.main.runUntilIdle();
            audioWorker.runUntilIdle();
            return !scheduledTranscriptions.empty() || !importFailures.empty();
        }));
        return scheduledTranscriptions.empty() ? Uuid() : scheduledTranscriptions.front().recordingID;
    }

    HistoryDetailView& pane() {
        auto* detail = dynamic_cast<HistoryDetailView*>(window->detailPane());
        EXPECT_NE(detail, nullptr);
        return *detail;
    }

    RecordingMetadata record(int n, double seconds, bool live = false, std::string note = {}) {
        EXPECT_FALSE(env.catalog.prepareDirectoriesBlocking());
        RecordingMetadata entry;
        entry.id = HistoryTestEnvironment::uuid(n);
        entry.startedAt = 1741352645 + n;
        if (!live) entry.endedAt = entry.startedAt + seconds;
        entry.filePath = (env.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        testing::writeWav(entry.filePath, testing::sineAtLevel(-20, seconds, 16000), 16000);
        entry.duration = seconds;
        entry.note = std::move(note);
        EXPECT_TRUE(env.run(env.catalog.upsert(entry)));
        return entry;
    }

    ScopedEnvironment zone{"TZ", "Asia/Shanghai"};
    QApplication& application = testing::qtTestApplication();
    HistoryTestEnvironment env;
    HistoryWindowModelCollaborators with;
    ManualExecutor audioWorker;
    VirtualClock playClock;
    VirtualClock progressClock;
    FileTranscriptionProgress progress{progressClock};
    ManualTimerService playTimers{playClock};
    QtTimerService qtTimers;
    // The window's beat on real time, as the program's.
    SharedTicker ticker{qtTimers, HistoryTranscribingSpinner::stepMilliseconds / 1000.0};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    testing::FakeFilePanel panel;
    HistoryImportCoordinator importer{{panel, env.main, audioWorker, playClock, NotificationCenter::shared(),
                                       [] {
                                           return HistoryImportCoordinator::Settings{
                                               ModelCatalog::recognitionOptions().front().id, "苹果", "zh-Hans"};
                                       },
                                       [this](const HistoryRefinementService::Request& request) {
                                           scheduledTranscriptions.push_back(request);
                                       },
                                       [this](const HistoryImportCoordinator::Notice& notice) { importFailures.push_back(notice.text); },
                                       env.catalog, HistoryTestEnvironment::runtimeEvent(),
                                       [this](const Uuid& id) {
                                           cancelledTranscriptions.push_back(id);
                                           return true;
                                       },
                                       &progress}};
    std::vector<HistoryRefinementService::Request> scheduledTranscriptions;
    std::vector<Uuid> cancelledTranscriptions;
    // The row menu's and the pane's "重新转录"; none offers it.
    std::function<bool(const Uuid&, const std::string&)> transcribeAgain;
    std::vector<std::string> importFailures;
    std::unique_ptr<HistoryWindowModel> model;
    std::unique_ptr<HistoryWindowView> window;
};

TEST_F(HistoryDetailViewTests, SpacePlaysAndPausesOnlyInTheHistoryWindowWithoutCommandModifiers) {
    record(1, 10);
    makeWindow();
    HistoryDetailView& detail = pane();
    AudioPlayer& audio = detail.detail().audio();
    ASSERT_TRUE(audio.isLoaded().get());
    // A second appearance adds no second filter: one press toggles once.
    detail.detail().appear();
    settle();

    auto* field = new QLineEdit(window.get());
    field->show();
    field->setFocus();
    QWidget other;
    other.setWindowTitle(QStringLiteral("实时字幕"));
    other.show();

    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool editing;
        QWidget* active;
        bool toggles;
    };
    const Case cases[] = {
        {"plain", Qt::NoModifier, false, window.get(), true},
        {"shift", Qt::ShiftModifier, false, window.get(), true},
        {"control", Qt::ControlModifier, false, window.get(), false},
        {"alt", Qt::AltModifier, false, window.get(), false},
        {"meta", Qt::MetaModifier, false, window.get(), false},
        {"editing the note", Qt::NoModifier, true, window.get(), false},
        {"another window active", Qt::NoModifier, false, &other, false},
    };
    for (const auto& c : cases) {
        if (c.editing) {
            detail.titleBar().beginEditingNote();
        } else {
            detail.titleBar().cancelNoteEditing();
        }
        QApplication::setActiveWindow(c.active);
        const bool wasPlaying = audio.isPlaying().get();
        field->clear();
        sendKey(*window, Qt::Key_Space, c.modifiers);
        settle();
        EXPECT_EQ(audio.isPlaying().get(), c.toggles ? !wasPlaying : wasPlaying) << c.name;
        // A Space the pane takes never reaches the text field.
        if (c.toggles) {
            EXPECT_EQ(field->text(), "") << c.name;
        }
    }

    // Unloaded audio passes Space on to the field.
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    audio.load(std::nullopt);
    settle();
    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(field->text(), " ");
}

TEST_F(HistoryDetailViewTests, AClickedButtonKeepsNoKeyboardSoCtrlSpaceChangesNothing) {
    record(1, 10);
    makeWindow();
    HistoryDetailView& detail = pane();
    AudioPlayer& audio = detail.detail().audio();
    ASSERT_TRUE(audio.isLoaded().get());
    HistoryPlayerBar& bar = detail.playerBar();
    QTest::mouseClick(&bar.rateButton(), Qt::LeftButton);
    settle();
    const float rate = audio.rate().get();
    EXPECT_NE(rate, 1.0f);  // the click took
    for (QWidget* button : std::initializer_list<QWidget*>{&bar.playButton(), &bar.rateButton(),
                                                           &detail.titleBar().translationButton(),
                                                           &detail.titleBar().copyButton(),
                                                           &detail.titleBar().exportButton(),
                                                           &detail.titleBar().titleButton()}) {
        // Only Tab gives it the keyboard.
        EXPECT_EQ(button->focusPolicy() & Qt::ClickFocus, 0);
        EXPECT_FALSE(button->hasFocus());
    }
    const QImage before = bar.rateButton().grab().toImage();

    // Ctrl+Space is passed on unchanged and nobody in the pane answers it.
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
        QApplication::sendEvent(window->windowHandle(), &key);
    }
    settle();
    EXPECT_EQ(audio.rate().get(), rate);
    EXPECT_FALSE(audio.isPlaying().get());
    EXPECT_EQ(bar.rateButton().grab().toImage(), before);
    // A plain Space still plays, and only plays.
    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(window->windowHandle(), &release);
    settle();
    EXPECT_TRUE(audio.isPlaying().get());
    EXPECT_EQ(audio.rate().get(), rate);
}

TEST_F(HistoryDetailViewTests, ThePaneFollowsTheWindowsRowAndShowsTheTranscribingOverlay) {
    HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(HistoryTestEnvironment::uuid(1)),
                                  "第一句。\n第二句。\n");
    HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(HistoryTestEnvironment::uuid(1)),
                                  "第一句。\nFirst.\n第二句。\nSecond.\n");
    record(1, 95, false, "周会");
    makeWindow();
    HistoryDetailView& detail = pane();
    EXPECT_EQ(detail.titleBar().shownTitle(), "周会");
    EXPECT_TRUE(detail.titleBar().translationButton().isActive());
    EXPECT_EQ(detail.titleBar().inputs().copyText, "第一句。\nFirst.\n第二句。\nSecond.");
    EXPECT_EQ(detail.playerBar().totalText(), "01:35");
    EXPECT_FALSE(detail.showsTranscribingOverlay());

    // A note written in the title bar reaches the window's row and comes back as the title.
    detail.titleBar().beginEditingNote();
    EXPECT_TRUE(model->isDetailEditingNote());
    detail.titleBar().noteField().setText(" 周会纪要 ");
    detail.titleBar().commitNote();
    settle();
    EXPECT_EQ(model->detailRow()->note, "周会纪要");
    EXPECT_EQ(&pane(), &detail);
    EXPECT_EQ(detail.titleBar().shownTitle(), "周会纪要");

    // The inspector column takes its width while presented.
    model->setWordStatsInspectorPresented(true);
    with.timers.advance(0.3);
    settle();
    EXPECT_TRUE(detail.inspectorColumn().isVisible());
    EXPECT_EQ(detail.inspectorColumn().width(), static_cast<int>(std::lround(model->widths().wordStatsWidth())));
    EXPECT_EQ(detail.titleBar().trailingPadding(), 14);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-pane"));

    // Hiding and showing it again move its width over a quarter second rather than at once.
    const int fullWidth = detail.inspectorColumn().width();
    model->setWordStatsInspectorPresented(false);
    EXPECT_TRUE(detail.isInspectorAnimating());
    EXPECT_EQ(detail.inspectorColumn().width(), fullWidth);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !detail.isInspectorAnimating(); }));
    EXPECT_EQ(detail.inspectorColumn().width(), 0);
    model->setWordStatsInspectorPresented(true);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const int width = detail.inspectorColumn().width();
        return width > 0 && width < fullWidth;
    }));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !detail.isInspectorAnimating(); }));
    EXPECT_EQ(detail.inspectorColumn().width(), fullWidth);
}

TEST_F(HistoryDetailViewTests, AnImportedRecordingShowsTheOverlayUntilItsTranscriptArrives) {
    ASSERT_FALSE(env.catalog.prepareDirectoriesBlocking());
    std::vector<Uuid> imported;
    for (const char* name : {"讲座.wav", "访谈.wav"}) {
        const auto source = env.base() / "outside" / name;
        std::filesystem::create_directories(source.parent_path());
        testing::writeWav(source, testing::sineAtLevel(-20, 3, 16000), 16000);
        panel.choice = source;
        const auto before = importer.transcribingIDs().get();
        importer.importAudio();
        ASSERT_TRUE(testing::processEventsUntil([&] {
            env.main.runUntilIdle();
            audioWorker.runUntilIdle();
            return importer.transcribingIDs().get() != before || !importFailures.empty();
        }));
        ASSERT_TRUE(importFailures.empty()) << importFailures.front();
        for (const Uuid& id : importer.transcribingIDs().get()) {
            if (!before.contains(id)) imported.push_back(id);
        }
    }
    ASSERT_EQ(imported.size(), 2u);
    // The first one's transcript is already there although it still counts as transcribing.
    HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(imported[0]), "Hello there.\n");
    makeWindow();
    const auto show = [&](const Uuid& id) -> HistoryDetailView& {
        if (model->sel() != id) model->rowClicked(id);
        with.timers.advance(0.2);
        settle();
        EXPECT_EQ(pane().detail().row().recordingID, id);
        EXPECT_TRUE(pane().isVisible());
        return pane();
    };
    EXPECT_FALSE(show(imported[0]).showsTranscribingOverlay());

    // What reads on screen in the transcript's place.
    const auto shownTexts = [](QWidget& pane) {
        QStringList texts;
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        }
        return texts;
    };
    const QString noText = QStringLiteral("这条录音没有识别文本。");
    HistoryDetailView& second = show(imported[1]);
    EXPECT_TRUE(second.transcribingOverlay().isVisible());
    // The spinner alone: the transcript that is not there yet is not called missing beside it.
    EXPECT_TRUE(shownTexts(second).contains(QStringLiteral("正在转录音频…")));
    EXPECT_FALSE(shownTexts(second).contains(noText)) << shownTexts(second).join(u'|').toStdString();
    // How far it has got, read again within a second as the transcription goes on, under the spinner.
    progress.begin(imported[1]);
    // The first audio is heard as the recognisers start: the pace is measured from there.
    progress.update(imported[1], 0.001, 3600);
    progressClock.advance(240);
    progress.update(imported[1], 3600 * 0.37, 3600);
    // Read once the overlay's layout has taken the new line in, as a person sees it: the line whole.
    const QLabel& figures = second.transcriptionProgressLabel();
    const auto wholeLine = [&figures] {
        return figures.width() >= figures.fontMetrics().horizontalAdvance(figures.text());
    };
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return shownTexts(second).contains(QStringLiteral("已转录 37% · 剩余约 7 分钟")) && wholeLine();
    })) << shownTexts(second).join(u'|').toStdString() << " width " << figures.width();
    const QRect spinnerArea = second.transcribingOverlay().findChildren<QWidget*>().front()->geometry();
    EXPECT_GT(figures.geometry().top(), spinnerArea.bottom());
    EXPECT_TRUE(figures.isVisible());
    progressClock.advance(120);
    progress.update(imported[1], 3600 * 0.51, 3600);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return shownTexts(second).contains(QStringLiteral("已转录 51% · 剩余约 6 分钟"));
    })) << shownTexts(second).join(u'|').toStdString();
    // The row says it too, in the accent colour where its note was.
    HistorySidebarList& list = window->sidebarList();
    const auto row = std::find_if(model->items().begin(), model->items().end(),
                                  [&](const HistoryItem& item) { return item.recordingID == imported[1]; });
    ASSERT_NE(row, model->items().end());
    const HistoryItem rowItem = *row;
    EXPECT_EQ(list.rowStatus(rowItem), QStringLiteral("已转录 51% · 剩余约 6 分钟"));
    // Each poll draws again only the row whose line changed, not the whole list.
    {
        SidebarPaintRecorder recorder;
        list.viewport()->installEventFilter(&recorder);
        progressClock.advance(60);
        progress.update(imported[1], 3600 * 0.6, 3600);
        ASSERT_TRUE(testing::processEventsUntil([&] { return !recorder.painted.isEmpty(); }));
        list.viewport()->removeEventFilter(&recorder);
        // Only the status line: the row's antialiased highlight drawn again handed its rows to Qt's helper threads.
        const double top =
            *model->sidebarLayout().rowTop(*model->indexOf(rowItem.id)) - list.verticalScrollBar()->value();
        const QRect line =
            HistoryRow::statusLineRect(QRectF(0, top, list.viewport()->width(), HistorySidebarLayout::rowHeight));
        const QRect painted = recorder.painted.boundingRect();
        EXPECT_TRUE(line.contains(painted)) << "painted " << painted.x() << "," << painted.y() << " "
                                            << painted.width() << "x" << painted.height() << ", the line "
                                            << line.x() << "," << line.y() << " " << line.width() << "x"
                                            << line.height();
        EXPECT_LT(painted.height(), static_cast<int>(HistoryRow::height) / 2);
    }
    const auto accentPixels = [&] {
        const QImage shot = list.viewport()->grab().toImage();
        const QColor accent = Theme::accentHi();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                        std::abs(pixel.blue() - accent.blue()) < 60) {
                    ++count;
                }
            }
        }
        return count;
    };
    const int withFigures = accentPixels();
    EXPECT_GT(withFigures, 30);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-transcription-progress"));
    EXPECT_TRUE(second.detail().audio().isLoaded().get()) << second.detail().row().filePath.value_or("none");
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-transcribing"));
    HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(imported[1]), "Thanks for coming.\n");
    NotificationCenter::shared().post(std::string(recordingTranscriptDidUpdate), imported[1]);
    settle();
    EXPECT_FALSE(second.transcribingOverlay().isVisible());
    EXPECT_FALSE(shownTexts(second).contains(QStringLiteral("正在转录音频…")));
    progress.end(imported[1]);
    // The accent text goes; the selected row's own highlight stays.
    ASSERT_TRUE(testing::processEventsUntil([&] { return accentPixels() < withFigures - 30; }));
    EXPECT_EQ(list.rowStatus(rowItem), std::nullopt);
    const int withoutStatus = accentPixels();
    // A cancelled transcription of a recording with a saved transcript (a session's live one): the pane says that
    // text is kept, not that none was saved, and no longer calls it in flight; the row keeps its title.
    progress.markCancelled(imported[1]);
    NotificationCenter::shared().post(std::string(recordingTranscriptionWasCancelled), imported[1]);
    settle();
    ASSERT_TRUE(model->row(imported[1]));
    EXPECT_EQ(list.rowStatus(*model->row(imported[1])), std::nullopt);
    EXPECT_EQ(second.detail().transcriptionProgressLine(), std::nullopt);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return second.transcriptionStatusLabel().text() == QStringLiteral("已取消转录，保留已有文字");
    }));
    EXPECT_TRUE(second.transcriptionStatusRow().isVisible());
    // Nothing drawn in the accent colour where the note is.
    EXPECT_LT(std::abs(accentPixels() - withoutStatus), 30);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-cancelled-text-kept"));
}

// Counts the timers that fire on the GUI thread, by timer.
class GuiTimerRecorder final : public QObject {
public:
    std::map<int, int> fired;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++fired[static_cast<QTimerEvent*>(event)->timerId()];
        return false;
    }
};

// A transcription in sight: the overlay's spinner turns, its figures and the row's line follow the transcription,
// and all of it wakes the GUI thread on one timer, not one for the spinner and one for each reader.
TEST_F(HistoryDetailViewTests, ATranscriptionInSightStepsAndReadsOnOneTimer) {
    const Uuid id = importOne();
    ASSERT_TRUE(importFailures.empty()) << importFailures.front();
    progress.begin(id);
    makeWindow();
    if (model->sel() != id) model->rowClicked(id);
    with.timers.advance(0.2);
    settle();
    HistoryDetailView& detail = pane();
    ASSERT_TRUE(detail.transcribingOverlay().isVisible());
    HistorySidebarList& list = window->sidebarList();
    const HistoryItem rowItem = *model->row(id);

    GuiTimerRecorder timers;
    application.installEventFilter(&timers);
    OverlaySpinnerPaints spinnerFrames;
    QWidget* spinner = detail.transcribingOverlay().findChildren<HistoryTranscribingSpinner*>().value(0);
    ASSERT_NE(spinner, nullptr);
    spinner->installEventFilter(&spinnerFrames);
    for (const int percent : {20, 40}) {
        progressClock.advance(60);
        progress.update(id, 36 * percent, 3600);
        const QString line = QStringLiteral("已转录 %1% · ").arg(percent);
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return detail.transcriptionProgressLabel().text().startsWith(line) &&
                   list.rowStatus(rowItem).value_or(QString()).startsWith(line);
        })) << detail.transcriptionProgressLabel().text().toStdString();
    }
    const int framesBefore = spinnerFrames.frames;
    ASSERT_TRUE(testing::processEventsUntil([&] { return spinnerFrames.frames >= framesBefore + 3; }));
    application.removeEventFilter(&timers);
    spinner->removeEventFilter(&spinnerFrames);

    std::string firedTimers;
    for (const auto& [timer, count] : timers.fired) firedTimers += std::to_string(count) + " times; ";
    EXPECT_EQ(timers.fired.size(), 1u) << "timers that fired: " << firedTimers;
}

// A cancelled import keeps no text and says so truly; its row's menu and its pane transcribe it again, with the
// same overlay and cancel as the import's.
TEST_F(HistoryDetailViewTests, ACancelledImportIsTranscribedAgainFromTheRowMenuOrThePane) {
    transcribeAgain = [this](const Uuid& id, const std::string& path) { return importer.transcribeAgain(id, path); };
    const Uuid id = importOne();
    ASSERT_TRUE(importFailures.empty()) << importFailures.front();
    makeWindow();
    if (model->sel() != id) model->rowClicked(id);
    with.timers.advance(0.2);
    settle();
    HistoryDetailView& detail = pane();
    ASSERT_EQ(detail.detail().row().recordingID, id);
    ASSERT_TRUE(detail.transcribingOverlay().isVisible());
    EXPECT_FALSE(detail.transcribeAgainButton().isVisible());

    // The person cancels; the refinement ends as a cancelled one does.
    QTest::mouseClick(&detail.transcriptionCancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelledTranscriptions, std::vector<Uuid>{id});
    progress.markCancelled(id);
    NotificationCenter::shared().post(std::string(recordingTranscriptionWasCancelled), id);
    NotificationCenter::shared().post(std::string(recordingRefinementDidFail), id);
    settle();
    HistorySidebarList& list = window->sidebarList();
    const HistoryItem rowItem = *model->row(id);
    // Remembered in the pane; the row keeps its title.
    EXPECT_EQ(list.rowStatus(rowItem), std::nullopt);
    EXPECT_TRUE(detail.transcriptionStatusRow().isVisible());
    EXPECT_EQ(detail.transcriptionStatusLabel().text(), QStringLiteral("已取消转录，没有保存文字"));
    EXPECT_FALSE(detail.statusCancelButton().isVisible());
    EXPECT_FALSE(detail.transcribingOverlay().isVisible());
    ASSERT_TRUE(detail.transcribeAgainButton().isVisible());
    EXPECT_EQ(detail.transcribeAgainButton().text(), QStringLiteral("重新转录"));
    // The button stands inside the transcript area, under its notice, whole.
    const QRect area = detail.transcriptArea().rect();
    const QRect button = detail.transcribeAgainButton().geometry();
    EXPECT_TRUE(area.contains(button)) << button.x() << "," << button.y() << " in " << area.width() << "x" << area.height();
    EXPECT_GE(button.width(), detail.transcribeAgainButton().sizeHint().width());
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-transcription-cancelled"));

    // The row's menu offers it; chosen, the recording is scheduled again and shows the overlay.
    list.showRowMenu(*model->indexOf(id), list.mapToGlobal(QPoint(20, 20)));
    auto* menu = list.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    auto* again = menu->findChild<QAction*>(QStringLiteral("transcribeAgain"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("重新转录"));
    EXPECT_TRUE(again->isEnabled());
    again->trigger();
    menu->close();
    settle();
    ASSERT_EQ(scheduledTranscriptions.size(), 2u);
    EXPECT_EQ(scheduledTranscriptions[1].recordingID, id);
    EXPECT_EQ(scheduledTranscriptions[1].audioPath, scheduledTranscriptions[0].audioPath);
    EXPECT_TRUE(detail.transcribingOverlay().isVisible());
    EXPECT_TRUE(detail.transcriptionCancelButton().isVisible());
    EXPECT_FALSE(detail.transcribeAgainButton().isVisible());
    progress.wait(id);
    EXPECT_EQ(list.rowStatus(rowItem), QStringLiteral("等待转录…"));
    // While it is transcribed the menu offers it no more.
    list.showRowMenu(*model->indexOf(id), list.mapToGlobal(QPoint(20, 20)));
    QMenu* second = nullptr;
    for (auto* candidate : list.findChildren<QMenu*>()) {
        if (candidate->isVisible()) second = candidate;
    }
    ASSERT_NE(second, nullptr);
    QAction* unavailable = second->findChild<QAction*>(QStringLiteral("transcribeAgain"));
    EXPECT_FALSE(unavailable->isEnabled());
    // A screen reader still reaches it and hears it unavailable: the menu opens on its first item, named, and the
    // arrows stop on 重新转录 rather than skipping it.
    settle();
    const auto readerItem = [&](QAction* action) {
        QAccessibleInterface* menuReader = QAccessible::queryAccessibleInterface(second);
        for (int index = 0; menuReader != nullptr && index < menuReader->childCount(); ++index) {
            if (menuReader->child(index)->object() == action) return menuReader->child(index);
        }
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    ASSERT_NE(second->activeAction(), nullptr);
    EXPECT_EQ(second->activeAction(), second->actions().front());
    ASSERT_NE(readerItem(second->activeAction()), nullptr);
    EXPECT_TRUE(readerItem(second->activeAction())->state().focused);
    EXPECT_EQ(readerItem(second->activeAction())->text(QAccessible::Name), QStringLiteral("打开日志"));
    QTest::keyClick(second, Qt::Key_Down);
    EXPECT_EQ(second->activeAction(), unavailable);
    ASSERT_NE(readerItem(unavailable), nullptr);
    EXPECT_TRUE(readerItem(unavailable)->state().focused);
    EXPECT_TRUE(readerItem(unavailable)->state().disabled);
    EXPECT_EQ(readerItem(unavailable)->text(QAccessible::Name), QStringLiteral("重新转录"));
    // Return on it does nothing.
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_EQ(scheduledTranscriptions.size(), 2u);
    second->close();

    // Cancelled again, the pane's own button does the same.
    ASSERT_TRUE(importer.cancelTranscription(id));
    progress.markCancelled(id);
    NotificationCenter::shared().post(std::string(recordingRefinementDidFail), id);
    settle();
    ASSERT_TRUE(detail.transcribeAgainButton().isVisible());
    QTest::mouseClick(&detail.transcribeAgainButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(scheduledTranscriptions.size(), 3u);
    EXPECT_TRUE(detail.transcribingOverlay().isVisible());
}

// A recording that has text, transcribed again: its pane keeps the text and shows how far the new transcription has
// got with a cancel beside it, the row menu offers the cancel too, and a cancel keeps the old text and says so in
// the pane, never in place of the row's title.
TEST_F(HistoryDetailViewTests, ATranscriptionAgainOfARecordingWithTextCanBeCancelledKeepingTheText) {
    transcribeAgain = [this](const Uuid& id, const std::string& path) { return importer.transcribeAgain(id, path); };
    const RecordingMetadata entry = record(1, 3, false, "周会");
    ASSERT_TRUE(env.run(env.catalog.saveTranscript("Old words.", entry.id)));
    makeWindow();
    if (model->sel() != entry.id) model->rowClicked(entry.id);
    with.timers.advance(0.2);
    settle();
    HistoryDetailView& detail = pane();
    ASSERT_EQ(detail.detail().row().recordingID, entry.id);
    HistorySidebarList& list = window->sidebarList();
    const HistoryItem rowItem = *model->row(entry.id);

    // Transcribed again from its row's menu.
    list.showRowMenu(*model->indexOf(entry.id), list.mapToGlobal(QPoint(20, 20)));
    auto* menu = list.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->findChild<QAction*>(QStringLiteral("transcribeAgain")), nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("cancelTranscription")), nullptr);
    menu->findChild<QAction*>(QStringLiteral("transcribeAgain"))->trigger();
    menu->close();
    settle();
    ASSERT_EQ(scheduledTranscriptions.size(), 1u);
    progress.begin(entry.id);
    progress.update(entry.id, 1.2, 3);
    ASSERT_TRUE(testing::processEventsUntil([&] { return detail.transcriptionStatusRow().isVisible(); }));
    EXPECT_FALSE(detail.transcribingOverlay().isVisible());
    EXPECT_TRUE(detail.transcriptionStatusLabel().text().startsWith(QStringLiteral("已转录 40% · ")))
        << detail.transcriptionStatusLabel().text().toStdString();
    EXPECT_TRUE(detail.statusCancelButton().isVisible());
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-transcribing-again"));

    // The row menu offers the cancel beside the greyed 重新转录.
    list.showRowMenu(*model->indexOf(entry.id), list.mapToGlobal(QPoint(20, 20)));
    QMenu* second = nullptr;
    for (auto* candidate : list.findChildren<QMenu*>()) {
        if (candidate->isVisible()) second = candidate;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->findChild<QAction*>(QStringLiteral("transcribeAgain"))->isEnabled());
    auto* cancel = second->findChild<QAction*>(QStringLiteral("cancelTranscription"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消转录"));
    second->close();

    // The pane's own cancel; the refinement ends as a cancelled one does, nothing saved.
    QTest::mouseClick(&detail.statusCancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelledTranscriptions, std::vector<Uuid>{entry.id});
    progress.markCancelled(entry.id);
    NotificationCenter::shared().post(std::string(recordingTranscriptionWasCancelled), entry.id);
    NotificationCenter::shared().post(std::string(recordingRefinementDidFail), entry.id);
    settle();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return detail.transcriptionStatusLabel().text() == QStringLiteral("已取消转录，保留已有文字"); }))
        << detail.transcriptionStatusLabel().text().toStdString();
    EXPECT_FALSE(detail.statusCancelButton().isVisible());
    EXPECT_EQ(detail.detail().transcript(), "Old words.");
    EXPECT_EQ(list.rowStatus(rowItem), std::nullopt);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-transcription-again-cancelled"));
}

// While a recording's texts are read (behind other reads on a loaded machine) its transcript area says so; only a
// read that found none says there is no text.
TEST_F(HistoryDetailViewTests, TheTranscriptAreaSaysItIsReadingUntilTheReadFoundNoText) {
    record(1, 3);
    makeWindow();
    HistoryDetailView& detail = pane();
    HistoryTranscriptContent* content = nullptr;
    for (QWidget* child : detail.findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<HistoryTranscriptContent*>(child)) content = found;
    }
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->noticeText(), QStringLiteral("这条录音没有识别文本。"));
    detail.detail().loadTranscript("recordingTranscriptDidUpdate");
    QApplication::processEvents();
    EXPECT_EQ(content->noticeText(), QStringLiteral("正在读取文字…"));
    settle();
    EXPECT_EQ(content->noticeText(), QStringLiteral("这条录音没有识别文本。"));
}

// A recording the capture lost audio from says so above its transcript, as soon as the loss is in the index (while
// it is being made too) and whole at the pane's width.
TEST_F(HistoryDetailViewTests, ARecordingThatLostAudioSaysSoAboveItsTranscript) {
    RecordingMetadata entry = record(1, 60);
    makeWindow();
    HistoryDetailView& detail = pane();
    const QLabel& line = detail.captureLossLabel();
    EXPECT_FALSE(line.isVisible());

    entry.lostAudioSeconds = 12.4;
    EXPECT_TRUE(env.run(env.catalog.upsert(entry)));
    ASSERT_TRUE(testing::processEventsUntil([&] {
        settle();
        return line.isVisible();
    }));
    EXPECT_EQ(line.text(), QStringLiteral("录音时电脑过于繁忙，约 12 秒的声音没有录下，录音里这些地方是静音。"));
    // Between the title bar and the transcript, inside the column, tall enough for its wrapped lines.
    const QRect box(line.mapTo(window.get(), QPoint(0, 0)), line.size());
    const QRect title(detail.titleBar().mapTo(window.get(), QPoint(0, 0)), detail.titleBar().size());
    const QRect transcript(detail.transcriptArea().mapTo(window.get(), QPoint(0, 0)), detail.transcriptArea().size());
    EXPECT_GE(box.top(), title.bottom());
    EXPECT_LE(box.bottom(), transcript.top());
    EXPECT_GE(line.height(), line.heightForWidth(line.width()));
    EXPECT_LE(box.right(), window->width());
    // Drawn: the label's pixels hold text in more than one shade.
    const QImage pixels = window->grab(box).toImage();
    QSet<QRgb> shades;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) shades.insert(pixels.pixel(x, y));
    }
    EXPECT_GT(shades.size(), 4);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-capture-loss"));

    entry.lostAudioSeconds = 0.2;
    EXPECT_TRUE(env.run(env.catalog.upsert(entry)));
    ASSERT_TRUE(testing::processEventsUntil([&] {
        settle();
        return line.text().contains(QStringLiteral("一小段"));
    }));
}

TEST_F(HistoryDetailViewTests, ALiveRowsTitleBarOffersNothing) {
    record(1, 30, true, "录音中");
    makeWindow();
    HistoryDetailView& detail = pane();
    EXPECT_FALSE(detail.titleBar().titleButton().isEnabled());
    EXPECT_FALSE(detail.titleBar().copyButton().isEnabled());
    EXPECT_FALSE(detail.titleBar().exportButton().isEnabled());
    EXPECT_FALSE(detail.titleBar().translationButton().isEnabled());
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-live"));
}

TEST_F(HistoryDetailViewTests, TheRecordingBeingMadeShowsItsRunningLengthInTheHeaderAndThePlayer) {
    const RecordingMetadata live = record(1, 21, true, "录音中");
    playClock.setWallNow(live.startedAt + 21.2);
    makeWindow();
    HistoryDetailView& detail = pane();
    EXPECT_TRUE(detail.titleBar().subtitleLine().endsWith(QStringLiteral(" · 00:21")))
        << detail.titleBar().subtitleLine().toStdString();
    EXPECT_EQ(detail.playerBar().totalText(), QStringLiteral("00:21"));

    // The session runs on for three minutes and the recorder writes on.
    testing::writeWav(live.filePath, testing::sineAtLevel(-20, 201, 16000), 16000);
    for (int second = 0; second < 180; ++second) playTimers.advance(1.0);
    settle();
    EXPECT_TRUE(detail.titleBar().subtitleLine().endsWith(QStringLiteral(" · 03:21")))
        << detail.titleBar().subtitleLine().toStdString();
    EXPECT_EQ(detail.playerBar().totalText(), QStringLiteral("03:21"));
    // The paused player took in what was written: it plays up to the running length.
    EXPECT_NEAR(detail.detail().audio().duration().get(), 201, 0.1);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-live-length"));
}

// A private PulseAudio daemon with a null sink plays what the pane plays.
TEST_F(HistoryDetailViewTests, PlaysThroughPulseAudioAndFollowsTheCompressedFile) {
    testing::PulseAudioTestServer server;
    ASSERT_TRUE(server.ready()) << server.error();
    const RecordingMetadata entry = record(1, 6);
    makeWindow(true);
    HistoryDetailView& detail = pane();
    AudioPlayer& audio = detail.detail().audio();
    ASSERT_TRUE(testing::processEventsUntil([&] { return audio.isLoaded().get(); }));

    // Space plays; the position advances; a press on the bar's middle seeks to 3 s; Space pauses.
    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(audio.isPlaying().get());
    EXPECT_TRUE(testing::processEventsUntil([&] { return audio.currentTime().get() > 0.3; }));
    AudioProgressBar& bar = detail.playerBar().progressBar();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF middle(bar.width() / 2.0, bar.height() / 2.0);
        QMouseEvent event(type, middle, bar.mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    EXPECT_TRUE(testing::processEventsUntil([&] { return audio.currentTime().get() > 3.2; }));
    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(audio.isPlaying().get());
    QApplication::processEvents();
    const double pausedAt = audio.currentTime().get();
    EXPECT_GT(pausedAt, 3.2);
    EXPECT_LT(pausedAt, 5.5);

    // The recording is compressed while its pane is open: the WAV goes, the row points at the M4A, and the pane
    // loads the M4A and returns to where it was.
    std::vector<bool> loads;
    const Subscription loadObserver = audio.isLoaded().subscribe([&](bool loaded) { loads.push_back(loaded); });
    auto compressed = std::async(std::launch::async, [&] {
        return RecordingAudioCompressor::compressWAVToM4ANow({env.catalog, HistoryTestEnvironment::runtimeEvent()},
                                                             entry, true);
    });
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return compressed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    const auto result = compressed.get();
    ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(result));
    EXPECT_FALSE(std::filesystem::exists(entry.filePath));
    model->reloadRecordings("test.compressed");
    settle();
    ASSERT_EQ(detail.detail().row().filePath, std::get<RecordingMetadata>(result).filePath);
    ASSERT_TRUE(testing::processEventsUntil([&] { return audio.isLoaded().get() && audio.currentTime().get() > 0; }));
    EXPECT_EQ(loads, (std::vector<bool>{false, true}));
    EXPECT_NEAR(audio.currentTime().get(), pausedAt, 0.001);

    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(testing::processEventsUntil([&] { return audio.currentTime().get() > pausedAt + 0.3; }));
    sendKey(*window, Qt::Key_Space, Qt::NoModifier);
}

// A narrow window (640 px, a small screen at scale 2) with the list put away and the inspector open: a recording's
// start time is never cut. Without a note it is the title, drawn whole beside the buttons; with one, the line under
// the note keeps the time whole and the date gives way.
TEST_F(HistoryDetailViewTests, TheStartTimeStaysWholeInANarrowWindowWithTheListPutAway) {
    record(1, 10);
    record(2, 10, false, "周会纪要：第三季度预算与招聘计划");
    makeWindow();
    window->resize(640, 640);
    QApplication::processEvents();
    if (!model->sidebarCollapsed()) model->toggleSidebar();
    // Until the list has slid out of the window.
    HistorySidebarList& list = window->sidebarList();
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return !window->isSidebarAnimating() && list.mapTo(window.get(), QPoint(list.width(), 0)).x() <= 0;
    }));
    settle();
    ASSERT_TRUE(model->isWordStatsInspectorPresented());
    for (const auto& [n, time] : {std::pair{1, "21:04:06"}, std::pair{2, "21:04:07"}}) {
        model->rowClicked(HistoryTestEnvironment::uuid(n));
        with.timers.advance(0.2);
        settle();
        HistoryDetailTitleBar& bar = pane().titleBar();
        ASSERT_EQ(pane().detail().row().time, time);
        const QAbstractButton& title = bar.titleButton();
        const QLabel& subtitle = bar.subtitleLabel();
        const QRect titleInBar(title.mapTo(&bar, QPoint(0, 0)), title.size());
        const QRect barInPane(bar.mapTo(&pane(), QPoint(0, 0)), bar.size());
        SCOPED_TRACE(std::string("title ") + bar.shownTitle().toStdString() + " at " +
                     std::to_string(titleInBar.x()) + "+" + std::to_string(titleInBar.width()) + ", bar " +
                     std::to_string(bar.width()) + " wide, line under it \"" + bar.shownSubtitle().toStdString() + "\"");
        EXPECT_TRUE(pane().rect().contains(barInPane));
        if (n == 1) {
            EXPECT_EQ(bar.shownTitle(), QString::fromUtf8(time));
            // The text and its pencil fit: nothing of the time is elided.
            EXPECT_GE(title.width(), title.sizeHint().width());
            // Left of the buttons, not under them.
            for (auto* button : bar.findChildren<QAbstractButton*>()) {
                if (button == &title || !button->isVisible()) continue;
                const QRect buttonInBar(button->mapTo(&bar, QPoint(0, 0)), button->size());
                EXPECT_LE(titleInBar.right(), buttonInBar.left()) << button->accessibleName().toStdString();
            }
        } else {
            EXPECT_TRUE(bar.shownSubtitle().contains(QString::fromUtf8(time)));
            EXPECT_GE(subtitle.width(), subtitle.fontMetrics().horizontalAdvance(bar.shownSubtitle()));
        }
        EXPECT_TRUE(testing::saveScreenshots(*window, n == 1 ? "history-narrow-title-time" : "history-narrow-title-note"));
    }
}

// A transcription heard through a screen reader: the row's name carries its status line as the row shows it, and the
// window says when it begins, each quarter it passes and when it ends, with the recording it is for.
TEST_F(HistoryDetailViewTests, AScreenReaderHearsATranscriptionBeginProgressByQuartersAndEnd) {
    const Uuid id = importOne();
    ASSERT_TRUE(importFailures.empty()) << importFailures.front();
    makeWindow();
    if (model->sel() != id) model->rowClicked(id);
    settle();
    HistorySidebarList& list = window->sidebarList();
    const HistoryItem rowItem = *model->row(id);
    const std::size_t index = *model->indexOf(rowItem.id);
    const QString title = QString::fromStdString(rowItem.date + " " + rowItem.time);
    const auto rowName = [&] { return list.accessibleItem(static_cast<int>(index)).name; };
    EXPECT_FALSE(rowName().contains(QStringLiteral("已转录"))) << rowName().toStdString();

    // What the window said of this recording, in order.
    const auto heard = [&] {
        std::vector<QString> said;
        for (const QString& notice : testing::announcedNotices(window.get())) {
            if (notice.startsWith(title)) said.push_back(notice);
        }
        return said;
    };
    const auto saidLast = [&](const QString& what) {
        return testing::processEventsUntil([&] { return !heard().empty() && heard().back() == title + what; });
    };
    progress.begin(id);
    for (const auto& [percent, said] : {std::pair{10, "：开始转录"}, std::pair{30, "：已转录 25%"}, std::pair{45, ""}}) {
        progressClock.advance(60);
        progress.update(id, 36 * percent, 3600);
        if (*said != 0) {
            ASSERT_TRUE(saidLast(QString::fromUtf8(said))) << percent;
        }
    }
    // The row's name follows its status line as the ticker reads it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return rowName().contains(QStringLiteral("已转录 45%")); }))
        << rowName().toStdString();
    EXPECT_TRUE(rowName().startsWith(title)) << rowName().toStdString();
    progress.end(id);
    ASSERT_TRUE(saidLast(QStringLiteral("：转录完成")));
    EXPECT_EQ(heard(), (std::vector<QString>{title + QStringLiteral("：开始转录"), title + QStringLiteral("：已转录 25%"),
                                           title + QStringLiteral("：转录完成")}));
}

}  // namespace
}  // namespace lumenvale
