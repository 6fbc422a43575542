/*
 * Drives the shell, the application controller and the menu bridge together through real Qt
 * events, with a clipboard, defaults store and login item held in memory. The fixture builds the
 * shell first, launches the controller that calls back into it, makes the bridge from the
 * controller's presenter, and last puts the event hook on the application object. Tests then press
 * keys, trigger menu items or click window buttons. They read the results from window visibility
 * and from counters that the callbacks raise instead of quitting or updating anything.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Launch/Views/LumenvaleShell.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Subtitle/MenuBridge.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// AppSettings needs a preheater; this one does nothing, so changing settings in a test starts no
// speech work.
struct ShellTestPreheater final : SpeechAnalyzerPreheater {
    void preheatSelectedOptionIfNeeded() override {}
};

// Counts the times a window is shown.
class ShowCounter final : public QObject {
public:
    int shows = 0;

protected:
    // Returns false so that the watched window still receives each event; true would swallow the
    // show that is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
};

// Leaving out the translation gives a segment with source text only, which the copy test uses for
// its second caption.
CaptionSegment shellTestSegment(std::string source, std::optional<std::string> translation = std::nullopt) {
    CaptionSegment segment;
    segment.sourceText = std::move(source);
    segment.translatedText = std::move(translation);
    return segment;
}

// A window's content with one line edit, standing in for a root view.
QWidget* shellTestRoot(QLineEdit** edit) {
    // The root is made without a parent, so whoever receives it has to take ownership. The layout
    // and the line edit go with the root.
    auto* root = new QWidget();
    auto* layout = new QVBoxLayout(root);
    auto* line = new QLineEdit(root);
    layout->addWidget(line);
    // Null is allowed for callers that never type into the view, as for the history window.
    if (edit != nullptr) *edit = line;
    return root;
}

// Each test gets a freshly launched controller with its own settings and counters. The executors,
// the timers and the controller's notification center are the shared ones, while the bridge posts
// to the fixture's own center.
class LumenvaleShellTests : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtTestApplication();
        // The controller and the bridge do not exist yet, so the shell gets functions that look
        // them up at call time. Until SetUp has made them, these functions return null.
        shell = std::make_unique<LumenvaleShell>(LumenvaleShell::Environment{
            .windowSystem = windowSystem,
            .mainExecutor = QtMainExecutor::shared(),
            .timers = QtTimerService::shared(),
            .clock = SystemClock::shared(),
            .runtimeEvent = {},
            .delegate = [this] { return delegate.get(); },
            .settings = [this]() -> AppSettings& { return settings; },
            .store = [] { return nullptr; },
            .bridge = [this] { return bridge.get(); },
            .checkForUpdates = [this] { ++updateChecks; },
            .terminate = [this] { ++terminations; },
        });
        // These callbacks dereference the shell, which is why it has to exist before the
        // controller is launched and must outlive it.
        ApplicationController::Collaborators collaborators;
        collaborators.buildMainMenu = [this] { shell->buildMainMenu(); };
        collaborators.buildTrayItem = [this] { shell->buildTrayItem(); };
        // subtitleEdit stays null until the controller asks for this view, and then points at a
        // widget owned by the view's root.
        collaborators.makeSubtitleRootView = [this] { return shellTestRoot(&subtitleEdit); };
        collaborators.makeHistoryRootView = [] { return shellTestRoot(nullptr); };
        // settingsEdit is filled the same way, so tests call settingsWindow() before they touch
        // it.
        collaborators.makeSettingsRootView = [this] { return shellTestRoot(&settingsEdit); };
        // Keeps the trigger names in order, which lets a test tell a real close from a mere hide.
        collaborators.stopListening = [this](const std::string& trigger) { closeStops.push_back(trigger); };
        collaborators.hasStatusIcon = [this] { return shell->hasStatusIcon(); };
        collaborators.offerStatusMenu = [this](QWidget& window) { shell->offerStatusMenuWithoutIcon(window); };
        collaborators.quit = [this] { ++lastWindowQuits; };
        delegate = std::make_unique<ApplicationController>(
            ApplicationController::Environment{
                .windowSystem = windowSystem,
                .mainExecutor = QtMainExecutor::shared(),
                .worker = ThreadPool::shared(),
                .notifications = NotificationCenter::shared(),
                .appSupportBase = base.path(),
                .prepareStartupServices = [] { return noStartupServices(); },
                .settings = [this]() -> AppSettings& { return settings; },
                .bootstrapPermissions = [] {},
            },
            std::move(collaborators));
        // The launch is a task on the main executor, so it only advances while events are
        // processed here. If it does not finish, the fatal assertion ends SetUp and the test body
        // is skipped, but TearDown still runs.
        const auto handle = spawn(QtMainExecutor::shared(), delegate->launch());
        ASSERT_TRUE(testing::processEventsUntil([&] { return handle.isDone(); }));
        // Comes after the launch because it takes the controller's presenter by value of the call,
        // not through a late lookup like the shell's functions.
        bridge = std::make_unique<MenuBridge>(MenuBridge::Environment{
            .settings = settings,
            .clipboard = clipboard,
            .notifications = notifications,
            .presenter = delegate->presenter(),
            .visibleSegments = [this] { return segments; },
            .clearLive = [this] { ++clears; },
            .keyWindowTitle = []() -> std::optional<std::string> {
                const QWidget* key = QApplication::activeWindow();
                if (key == nullptr) return std::nullopt;
                return key->windowTitle().toStdString();
            },
        });
        // The hook is wired to the shell before it starts to filter. As a filter on the
        // application object it sees an event before the receiving widget does, which is how keys
        // can be taken from a focused line edit.
        shell->installInto(hook, [this] { ++quitRequests; });
        qApp->installEventFilter(&hook);
    }

    // Undoes SetUp backwards. The filter goes first so that no event reaches a half-dismantled
    // shell, then the bridge before the controller whose presenter it was given, and the
    // controller before the shell its callbacks use.
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        bridge.reset();
        delegate.reset();
        shell.reset();
    }

    // Finishes at once, so the launch has no startup work to wait for.
    static Task<void> noStartupServices() { co_return; }

    // Activation arrives through the event loop, so this waits for it and returns false if it does
    // not come in time. Focus checks depend on it, since QApplication::focusWidget() only reports
    // a widget in the active window.
    bool activate(QWidget* window) {
        window->show();
        window->activateWindow();
        return testing::processEventsUntil([window] { return QApplication::activeWindow() == window; });
    }

    // Looks an item up by its menu's title and its own text, and returns null when either is not
    // found. A caller may keep the action across a second call, as the edit test does with "拷贝",
    // so buildMainMenu() must leave actions it returned earlier alive.
    QAction* mainMenuAction(const QString& menuTitle, const QString& itemTitle) {
        for (QAction* top : shell->menus().buildMainMenu().actions()) {
            if (top->text() != menuTitle || top->menu() == nullptr) continue;
            for (QAction* item : top->menu()->actions()) {
                // Only the text before a tab is compared: "设置\tCtrl+," is found as "设置".
                if (item->text().section(QLatin1Char('\t'), 0, 0) == itemTitle) return item;
            }
        }
        return nullptr;
    }

    // Declared first, so it records from before the other members are built until after they are
    // gone.
    ScopedRecordingLog log;
    TemporaryFolder base;
    QtWindowSystem windowSystem;
    InMemoryDefaultsStore defaults;
    FakeLoginItemService loginItem;
    ShellTestPreheater preheater;
    // Initialised from the four members above, so it has to stay declared below them.
    AppSettings settings{{defaults, windowSystem, loginItem, preheater, {}}};
    NotificationCenter notifications;
    // Receives the caption copies only. Text copied by a line edit goes to Qt's own clipboard, and
    // the copy test tells the two apart that way.
    testing::FakeClipboard clipboard;
    // The bridge reads this through a function at each use, so a test can fill it after SetUp.
    std::vector<CaptionSegment> segments;
    int clears = 0;
    int updateChecks = 0;
    int terminations = 0;
    // Three counters keep three ways out apart: quitRequests counts the callback given to the
    // hook, terminations the shell's terminate function, and lastWindowQuits the controller's quit
    // after the last window closes.
    int quitRequests = 0;
    int lastWindowQuits = 0;
    std::vector<std::string> closeStops;
    QLineEdit* subtitleEdit = nullptr;
    QLineEdit* settingsEdit = nullptr;
    std::unique_ptr<LumenvaleShell> shell;
    std::unique_ptr<ApplicationController> delegate;
    std::unique_ptr<MenuBridge> bridge;
    LumenvaleEventHook hook;
};

// Separators become "-" and tabs are kept, so one comparison covers order, grouping and key hints.
std::vector<QString> shellTestTexts(const QList<QAction*>& actions) {
    std::vector<QString> texts;
    for (const QAction* action : actions) texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Qt treats a key held by two enabled actions as ambiguous and triggers neither. Items that repeat
// a command therefore show the key as text after a tab, and one action alone carries the real
// shortcut.
TEST_F(LumenvaleShellTests, MenusRenderWithOneOwnerPerKey) {
    QMenuBar& bar = shell->menus().buildMainMenu();
    EXPECT_EQ(bar.parentWidget(), nullptr);
    // Fatal, because the lines below index the three menus directly.
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(shellTestTexts(bar.actions()[0]->menu()->actions()),
              (std::vector<QString>{"关于 Lumenvale", "-", "检查更新...", "设置...", "-", "退出 Lumenvale"}));
    EXPECT_FALSE(mainMenuAction("Lumenvale", "关于 Lumenvale")->isEnabled());
    // Ctrl+, belongs to "设置..."; the window menu's "设置" only shows it.
    EXPECT_EQ(shellTestTexts(bar.actions()[2]->menu()->actions()),
              (std::vector<QString>{"实时字幕", "历史记录", "设置\tCtrl+,", "检查更新..."}));
    std::vector<QString> owners;
    // Also covers the edit menu, whose items are not listed by a comparison of their own: its four
    // keys stand between quit and the subtitle window's key.
    for (const QAction* action : shell->menus().shortcutOwners()) {
        owners.push_back(action->text() + " " + action->shortcut().toString());
    }
    EXPECT_EQ(owners, (std::vector<QString>{"设置... Ctrl+,", "退出 Lumenvale Ctrl+Q", "剪切 Ctrl+X", "拷贝 Ctrl+C",
                                            "粘贴 Ctrl+V", "全选 Ctrl+A", "实时字幕 Ctrl+1"}));

    ASSERT_NE(shell->trayItem(), nullptr);
    QMenu& status = shell->trayItem()->menu();
    EXPECT_EQ(shellTestTexts(status.actions()),
              (std::vector<QString>{"实时字幕", "显示历史", "设置", "检查更新...", "-", "退出 Lumenvale\tCtrl+Q"}));
    // The item's text shows Ctrl+Q after the tab, but the action holds no shortcut, as the main
    // menu's quit item owns it.
    EXPECT_TRUE(status.actions()[5]->shortcut().isEmpty());
    EXPECT_EQ(shell->trayItem()->icon().toolTip(), "Lumenvale");
    const auto& entries = log.backend().entries();
    // The six in the message include the separator: five commands and one "-".
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.type == LogMessageType::notice &&
               entry.message == "Lumenvale: status item menu configured with 6 items";
    }));

    // The menus' commands reach their targets.
    status.actions()[3]->trigger();
    EXPECT_EQ(updateChecks, 1);
    // Index 4 is the separator, so 5 is the quit item. It ends in the counting callback, and the
    // process lives on.
    status.actions()[5]->trigger();
    EXPECT_EQ(quitRequests, 1);
    status.actions()[1]->trigger();
    EXPECT_TRUE(delegate->historyWindow()->isVisible());

    for (int index = 0; index < 3; ++index) {
        QMenu* menu = bar.actions()[index]->menu();
        // popup() returns at once, unlike exec(), so the test can go on to wait for the menu,
        // picture it and hide it.
        menu->popup(QPoint(0, 0));
        ASSERT_TRUE(testing::processEventsUntil([menu] { return menu->isVisible(); }));
        EXPECT_TRUE(testing::saveScreenshots(*menu, "menus-main-" + std::to_string(index)));
        menu->hide();
    }
    status.popup(QPoint(0, 0));
    ASSERT_TRUE(testing::processEventsUntil([&status] { return status.isVisible(); }));
    EXPECT_TRUE(testing::saveScreenshots(status, "menus-status"));
    status.hide();
}

// A desktop without a tray (the offscreen one, like stock GNOME) shows no status icon: its menu is the subtitle
// window's context menu, and closing the last window shown quits instead of leaving a process nobody can reach.
TEST_F(LumenvaleShellTests, WithoutATrayTheSubtitleWindowHoldsTheStatusMenuAndClosingTheLastWindowQuits) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    ASSERT_FALSE(shell->hasStatusIcon());
    LumenvaleHostWindow* subtitle = delegate->subtitleWindow();
    ASSERT_TRUE(activate(subtitle));
    QWidget* root = subtitle->rootView();
    // Half way across and 5 pixels below the top edge of the root view. The event needs this point
    // in both local and global coordinates.
    const QPoint inside(root->width() / 2, 5);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inside, root->mapToGlobal(inside));
    QApplication::sendEvent(root, &request);
    // Found as a descendant of the subtitle window, so the menu has to be parented there and not
    // left free-standing.
    QMenu* menu = subtitle->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([menu] { return menu->isVisible(); }));
    EXPECT_EQ(shellTestTexts(menu->actions()),
              (std::vector<QString>{"实时字幕", "显示历史", "设置", "检查更新...", "-", "退出 Lumenvale\tCtrl+Q"}));
    // The menu opens where it was asked for: its top left corner lies within the window's frame.
    EXPECT_TRUE(subtitle->frameGeometry().contains(menu->geometry().topLeft()));
    EXPECT_TRUE(testing::saveScreenshots(*menu, "menus-status-in-subtitle-window"));
    menu->actions()[1]->trigger();
    EXPECT_TRUE(delegate->historyWindow()->isVisible());
    menu->hide();

    // Another window still shown: closing the subtitle window only hides it.
    subtitle->button(WindowControlButton::Kind::close)->click();
    // Gives a quit that was queued by the click the chance to run, so that the zero below means
    // something.
    QApplication::processEvents();
    EXPECT_EQ(lastWindowQuits, 0);
    delegate->historyWindow()->button(WindowControlButton::Kind::close)->click();
    // The history window opened from the menu was the last one shown. Its quit may arrive after
    // the click returns, hence the wait.
    ASSERT_TRUE(testing::processEventsUntil([this] { return lastWindowQuits == 1; }));
}

// The edit items are enabled by what has the focus, not by what it contains: "拷贝" is already
// enabled while the line edit is still empty.
TEST_F(LumenvaleShellTests, EditItemsFollowTheFocusedWidget) {
    ASSERT_TRUE(activate(delegate->subtitleWindow()));
    QAction* copy = mainMenuAction("编辑", "拷贝");
    ASSERT_NE(copy, nullptr);
    subtitleEdit->setFocus();
    ASSERT_TRUE(testing::processEventsUntil([this] { return QApplication::focusWidget() == subtitleEdit; }));
    EXPECT_TRUE(copy->isEnabled());
    subtitleEdit->setText("abc");
    mainMenuAction("编辑", "全选")->trigger();
    EXPECT_EQ(subtitleEdit->selectedText(), "abc");
    subtitleEdit->clearFocus();
    // Moves the focus to the window itself, which has no text to edit, so the items must go grey.
    delegate->subtitleWindow()->setFocus();
    ASSERT_TRUE(testing::processEventsUntil([this] { return QApplication::focusWidget() != subtitleEdit; }));
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(LumenvaleShellTests, CtrlCommaOpensTheSettingsWindowOnce) {
    ShowCounter counter;
    // Installed before the key press so that the first show is counted too.
    delegate->settingsWindow()->installEventFilter(&counter);
    ASSERT_TRUE(activate(delegate->subtitleWindow()));
    subtitleEdit->setFocus();
    QTest::keyClick(subtitleEdit, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(testing::processEventsUntil([this] { return delegate->settingsWindow()->isVisible(); }));
    // The condition never holds, so events run for the whole limit of 100. A second show caused by
    // the same key press would arrive in that time.
    testing::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(counter.shows, 1);
    delegate->settingsWindow()->removeEventFilter(&counter);
}

TEST_F(LumenvaleShellTests, CtrlCCopiesTheCaptionsUnlessTextIsSelected) {
    // One caption with a translation and one without. Lines within a caption are joined by one
    // newline and captions by a blank line: "A\nX", then "\n\n", then "B".
    segments = {shellTestSegment("A", "X"), shellTestSegment("B")};
    ASSERT_TRUE(activate(delegate->subtitleWindow()));
    subtitleEdit->setFocus();
    QTest::keyClick(subtitleEdit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.writes, std::vector<std::string>{"A\nX\n\nB"});

    subtitleEdit->setText("hello world");
    // Selects the first five characters, "hello". The key now belongs to the line edit, so the
    // caption clipboard stays at one write.
    subtitleEdit->setSelection(0, 5);
    QTest::keyClick(subtitleEdit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.writes.size(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");

    // The original-text copy is Ctrl+Alt+C.
    subtitleEdit->deselect();
    // The text is still in the field but no longer selected. Without translations the captions are
    // joined by a single newline, giving "A\nB".
    QTest::keyClick(subtitleEdit, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(clipboard.writes.back(), "A\nB");
}

TEST_F(LumenvaleShellTests, SpaceInTheSubtitleWindowNeverReachesTheFocusedControl) {
    ASSERT_TRUE(activate(delegate->subtitleWindow()));
    subtitleEdit->setFocus();
    QTest::keyClick(subtitleEdit, Qt::Key_Space);
    // NoModifier is the default, so this is the same key once more: a second press in a row must
    // not type either.
    QTest::keyClick(subtitleEdit, Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(subtitleEdit->text(), "");
    // Elsewhere the space bar types.
    ASSERT_TRUE(activate(delegate->settingsWindow()));
    settingsEdit->setFocus();
    QTest::keyClick(settingsEdit, Qt::Key_Space);
    EXPECT_EQ(settingsEdit->text(), " ");
}

// The key acts on the subtitle window even though another window has the focus, and a second press
// brings it back. The states are read straight after each press, with no wait in between.
TEST_F(LumenvaleShellTests, CtrlWInTheSettingsWindowTogglesTheSubtitleWindowOnly) {
    ASSERT_TRUE(delegate->subtitleWindow()->isVisible());
    ASSERT_TRUE(activate(delegate->settingsWindow()));
    settingsEdit->setFocus();
    QTest::keyClick(settingsEdit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(delegate->subtitleWindow()->isVisible());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    QTest::keyClick(settingsEdit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(delegate->subtitleWindow()->isVisible());
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(LumenvaleShellTests, PuttingTheSubtitleWindowAwayHidesItWithoutClosingIt) {
    // One way of putting the window away and getting it back; the name only labels failures.
    struct Road {
        const char* name;
        std::function<void()> use;
    };
    // The icon's signal is emitted by hand, so that road also works on a desktop without a tray. A
    // fatal assertion inside a road leaves only that function, not the test.
    const std::vector<Road> roads = {
        {"ctrl+w",
         [this] {
             ASSERT_TRUE(activate(delegate->settingsWindow()));
             QTest::keyClick(settingsEdit, Qt::Key_W, Qt::ControlModifier);
         }},
        {"status icon", [this] { Q_EMIT shell->trayItem()->icon().activated(QSystemTrayIcon::Trigger); }},
        {"second start", [this] { shell->handleReopen(); }},
    };
    LumenvaleHostWindow* subtitle = delegate->subtitleWindow();
    // Two settings by three roads make six rounds, each using its road twice, and the window must
    // behave alike in all of them.
    for (const bool toggles : {false, true}) {
        settings.launcherClickTogglesRecord = toggles;
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(road.name) + (toggles ? " toggling" : ""));
            // Every round ends with the window shown again, which the next one relies on.
            ASSERT_TRUE(subtitle->isVisible());
            road.use();
            EXPECT_TRUE(testing::processEventsUntil([&] { return !subtitle->isVisible(); }));
            // Checks the native window as well as the widget; it may be null if none has been
            // created.
            EXPECT_FALSE(subtitle->windowHandle() != nullptr && subtitle->windowHandle()->isVisible());
            road.use();
            EXPECT_TRUE(testing::processEventsUntil([&] { return subtitle->isVisible(); }));
        }
    }
    // The toggle's queued starts and stops run while the shell is here.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // Hiding is not closing: the close path, which ends the session, was never taken.
    EXPECT_TRUE(closeStops.empty());
    // The counterpart to the empty list above: the close button does stop listening, exactly once
    // and under its own trigger name.
    subtitle->button(WindowControlButton::Kind::close)->click();
    EXPECT_EQ(closeStops, std::vector<std::string>{"window.subtitle.close"});
    EXPECT_FALSE(subtitle->isVisible());
}

TEST_F(LumenvaleShellTests, TheDesktopsQuitRequestBecomesAQuitRequest) {
    // What the platform sends when the session asks the application to quit.
    QEvent quit(QEvent::Quit);
    // The hook sees this before QCoreApplication's own handling, which would leave the event loop.
    // The request is passed on as a question, so terminate is not called yet.
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_EQ(quitRequests, 1);
    EXPECT_EQ(terminations, 0);
}

}  // namespace
}  // namespace lumenvale
