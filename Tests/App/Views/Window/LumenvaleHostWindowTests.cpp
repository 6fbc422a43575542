#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <any>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "App/Views/Icons/LumenvaleAppIcon.hpp"
#include "App/Views/Window/BackgroundDragQuery.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

namespace Names = WindowNotificationNames;

NotificationCenter& windowCenter() {
    static NotificationCenter center;
    return center;
}

// Records the window notifications that name one window.
class WindowEvents {
public:
    explicit WindowEvents(LumenvaleHostWindow& window) {
        for (auto name : {Names::willClose, Names::didResize, Names::willStartLiveResize, Names::didEndLiveResize,
                          Names::didEnterFullScreen, Names::didExitFullScreen, Names::didChangeOcclusionState}) {
            subscriptions_.push_back(windowCenter().addObserver(
                std::string(name), [this, name, handle = &window.handle()](const std::any& payload) {
                    const auto* window = std::any_cast<WindowSystem::Window*>(&payload);
                    if (window != nullptr && *window == handle) names.emplace_back(name);
                }));
        }
    }
    int count(std::string_view name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }

    std::vector<std::string> names;

private:
    std::vector<Subscription> subscriptions_;
};

LumenvaleHostWindow::Recipe recipe() {
    return {QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true, &windowCenter()};
}

// A warning box over `over`, opened as the windows' own boxes are; whether it became the active window.
bool openActiveBox(QWidget* over, const QString& title) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    box->activateWindow();
    return testing::processEventsUntil([&] { return QApplication::activeWindow() == box; });
}

// Pixels of the icon's accent backdrop and of its white mark in a picture of it.
struct IconPixels {
    int accent = 0;
    int white = 0;
    int clearCorners = 0;
};

IconPixels iconPixels(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    IconPixels found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 240 && c.green() > 140 && c.red() < 90 && c.blue() < 130) ++found.accent;
            if (c.alpha() > 240 && c.red() > 240 && c.green() > 240 && c.blue() > 240) ++found.white;
        }
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)}) {
        if (image.pixelColor(corner).alpha() == 0) ++found.clearCorners;
    }
    return found;
}

TEST(LumenvaleHostWindowTests, EveryWindowCarriesTheProgramsOwnIcon) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    for (const int side : {16, 48, 128}) {
        SCOPED_TRACE(side);
        // What the window manager gets for the window, at the sizes panels and switchers draw.
        const QImage shown = window.windowHandle()->icon().pixmap(side, side).toImage();
        ASSERT_EQ(shown.size(), QSize(side, side));
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  LumenvaleAppIcon::icon().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32));
        if (side < 48) continue;
        const IconPixels pixels = iconPixels(shown);
        // The rounded accent square, corners left clear, with the white waveform over a good part of it.
        EXPECT_GT(pixels.accent, side * side / 3);
        EXPECT_GT(pixels.white, side * side / 40);
        EXPECT_EQ(pixels.clearCorners, 4);
    }
    window.windowHandle()->icon().pixmap(256, 256).save(
        QString::fromStdString((testing::screenshotsDirectory() / "lumenvale-icon.png").string()));
}

TEST(LumenvaleHostWindowTests, CloseHidesAndTellsTheObservers) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    WindowEvents events(window);
    int asked = 0;
    window.willClose = [&] { ++asked; };
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(events.count(Names::willClose), 1);
    window.handle().makeKeyAndOrderFront();
    EXPECT_TRUE(window.isVisible());
    // Putting the window away is no close: the observers learn that it left, the close hook is not asked.
    window.handle().close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(events.count(Names::willClose), 2);
}

// The pixels of the image the window paints into.
qint64 imagePixels(LumenvaleHostWindow& window) {
    const QBackingStore* store = window.backingStore();
    return store != nullptr ? qint64(store->size().width()) * store->size().height() : 0;
}

