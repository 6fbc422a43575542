/*
 * Launches the application controller with real host windows but replaceable collaborators, and
 * checks what it builds, shows and logs. The fixture's callbacks append a word to a shared list of
 * steps, which makes the order of calls comparable. launch() runs the controller's startup task on
 * the GUI executor and processes events until it is done; only then do the window accessors have
 * something to return. Tests that need other settings, collaborators or files on disk must set
 * them before launch().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Updates/Views/UpdateCheckDialog.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowResizePolicy.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Support/QtCutWidgets.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Size = WindowSystem::Size;

// Ignores the request. AppSettings takes a preheater among its collaborators, and no test here
// depends on what one does.
struct CountingPreheater final : SpeechAnalyzerPreheater {
    void preheatSelectedOptionIfNeeded() override {}
};

// The coroutine keeps only the pointer, so the list must outlive the task; it is a member of the
// fixture.
Task<void> recordPrepare(std::vector<std::string>* steps) {
    steps->push_back("prepare");
    co_return;
}

// A root view with a label, standing in for a window's real content.
QWidget* testRoot(const char* text, std::vector<std::string>* steps, const char* step) {
    // Recorded when the factory is called, so the list shows when each window's content was made
    // and in which order.
    steps->push_back(step);
    // Created without a parent, so it belongs to whoever receives the pointer.
    auto* root = new QWidget();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    // Not quite opaque, with an alpha of 235 out of 255.
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x20, 235));
    root->setPalette(palette);
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(QString::fromUtf8(text), root);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return root;
}

// Holds one set of collaborators for a controller and the records it leaves: steps for the
// callbacks and log for the messages. Each test gets a fresh fixture and so a fresh folder,
// settings and step list.
class ApplicationControllerTests : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtTestApplication();
        // Some tests look for debug messages, which a higher level could hold back.
        LumenvaleLog::setLevel(DiagnosticsLevel::verbose);
    }

    // A complete set in which each callback records itself. Tests change single members before
    // launch(): an emptied factory leaves its window out, and hasStatusIcon and quit are filled in
    // only where they matter.
    ApplicationController::Collaborators allRoots() {
        ApplicationController::Collaborators collaborators;
        collaborators.buildMainMenu = [this] { steps.push_back("menu"); };
        collaborators.buildTrayItem = [this] { steps.push_back("statusItem"); };
        collaborators.stopListening = [this](const std::string& trigger) { steps.push_back("stop " + trigger); };
        collaborators.makeSubtitleRootView = [this] { return testRoot("实时字幕", &steps, "subtitleRoot"); };
        collaborators.startResidentMemorySentinel = [this](const std::string& reason) {
            steps.push_back("sentinel " + reason);
        };
        collaborators.makeHistoryRootView = [this] { return testRoot("历史记录", &steps, "historyRoot"); };
        collaborators.makeSettingsRootView = [this] { return testRoot("设置", &steps, "settingsRoot"); };
        return collaborators;
    }

    // Replaces the fixture's controller and returns once its startup task has ended. The reference
    // is valid until the next launch or until delegate is reset.
    ApplicationController& launch(ApplicationController::Collaborators collaborators) {
        // The new controller is built before the assignment destroys an old one, so a test that
        // launches twice resets delegate in between.
        delegate = std::make_unique<ApplicationController>(
            ApplicationController::Environment{
                .windowSystem = windowSystem,
                .mainExecutor = QtMainExecutor::shared(),
                .worker = ThreadPool::shared(),
                .notifications = NotificationCenter::shared(),
                .appSupportBase = base.path(),
                .prepareStartupServices = [this] { return recordPrepare(&steps); },
                .settings = [this]() -> AppSettings& { return settings; },
                .bootstrapPermissions = [this] { steps.push_back("permissions"); },
            },
            std::move(collaborators));
        // The task runs on the GUI thread, which is this one, so it gets ahead only while events
        // are processed here.
        const auto handle = spawn(QtMainExecutor::shared(), delegate->launch());
        EXPECT_TRUE(testing::processEventsUntil([&] { return handle.isDone(); }));
        return *delegate;
    }

    // Must run before launch(), which picks the history window's size from this index. The
    // recording named in it is never created; the entry alone counts.
    void writeIndexWithOneRecording() {
        RecordingMetadata recording;
        recording.id = Uuid::random();
        recording.startedAt = 1'770'000'000;
        recording.endedAt = 1'770'000'060;
        recording.filePath = (base.path() / "Recordings" / "a.wav").string();
        recording.duration = 60;
        // A second entry that does not decode costs only itself.
        std::string text = *RecordingIndexFile::encode({recording});
        // Inserted right after the first bracket, so the array begins with {"id": 5} and the valid
        // recording follows. The number stands where the real entry has a Uuid.
        text.insert(text.find('[') + 1, "{\"id\": 5},");
        TemporaryFolder::writeAll(base.path() / "recordings.json", text);
    }

    // Returns the messages of one type in the order they were logged.
    std::vector<std::string> logLines(LogMessageType type) {
        std::vector<std::string> lines;
        for (const auto& entry : log.backend().entries()) {
            if (entry.type == type) lines.push_back(entry.message);
        }
        return lines;
    }

    // The order of these members matters. They are destroyed from last to first, so the controller
    // goes before the settings, the window system and the step list that its callbacks use.
    ScopedRecordingLog log;
    TemporaryFolder base;
    std::vector<std::string> steps;
    QtWindowSystem windowSystem;
    InMemoryDefaultsStore defaults;
    FakeLoginItemService loginItem;
    CountingPreheater preheater;
    // Built from the four members above it, which must therefore be declared first.
    AppSettings settings{{defaults, windowSystem, loginItem, preheater, {}}};
    std::unique_ptr<ApplicationController> delegate;
};

TEST_F(ApplicationControllerTests, LaunchBuildsTheThreeWindowsAfterTheStartupServicesInOrder) {
    auto& app = launch(allRoots());
    // The services come first, then menu and tray, then the contents in the order of windows(),
    // and at the end the permissions and the memory sentinel.
    EXPECT_EQ(steps, (std::vector<std::string>{"prepare", "menu", "statusItem", "subtitleRoot", "historyRoot",
                                               "settingsRoot", "permissions", "sentinel app.launch"}));
    ASSERT_EQ(app.windows().size(), 3u);
    EXPECT_EQ(app.windows()[0], app.subtitleWindow());
    EXPECT_EQ(app.windows()[1], app.historyWindow());
    EXPECT_EQ(app.windows()[2], app.settingsWindow());
    // Only the subtitle window opens by itself; the others are built hidden and wait for a show
    // call.
    EXPECT_TRUE(app.subtitleWindow()->isVisible());
    EXPECT_FALSE(app.historyWindow()->isVisible());
    EXPECT_FALSE(app.settingsWindow()->isVisible());
    EXPECT_EQ(windowSystem.windows().size(), 3u);

    // keepOnTop is on by default.
    EXPECT_TRUE(app.subtitleWindow()->keepsAbove());
    EXPECT_TRUE(app.subtitleWindow()->isSticky());
    // keepsAbove is the host window's own state; this looks at the flag on the native window,
    // which has to agree.
    EXPECT_TRUE(app.subtitleWindow()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(app.historyWindow()->keepsAbove());
    // The subtitle window stays above the history window in use, not above the settings window.
    EXPECT_FALSE(app.historyWindow()->liftsAboveKeptWindows());
    EXPECT_TRUE(app.settingsWindow()->liftsAboveKeptWindows());

    // The window buttons sit in each band.
    using Kind = WindowControlButton::Kind;
    // The buttons stand 20 apart, at x 22, 42 and 62 for close, minimise and zoom; only the height
    // differs from window to window.
    EXPECT_EQ(app.subtitleWindow()->button(Kind::close)->pos(), QPoint(22, 17));
    EXPECT_EQ(app.historyWindow()->button(Kind::zoom)->pos(), QPoint(62, 24));
    EXPECT_EQ(app.settingsWindow()->button(Kind::minimise)->pos(), QPoint(42, 20));

    EXPECT_EQ(logLines(LogMessageType::notice).front(), "Lumenvale internal tools enabled: false");
    const auto debug = logLines(LogMessageType::debug);
    const auto initial = std::find_if(debug.begin(), debug.end(), [](const std::string& line) {
        return line.starts_with("=== INITIAL WINDOW === Window '设置'");
    });
    ASSERT_NE(initial, debug.end());
    // The position depends on the desktop, so only the end of the line is compared: the frame's
    // width and height, then the content's size.
    EXPECT_TRUE(initial->ends_with(", 680.0, 680.0), contentView size: (680.0, 680.0)")) << *initial;
}

TEST_F(ApplicationControllerTests, TheWindowTableWithoutRecordings) {
    auto& app = launch(allRoots());
    auto& subtitle = *app.subtitleWindow();
    auto& history = *app.historyWindow();
    auto& settingsWindow = *app.settingsWindow();
    EXPECT_EQ(subtitle.windowTitle(), "实时字幕");
    EXPECT_EQ(subtitle.size(), QSize(900, 540));
    EXPECT_EQ(subtitle.handle().minimumSize(), (Size{650, 46}));
    // Zero stands for no maximum: another test widens this window to 1000 × 600.
    EXPECT_EQ(subtitle.handle().maximumSize(), (Size{0, 0}));
    // The size for an empty index; with a recording the window opens at 1216 × 940.
    EXPECT_EQ(history.size(), QSize(758, 680));
    EXPECT_EQ(history.handle().minimumSize(), (Size{758, 648}));
    EXPECT_EQ(settingsWindow.size(), QSize(680, 680));
    EXPECT_EQ(settingsWindow.handle().maximumSize(), (Size{680, 1100}));

    using Kind = WindowControlButton::Kind;
    EXPECT_TRUE(subtitle.button(Kind::zoom)->isEnabled());
    EXPECT_TRUE(history.button(Kind::zoom)->isEnabled());
    // The settings window cannot grow past 680 in width, and its zoom button is disabled, unlike
    // those of the other two.
    EXPECT_FALSE(settingsWindow.button(Kind::zoom)->isEnabled());

    // Each side is limited on its own: 300 is raised to 650 and 20 to 46. For the settings window
    // below, 900 drops to 680 and 1500 to 1100.
    EXPECT_EQ(LumenvaleWindowResizePolicy::clampedSize(subtitle.handle(), {300, 20}), (Size{650, 46}));
    EXPECT_EQ(LumenvaleWindowResizePolicy::clampedSize(settingsWindow.handle(), {900, 1500}), (Size{680, 1100}));
    // The same limits must hold for a real resize, not only in the policy's arithmetic.
    subtitle.resize(300, 20);
    EXPECT_EQ(subtitle.size(), QSize(650, 46));

    // The zoom button puts the subtitle window in full screen and back.
    subtitle.button(Kind::zoom)->click();
    EXPECT_TRUE(subtitle.isFullScreen());
    subtitle.button(Kind::zoom)->click();
    EXPECT_FALSE(subtitle.isFullScreen());
}

TEST_F(ApplicationControllerTests, AnIndexWithARecordingMakesTheHistoryWindowLarger) {
    writeIndexWithOneRecording();
    auto& app = launch(allRoots());
    EXPECT_EQ(app.historyWindow()->size(), QSize(1216, 940));
    // The minimum width is smaller here than without recordings, 680 instead of 758, although the
    // window opens larger.
    EXPECT_EQ(app.historyWindow()->handle().minimumSize(), (Size{680, 648}));
}

TEST_F(ApplicationControllerTests, AnUnreadableIndexCountsAsEmpty) {
    TemporaryFolder::writeAll(base.path() / "recordings.json", "{not json");
    EXPECT_FALSE(ApplicationController::indexHoldsRecording(base.path()));
    // A folder that does not exist gives the same answer as a damaged index: no recording and no
    // error.
    EXPECT_FALSE(ApplicationController::indexHoldsRecording(base.path() / "missing"));
}

TEST_F(ApplicationControllerTests, ShowWindowTagsAndAnUnknownTagDoesNothing) {
    auto& app = launch(allRoots());
    // The subtitle window is open after launch; closing it leaves nothing visible, so any window
    // that an unknown tag opened would be noticed.
    app.subtitleWindow()->close();
    app.showWindow(3);
    app.showWindow(-1);
    for (const auto& window : app.windows()) EXPECT_FALSE(window->isVisible());

    app.showWindow(2);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    app.showWindow(1);
    EXPECT_TRUE(app.historyWindow()->isVisible());
    app.showWindow(0);
    EXPECT_TRUE(app.subtitleWindow()->isVisible());
}

TEST_F(ApplicationControllerTests, AClosedSubtitleWindowStopsListeningAndReopensAsTheSameWidget) {
    auto& app = launch(allRoots());
    LumenvaleHostWindow* subtitle = app.subtitleWindow();
    // Remembered before the close, to show later that closing only hides the window and keeps its
    // content.
    QWidget* root = subtitle->rootView();
    subtitle->button(WindowControlButton::Kind::close)->click();
    EXPECT_FALSE(subtitle->isVisible());
    EXPECT_EQ(steps.back(), "stop window.subtitle.close");

    app.showSubtitleWindow();
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(app.subtitleWindow(), subtitle);
    EXPECT_EQ(subtitle->rootView(), root);

    // Closing another window stops nothing.
    app.showSettingsWindow();
    app.settingsWindow()->close();
    // The last step is still the one from the subtitle window, so closing the settings window has
    // added nothing.
    EXPECT_EQ(steps.back(), "stop window.subtitle.close");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stop window.subtitle.close"), 1);
}

TEST_F(ApplicationControllerTests, WithoutATrayAMinimisedWindowIsNoWayBack) {
    // History minimised and the subtitle window closed: nothing is on screen, so the close quits as 退出 does.
    auto collaborators = allRoots();
    // Without a tray icon there is no menu left from which a hidden window could be brought back.
    collaborators.hasStatusIcon = [] { return false; };
    int quits = 0;
    // Counts the request instead of ending the test process.
    collaborators.quit = [&] { ++quits; };
    auto& app = launch(std::move(collaborators));
    app.showHistoryWindow();
    app.historyWindow()->showMinimized();
    // The window system may report the minimised state late, and the close below must find it
    // already in force.
    ASSERT_TRUE(testing::processEventsUntil([&] { return app.historyWindow()->isMinimized(); }));
    app.subtitleWindow()->button(WindowControlButton::Kind::close)->click();
    // The quit may come through the event loop after the click, so it is waited for and not
    // expected at once.
    EXPECT_TRUE(testing::processEventsUntil([&] { return quits == 1; }));
}

TEST_F(ApplicationControllerTests, TheSubtitleWindowFirstTakesAtMostHalfItsScreen) {
    // Kept on top, it must leave the video it captions in sight: half the screen's width and height at most, 900 × 540
    // where that fits, and never under the window's minimum (650 × 46).
    struct Case {
        const char* screen;
        QSize expected;
    };
    // On the second screen half the size, 800 × 500, is under 900 × 540 and wins. On the zoomed
    // one half the width would be under 650, so the width stays at 650 while the height is halved
    // to 250. The small one ends at 640, narrower than that minimum, and the frame must still lie
    // within the screen's available area.
    for (const Case& c : {Case{"desktop", QSize(900, 540)}, Case{"second", QSize(800, 500)},
                          Case{"zoomed", QSize(650, 250)}, Case{"small", QSize(640, 180)}}) {
        SCOPED_TRACE(c.screen);
        QScreen* screen = testing::testScreen(QString::fromLatin1(c.screen));
        ASSERT_NE(screen, nullptr);
        // Built straight from the recipe, without a controller, so the window can be shown on a
        // screen of the test's choice.
        LumenvaleHostWindow window(ApplicationController::subtitleRecipe());
        QWidget root;
        // Declared last and so destroyed first, before the root and the window it was made with.
        const auto lent = testing::showOnScreen(window, *screen, root);
        QApplication::processEvents();
        ASSERT_EQ(window.screen(), screen);
        EXPECT_EQ(window.size(), c.expected);
        EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry()));
    }
}

TEST_F(ApplicationControllerTests, DialogsComeUpActiveAndAboveTheKeptOnTopSubtitleWindow) {
    testing::FakeDesktopOpener opener;
    for (const bool keepOnTop : {true, false}) {
        SCOPED_TRACE(keepOnTop ? "kept on top" : "ordinary");
        // Set before the launch, so the subtitle window is already built in this mode.
        settings.keepOnTop = keepOnTop;
        auto& app = launch(allRoots());
        ASSERT_TRUE(app.subtitleWindow()->isVisible());
        ASSERT_EQ(app.subtitleWindow()->keepsAbove(), keepOnTop);
        app.showHistoryWindow();
        // The update answer has no parent; a history alert hangs from its window and is modal to it.
        QPointer<QWidget> answer = UpdateCheckDialog::present(UpdateCheckResult::upToDate(), opener);
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("删除"), QStringLiteral("删除"),
                                      QMessageBox::Ok, app.historyWindow()->rootView());
        // The box deletes itself when closed, so alert must not be used after the close below.
        alert->setAttribute(Qt::WA_DeleteOnClose);
        for (QWidget* dialog : {answer.data(), static_cast<QWidget*>(alert)}) {
            // The alert opens only in the second round, so the update answer is first checked with
            // no other dialog in front of it.
            if (dialog == alert) alert->open();
            EXPECT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == dialog; }));
            ASSERT_NE(dialog->windowHandle(), nullptr);
            // A dialog has to follow the mode: on top when the subtitle window is, since it would
            // otherwise open behind it, and ordinary when it is not.
            EXPECT_EQ(dialog->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), keepOnTop);
            EXPECT_TRUE(dialog->windowHandle()->isVisible());
        }
        alert->close();
        // answer is a QPointer and turns null if the dialog has already been deleted.
        if (answer) answer->close();
        QApplication::processEvents();
        // Destroys this round's windows before the next launch, which would otherwise build its
        // own while these still exist.
        delegate.reset();
    }
}

TEST_F(ApplicationControllerTests, WindowsWithoutARegisteredRootAreNotBuilt) {
    auto collaborators = allRoots();
    // An empty factory means that the window is not wanted at all, not that it is built without
    // content.
    collaborators.makeHistoryRootView = nullptr;
    collaborators.makeSettingsRootView = nullptr;
    auto& app = launch(std::move(collaborators));
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.historyWindow(), nullptr);
    // Asking for a window that was never built must do nothing: no crash and no late construction,
    // as the count at the end shows.
    app.showHistoryWindow();
    app.showSettingsWindow();
    app.presenter().toggleSettingsWindow();
    EXPECT_EQ(windowSystem.windows().size(), 1u);
}

TEST_F(ApplicationControllerTests, ResizingTheSubtitleWindowReassertsItsLimitsAndLogs) {
    auto& app = launch(allRoots());
    auto& subtitle = *app.subtitleWindow();
    // Sets the limit on the widget, past the recipe. The following resize merges the two side by
    // side: width 10 is raised to 650, while height 100 is above 46 and stays.
    subtitle.setMinimumSize(10, 100);
    subtitle.resize(1000, 600);
    EXPECT_EQ(subtitle.handle().minimumSize(), (Size{650, 100}));
    const auto debug = logLines(LogMessageType::debug);
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [](const std::string& line) {
        return line.starts_with("=== WINDOW RESIZED === Window '实时字幕'") &&
               line.ends_with(", 1000.0, 600.0), contentView size: (1000.0, 600.0)");
    }));
}

TEST_F(ApplicationControllerTests, NumbersInLogLinesKeepTheirDecimalPoint) {
    // A whole number gets ".0" added and a fraction stays as it is, so 900 reads "900.0" and 900.5
    // reads "900.5".
    EXPECT_EQ(ApplicationController::decimalText(900), "900.0");
    EXPECT_EQ(ApplicationController::decimalText(900.5), "900.5");
    EXPECT_EQ(ApplicationController::decimalText(-12), "-12.0");
    // The order is x, y, width, height; the log checks above rely on the last two standing at the
    // end.
    EXPECT_EQ(ApplicationController::frameText(QRect(10, 20, 900, 540)), "(10.0, 20.0, 900.0, 540.0)");
    EXPECT_EQ(ApplicationController::sizeText(QSize(0, 0)), "(0.0, 0.0)");
}

TEST_F(ApplicationControllerTests, ScreenshotsOfTheThreeHosts) {
    auto& app = launch(allRoots());
    // Launch leaves these two hidden, so they are shown before their pictures are taken.
    app.showHistoryWindow();
    app.showSettingsWindow();
    EXPECT_TRUE(testing::saveScreenshots(*app.subtitleWindow(), "app-shell-subtitle-host"));
    EXPECT_TRUE(testing::saveScreenshots(*app.historyWindow(), "app-shell-history-host"));
    EXPECT_TRUE(testing::saveScreenshots(*app.settingsWindow(), "app-shell-settings-host"));
}

}  // namespace
}  // namespace lumenvale