TEST(LumenvaleHostWindowTests, AWindowThatReleasesItsImageHoldsNoneWhileClosedStaysClosedAndShowsAgainWhole) {
    testing::qtTestApplication();
    for (const bool releases : {false, true}) {
        SCOPED_TRACE(releases ? "releases" : "keeps");
        auto made = recipe();
        made.releasesImageWhenHidden = releases;
        LumenvaleHostWindow window(made);
        auto* root = new QWidget();
        root->setStyleSheet(QStringLiteral("background: rgb(200, 40, 40);"));
        root->setAutoFillBackground(true);
        window.setRootView(root);
        window.show();
        const qint64 whole = qint64(window.width()) * window.height();
        ASSERT_TRUE(testing::processEventsUntil([&] { return imagePixels(window) >= whole; }, 5000));

        EXPECT_TRUE(window.close());
        EXPECT_EQ(testing::processEventsUntil([&] { return imagePixels(window) <= 1; }, 1000), releases);
        // Put away, it stays away.
        EXPECT_FALSE(window.isVisible());
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_FALSE(window.windowHandle()->isVisible());

        window.handle().makeKeyAndOrderFront();
        ASSERT_TRUE(testing::processEventsUntil([&] { return imagePixels(window) >= whole; }, 5000));
        ASSERT_TRUE(testing::processEventsUntil([&] { return window.windowHandle()->isExposed(); }, 5000));
        // What the screen shows is painted again in full, not the stand-in's single pixel.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 40, 40));
        EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() * 3 / 4), QColor(200, 40, 40));
        window.handle().close();
        EXPECT_EQ(testing::processEventsUntil([&] { return imagePixels(window) <= 1; }, 1000), releases);
    }
}

TEST(LumenvaleHostWindowTests, TheCloseButtonShowsItsCrossOnlyUnderThePointer) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    window.show();
    WindowControlButton* close = window.button(WindowControlButton::Kind::close);
    ASSERT_NE(close, nullptr);
    const QImage calm = close->grab().toImage();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), close->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(close, &enter);
    EXPECT_NE(close->grab().toImage(), calm);  // the cross
    close->click();                             // the window hides under the pointer: no leave comes
    ASSERT_FALSE(window.isVisible());
    window.handle().makeKeyAndOrderFront();
    EXPECT_EQ(close->grab().toImage(), calm);
}

TEST(LumenvaleHostWindowTests, LiveResizeEndsTwoHundredMillisecondsAfterTheLastResize) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    window.show();
    WindowEvents events(window);
    QElapsedTimer sinceLastResize;
    for (int width = 700; width < 760; width += 20) {
        // Started before the resize that restarts the window's timer, so the elapsed time can only be longer.
        sinceLastResize.start();
        window.resize(width, 400);
    }
    EXPECT_EQ(events.count(Names::willStartLiveResize), 1);
    EXPECT_EQ(events.count(Names::didResize), 3);
    EXPECT_TRUE(window.isInLiveResize());
    EXPECT_TRUE(testing::processEventsUntil([&] { return events.count(Names::didEndLiveResize) == 1; }, 2000));
    EXPECT_GE(sinceLastResize.elapsed(), LumenvaleHostWindow::liveResizeEndMilliseconds);
    EXPECT_FALSE(window.isInLiveResize());
}

TEST(LumenvaleHostWindowTests, KeepingAboveAndOnEveryWorkspaceNeverHidesTheWindow) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    window.show();
    WindowEvents events(window);
    window.handle().setLevel(WindowSystem::Level::floating);
    window.handle().setCollectionBehavior(WindowSystem::onTopCollectionBehavior);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isSticky());
    EXPECT_EQ(window.handle().collectionBehavior(), WindowSystem::onTopCollectionBehavior);

    window.handle().setLevel(WindowSystem::Level::normal);
    window.handle().setCollectionBehavior(WindowSystem::ordinaryCollectionBehavior);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isSticky());
    EXPECT_EQ(events.count(Names::didChangeOcclusionState), 0);
}

TEST(LumenvaleHostWindowTests, AWindowAskedForComesUpOnTheScreenAndAboveAKeptOnTopWindow) {
    testing::qtTestApplication();
    LumenvaleHostWindow subtitle(recipe());
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.show();
    const QRect available = subtitle.screen()->availableGeometry();
    // Taller and wider than the screen, as the settings window is at a scale factor of 2 on a 1080p screen.
    LumenvaleHostWindow settings(
        {QStringLiteral("设置"), available.size() + QSize(200, 800), QSize(300, 200), QSize(), true, false});
    struct Case {
        const char* name;
        void (*place)(WindowSystem::Window&);
    };
    const std::vector<Case> cases = {
        {"centred, then shown", [](WindowSystem::Window& window) { window.center(); }},
        {"shown where it was", [](WindowSystem::Window&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.resize(available.size() + QSize(200, 800));
        settings.move(available.topLeft() - QPoint(50, 140));
        c.place(settings.handle());
        settings.handle().makeKeyAndOrderFront();
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(settings.frameGeometry()))
            << settings.frameGeometry().x() << "," << settings.frameGeometry().y() << " "
            << settings.frameGeometry().width() << "x" << settings.frameGeometry().height();
        // Above the kept-on-top subtitle window while it is the one in use.
        EXPECT_TRUE(settings.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(settings.isLiftedAboveKeptWindows());
        EXPECT_FALSE(settings.keepsAbove());
        settings.orderOut();
    }
    // The person turns to the subtitle window: the settings window goes back to its own layer.
    settings.handle().makeKeyAndOrderFront();
    QApplication::processEvents();
    subtitle.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(subtitle.isActiveWindow());
    EXPECT_FALSE(settings.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(subtitle.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Nothing is kept on top: nothing to rise above.
    settings.orderOut();
    subtitle.handle().setLevel(WindowSystem::Level::normal);
    settings.handle().makeKeyAndOrderFront();
    QApplication::processEvents();
    EXPECT_FALSE(settings.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(LumenvaleHostWindowTests, ZoomEntersAndLeavesFullScreenOnlyWhereTheWindowJoinsIt) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    window.show();
    WindowEvents events(window);
    auto* zoom = window.button(WindowControlButton::Kind::zoom);
    zoom->click();
    zoom->click();
    EXPECT_EQ(events.count(Names::didEnterFullScreen), 1);
    EXPECT_EQ(events.count(Names::didExitFullScreen), 1);

    auto settingsRecipe = recipe();
    settingsRecipe.zoomEnabled = false;
    settingsRecipe.joinsFullScreen = false;
    LumenvaleHostWindow settings(settingsRecipe);
    settings.show();
    settings.button(WindowControlButton::Kind::zoom)->click();
    EXPECT_FALSE(settings.isFullScreen());
}

// A surface that declines background drags, as a slider's track does.
class Track final : public QWidget, public BackgroundDragQuery {
public:
    using QWidget::QWidget;
    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->ignore();  // passes on to the window, which must not move it
    }
};

TEST(LumenvaleHostWindowTests, TheButtonsAndGripsLieAboveTheRootAndTheGripsFollowTheEdges) {
    testing::qtTestApplication();
    LumenvaleHostWindow window(recipe());
    auto* root = new QWidget();
    auto* track = new Track(root);
    track->setGeometry(100, 100, 200, 20);
    window.setRootView(root);
    window.show();
    EXPECT_EQ(root->geometry(), window.rect());
    EXPECT_EQ(window.childAt(QPoint(1, 300)) != root, true);  // the left grip
    EXPECT_EQ(window.childAt(QPoint(450, 300)), root);
    EXPECT_EQ(window.childAt(QPoint(150, 110)), track);

    // A press on the declining surface reaches it and the window stays put.
    const QPoint before = window.pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 110), window.mapToGlobal(QPointF(150, 110)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(track, &press);
    EXPECT_EQ(track->presses, 1);
    EXPECT_EQ(window.pos(), before);
}

TEST(LumenvaleHostWindowTests, AMinimumLargerThanTheScreenGivesWayAndTheContentCompactsOrScrolls) {
    testing::qtTestApplication();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // As the settings window's 680 x 680 minimum on a HiDPI laptop at a scale factor of 2 (800 x 500 points).
    const QSize tooLarge = available.size() + QSize(120, 260);
    struct Case {
        const char* name;
        bool rigid;  // content that cannot be laid out smaller than the minimum asked for
    };
    for (const Case c : {Case{"compacting content", false}, Case{"rigid content", true}}) {
        SCOPED_TRACE(c.name);
        LumenvaleHostWindow window({QStringLiteral("设置"), tooLarge, tooLarge, QSize(), false, false});
        auto* root = new QWidget();
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        auto* top = new QWidget(root);
        auto* bottom = new QWidget(root);
        top->setMinimumHeight(c.rigid ? tooLarge.height() - 40 : 20);
        bottom->setFixedHeight(30);
        column->addWidget(top, 1);
        column->addWidget(bottom);
        window.setRootView(root);
        window.handle().center();
        window.handle().makeKeyAndOrderFront();
        QApplication::processEvents();

        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        EXPECT_EQ(window.requestedMinimumSize(), tooLarge);
        EXPECT_EQ(window.handle().minimumSize().height, tooLarge.height());
        QScrollBar* bar = window.contentScrollBar(Qt::Vertical);
        const auto bottomOnScreen = [&] {
            return window.rect().contains(QRect(bottom->mapTo(&window, QPoint(0, 0)), bottom->size()));
        };
        if (!c.rigid) {
            EXPECT_FALSE(bar->isVisible());
            EXPECT_EQ(root->geometry(), window.rect());
            EXPECT_TRUE(bottomOnScreen());
            continue;
        }
        // The part below the window is reached by turning the wheel over the window: a turn over a view that does
        // not take it goes up to the window (Qt passes only spontaneous turns up, so it is sent to the window here).
        ASSERT_TRUE(bar->isVisible());
        EXPECT_FALSE(bottomOnScreen());
        for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
            QWheelEvent wheel(QPointF(100, 100), window.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&window, &wheel);
        }
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(bottomOnScreen());
        EXPECT_EQ(window.contentScroll(), QPoint(0, bar->maximum()));
        EXPECT_TRUE(testing::saveScreenshots(window, "host-window-scrolled-on-small-screen"));
    }

    // A view that sets the minimum itself (the history window does), through the window or through QWidget, is
    // bounded the same way.
    LumenvaleHostWindow history({QStringLiteral("历史记录"), QSize(400, 300), QSize(300, 200), QSize(), true, true});
    history.setRootView(new QWidget());
    history.handle().makeKeyAndOrderFront();
    QApplication::processEvents();
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"through the window", [&] { history.setRequestedMinimumSize(tooLarge); }},
        {"through QWidget", [&] { history.setMinimumSize(tooLarge + QSize(10, 10)); }},
    };
    for (const auto& [name, ask] : ways) {
        SCOPED_TRACE(name);
        ask();
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(history.frameGeometry()))
            << history.frameGeometry().width() << "x" << history.frameGeometry().height();
        EXPECT_GE(history.requestedMinimumSize().height(), tooLarge.height());
    }
    // Room again: the whole minimum holds.
    history.setMinimumSize(QSize(350, 250));
    QApplication::processEvents();
    EXPECT_EQ(history.minimumSize(), QSize(350, 250));
    EXPECT_FALSE(history.contentScrollBar(Qt::Vertical)->isVisible());
}

TEST(LumenvaleHostWindowTests, AWindowStaysAboveAKeptOnTopWindowWhileItsOwnBoxIsUp) {
    testing::qtTestApplication();
    LumenvaleHostWindow subtitle(recipe());
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.show();
    LumenvaleHostWindow settings({QStringLiteral("设置"), QSize(500, 400), QSize(300, 200), QSize(), true, false});
    auto* root = new QWidget();
    settings.setRootView(root);
    settings.handle().makeKeyAndOrderFront();
    QApplication::processEvents();
    ASSERT_TRUE(settings.isLiftedAboveKeptWindows());

    // A question parented to a view inside the window, as the windows' own boxes are.
    ASSERT_TRUE(openActiveBox(root, QStringLiteral("恢复默认设置？")));
    EXPECT_FALSE(settings.isActiveWindow());
    EXPECT_TRUE(settings.isLiftedAboveKeptWindows());
    EXPECT_TRUE(settings.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Answered: the window is back in use and still above.
    QApplication::activeWindow()->close();
    settings.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(settings.isLiftedAboveKeptWindows());

    // A box of another window does not hold this one up.
    ASSERT_TRUE(openActiveBox(&subtitle, QStringLiteral("提示")));
    EXPECT_FALSE(settings.isLiftedAboveKeptWindows());
    EXPECT_FALSE(settings.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QApplication::activeWindow()->close();
}

TEST(LumenvaleHostWindowTests, AWindowThatDoesNotLiftStaysUnderAKeptOnTopWindowWhileInUse) {
    testing::qtTestApplication();
    LumenvaleHostWindow subtitle(recipe());
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.show();
    LumenvaleHostWindow::Recipe staying{
        QStringLiteral("历史记录"), QSize(500, 400), QSize(300, 200), QSize(), true, true};
    staying.liftsAboveKeptWindows = false;
    LumenvaleHostWindow history(staying);
    auto* root = new QWidget();
    history.setRootView(root);
    const auto inItsOwnLayer = [&] {
        return !history.isLiftedAboveKeptWindows() &&
               !history.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) &&
               !history.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    history.handle().makeKeyAndOrderFront();
    QApplication::processEvents();
    ASSERT_TRUE(history.isActiveWindow());
    EXPECT_TRUE(inItsOwnLayer());

    ASSERT_TRUE(openActiveBox(root, QStringLiteral("删除录音？")));
    EXPECT_TRUE(inItsOwnLayer());
    QApplication::activeWindow()->close();
    history.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(inItsOwnLayer());
    // The kept-on-top window stays so throughout.
    EXPECT_TRUE(subtitle.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace lumenvale
