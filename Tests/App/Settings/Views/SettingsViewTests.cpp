/*
 * Checks the settings window: its sidebar, header, content area, rounded outline and history
 * shortcut. Sidebar clicks, select() and section requests all change one selection, and header,
 * active row and content have to follow it together. Requests arrive through the notification
 * center and take effect when the manual main executor runs. Panes come from a table of factories
 * by section id, and a section without a factory shows an empty area. The history window is a
 * fake, so showing and activating are counted.
 */
#include "App/Settings/Views/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <any>
#include <memory>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/Sidebar/SettingsSectionGlyph.hpp"
#include "App/Settings/Views/Sidebar/SettingsSidebar.hpp"
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"
#include "App/Settings/Views/Sidebar/SidebarRow.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Icons/GlyphSquare.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using FakeWindow = FakeWindowSystem::FakeWindow;

// Sends the event straight to the widget, so the real pointer plays no part. The point (2, 2) lies
// in the 12 px margin of a sidebar row, outside its label.
void enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A click at `at` in the widget, press and release.
void click(QWidget* widget, QPointF at) {
    testing::press(widget, at);
    testing::release(widget, at);
}

// A pane with everything a real pane may own: a repeating timer, an observer and work whose completion comes back
// later on the main executor through the pane's liveness token.
class StatefulPane final : public QWidget {
public:
    // Lives outside the pane, so the counts can still be read after the pane is deleted.
    struct Effects {
        int ticks = 0;
        int notifications = 0;
        int completions = 0;
    };

    StatefulPane(Effects& effects, ManualExecutor& main, NotificationCenter& center) : effects_(effects), main_(main) {
        // The timer is a member and the pane is the connection's context, so ticking ends with the
        // pane. At 1 ms, a timer that survived would show up soon.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { ++effects_.ticks; });
        timer_.start(1);
        // The callback holds a bare `this`, so it must stop with the pane; keeping the
        // subscription in a member ties the two together.
        observer_ = center.addObserver("paneInput", [this](const std::any&) { ++effects_.notifications; });
    }

    void startWork() {
        // The queued work outlives the pane inside the executor. The token lets the executor's
        // turn skip the callback, and its bare `this`, once the pane is gone.
        postIfAlive(main_, liveness_.token(), [this] { ++effects_.completions; });
    }

private:
    Effects& effects_;
    ManualExecutor& main_;
    QTimer timer_;
    Subscription observer_;
    // Declared last and so destroyed first: the token has expired before the other members go.
    WeakTokenOwner liveness_;
};

// The view is wired to a queue the test runs by hand, a real notification center and a presenter
// over fake windows.
class SettingsViewTests : public ::testing::Test {
protected:
    SettingsViewTests() { testing::qtTestApplication(); }

    // With the default empty table no section has a pane, which is enough for tests of the sidebar
    // and the header.
    std::unique_ptr<SettingsView> makeView(SettingsPaneTable panes = {}) {
        return std::make_unique<SettingsView>(
            SettingsView::Environment{main, center, presenter, std::move(panes)});
    }

    // Gives nullptr for an unknown id. Callers use the result directly, so they have to pass an id
    // that the sidebar has.
    SidebarRow* row(SettingsView& view, const std::string& id) {
        for (SidebarRow* candidate : view.sidebar()->rows()) {
            if (candidate->section().id == id) return candidate;
        }
        return nullptr;
    }

    // Posts and drains in one go. A test that looks at the moment in between posts by itself.
    void request(const std::any& payload) {
        center.post(std::string(settingsSectionRequested), payload);
        main.runUntilIdle();
    }

    ManualExecutor main;
    NotificationCenter center;
    FakeWindowSystem windows;
    int firstShowFrames = 0;
    // Built from `windows` and counting into `firstShowFrames`, so it stays declared after them.
    LumenvaleWindowPresenter presenter{{windows, [] { return false; }, [this](WindowSystem::Window&) {
                                            ++firstShowFrames;
                                        }}};
};

TEST_F(SettingsViewTests, OpensOnGeneralWithTheSidebarInGroupOrder) {
    auto view = makeView();
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("通用"));
    // The tile colour belongs to the section, so it changes along with the title when another one
    // is chosen.
    EXPECT_EQ(view->headerGlyph()->tileColor(), QColor(0x8E, 0x8E, 0x93));
    QStringList labels;
    for (SidebarRow* r : view->sidebar()->rows()) labels << QString::fromStdString(r->section().label);
    EXPECT_EQ(labels, (QStringList{"通用", "字幕", "翻译", "词汇", "录音", "快捷键", "使用统计", "高级", "关于"}));
    QStringList headings;
    for (QLabel* heading : view->sidebar()->headings()) headings << heading->text();
    EXPECT_EQ(headings, (QStringList{"设置", "统计", "Lumenvale"}));
    EXPECT_TRUE(row(*view, "general")->isActive());
    EXPECT_FALSE(row(*view, "about")->isActive());

    view->resize(SettingsView::fullWidth, SettingsView::minimumContentHeight);
    view->show();
    // Of the 680 px, the sidebar takes 200 and leaves 480. The header and the sidebar's top band
    // are both 52 high, so their lower edges meet.
    EXPECT_EQ(view->width(), 680);
    EXPECT_EQ(view->sidebar()->width(), 200);
    EXPECT_EQ(view->header()->height(), 52);
    EXPECT_EQ(view->sidebar()->topBand()->height(), 52);
}

// Escape puts the settings window away; a field that takes the key (a shortcut being recorded) keeps it.
TEST_F(SettingsViewTests, EscapeClosesTheWindowUnlessTheFocusedControlTakesIt) {
    LumenvaleHostWindow window({QStringLiteral("设置"), QSize(680, 500), QSize(680, 400), QSize(), false, false});
    // Released because the window holds it as its root view from here on.
    auto* view = makeView().release();
    window.setRootView(view);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus and key events follow the active window, and activation comes through later events.
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));

    class EscapeTaker final : public QWidget {
    protected:
        // Accepting the key ends its way here; Qt passes an ignored key on to the parent, which is
        // how Escape reaches the window.
        void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    };
    auto* taker = new EscapeTaker;
    taker->setParent(view);
    taker->setFocusPolicy(Qt::StrongFocus);
    taker->show();
    taker->setFocus();
    QTest::keyClick(taker, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    // Deleting a child also takes it off its parent's list, so the view does not delete it again.
    delete taker;
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !window.isVisible(); }));
}

TEST_F(SettingsViewTests, TheAboutGlyphShowsItsLetterAtOneAndTwoPixelsAPoint) {
    auto view = makeView();
    const double size = 26;
    SettingsSectionGlyph glyph(row(*view, "about")->section(), size);
    glyph.show();
    // The letter is cut out of a white disc: the disc left of it is white, the letter's stem has the tile's grey.
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The image has the glyph's size in real pixels, and the ratio set below lets the glyph
        // paint in points: twice the pixels at 2.0, with the same layout.
        QImage image(glyph.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage has undefined contents, so it is cleared before the glyph is drawn over it.
        image.fill(Qt::transparent);
        glyph.render(&image);
        // The symbol is drawn in a 24 unit square that covers 0.64 of the tile: 26 × 0.64 = 16.64
        // points, which leaves 4.68 on each side.
        const double frame = size * 0.64;
        const double left = GlyphSquare::margin + (size - frame) / 2;
        // Turns symbol units into points and then into pixels. Unit 12 gives 4.68 + 16.64 × 12 /
        // 24 = 13 points beyond the margin, the middle of the tile. `left` serves both axes
        // because the tile is square.
        const auto grey = [&](double unitX, double unitY) {
            const QPointF point(left + frame * unitX / 24, left + frame * unitY / 24);
            return qGray(image.pixel(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio)));
        };
        const int disc = grey(5, 12);
        const int stem = grey(12, 14.5);
        const int dot = grey(12, 6.9);
        // The disc must be nearly white and the stem and the dot clearly darker. The gaps are
        // relative to the disc, so no exact grey is demanded.
        EXPECT_GT(disc, 230);
        EXPECT_LT(stem, disc - 60);
        EXPECT_LT(dot, disc - 40);
        image.save(QString::fromStdString((testing::screenshotsDirectory() / "settings-about-glyph").string()) +
                   (ratio == 1 ? "@1x.png" : "@2x.png"));
    }
}

TEST_F(SettingsViewTests, SectionRequestsSelectOnTheMainExecutorAndNeverShowTheWindow) {
    // A hidden window that the requests could bring up; the counts after the loop show that none
    // of them did.
    auto& settingsWindow = windows.addWindow("设置", false);
    struct Case {
        const char* name;
        std::any payload;
        QString header;
        QColor tile;
    };
    // An unknown id, a payload that is not a string and an empty payload all fall back to the
    // general section.
    const std::vector<Case> cases = {
        {"usage", std::string("usage"), QStringLiteral("使用统计"), QColor(0x5E, 0x5C, 0xE6)},
        {"about", std::string("about"), QStringLiteral("关于"), QColor(0x8E, 0x8E, 0x93)},
        {"nope", std::string("nope"), QStringLiteral("通用"), QColor(0x8E, 0x8E, 0x93)},
        {"42", 42, QStringLiteral("通用"), QColor(0x8E, 0x8E, 0x93)},
        {"none", std::any(), QStringLiteral("通用"), QColor(0x8E, 0x8E, 0x93)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView();
        // Starts on a third section, so the fallback to general is a change that can be seen and
        // not the state the view opened with.
        view->select("translate");
        center.post(std::string(settingsSectionRequested), c.payload);
        EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("翻译"));  // not yet: queued
        main.runUntilIdle();
        EXPECT_EQ(view->headerTitle()->text(), c.header);
        EXPECT_EQ(view->headerGlyph()->tileColor(), c.tile);
        const std::string id = view->selection().activeSectionID();
        // Row, header and content are all checked against the one active id, so a part that lagged
        // behind would fail.
        EXPECT_EQ(row(*view, id)->isActive(), true);
        EXPECT_EQ(SettingsSectionGlyph::color(row(*view, id)->section()), c.tile);
        EXPECT_EQ(view->content()->sectionID(), id);
        EXPECT_FALSE(view->isVisible());
    }
    EXPECT_FALSE(settingsWindow.isVisible());
    EXPECT_EQ(settingsWindow.orderFrontCount, 0);
    EXPECT_EQ(windows.activationCount, 0);
}

TEST_F(SettingsViewTests, AClickRightOfARowsTextSelectsAndTheSelectionOutlivesHideAndShow) {
    auto view = makeView();
    view->resize(SettingsView::fullWidth, SettingsView::minimumContentHeight);
    view->show();
    QAbstractButton* label = row(*view, "shortcuts")->label();
    // Four pixels from the label's right edge, which is beyond the text but still on the button.
    click(label, QPointF(label->width() - 4, label->height() / 2.0));
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("快捷键"));
    // The pane switched is announced, once.
    EXPECT_EQ(testing::announcedNotices(view.get()), std::vector<QString>{QStringLiteral("快捷键")});
    EXPECT_TRUE(view->headerGlyph()->tile()->isVisible());
    EXPECT_EQ(view->headerGlyph()->tileColor(), QColor(0xFF, 0x9F, 0x0A));
    EXPECT_TRUE(row(*view, "shortcuts")->isActive());
    EXPECT_FALSE(row(*view, "general")->isActive());

    // The 12 px margin beside the label is not part of the button.
    SidebarRow* usage = row(*view, "usage");
    // At x = 4 the press lands on the row itself and not on its label, so the selection stays
    // where it was.
    click(usage, QPointF(4, usage->height() / 2.0));
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("快捷键"));

    view->hide();
    view->show();
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("快捷键"));
}

TEST_F(SettingsViewTests, SelectionWinsOverHoverAndHoverCoversTheMargins) {
    // The first argument is the selection, the second the hover. With both, the fill stays at
    // 0.08: the hover's 0.038 neither replaces it nor is added to it.
    EXPECT_DOUBLE_EQ(SidebarRow::look(true, false).fillOpacity, 0.08);
    EXPECT_DOUBLE_EQ(SidebarRow::look(true, false).borderOpacity, 0.06);
    EXPECT_TRUE(SidebarRow::look(true, false).semibold);
    EXPECT_DOUBLE_EQ(SidebarRow::look(true, true).fillOpacity, 0.08);
    EXPECT_DOUBLE_EQ(SidebarRow::look(false, true).fillOpacity, 0.038);
    EXPECT_DOUBLE_EQ(SidebarRow::look(false, true).borderOpacity, 0);
    EXPECT_FALSE(SidebarRow::look(false, true).semibold);
    EXPECT_DOUBLE_EQ(SidebarRow::look(false, false).fillOpacity, 0);

    auto view = makeView();
    SidebarRow* subtitle = row(*view, "subtitle");
    enter(subtitle);
    EXPECT_TRUE(subtitle->isHovered());
    leave(subtitle);
    EXPECT_FALSE(subtitle->isHovered());

    SidebarHistoryShortcut* history = view->sidebar()->historyShortcut();
    enter(history);
    // The shortcut is no section row, so its hover is kept by the view.
    EXPECT_TRUE(view->hoverHistory());
    leave(history);
    EXPECT_FALSE(view->hoverHistory());
}

TEST_F(SettingsViewTests, TheHistoryShortcutFramesOnlyAHiddenWindowAndAlwaysActivates) {
    auto view = makeView();
    view->select("usage");
    QAbstractButton* shortcut = view->sidebar()->historyShortcut()->label();

    shortcut->click();  // no history window built
    // With no history window to show, the click still activates the application.
    EXPECT_EQ(windows.activationCount, 1);

    auto& history = windows.addWindow("历史记录", false);
    history.setCollectionBehavior(WindowSystem::fullScreenPrimary);
    shortcut->click();
    EXPECT_EQ(firstShowFrames, 1);
    // The flag is added to those the window already has; overwriting them would lose
    // fullScreenPrimary.
    EXPECT_EQ(history.collectionBehavior(), WindowSystem::fullScreenPrimary | WindowSystem::moveToActiveSpace);
    EXPECT_EQ(history.orderFrontCount, 1);
    EXPECT_TRUE(history.isVisible());
    EXPECT_EQ(windows.activationCount, 2);

    shortcut->click();  // on screen: brought forward, frame untouched
    EXPECT_EQ(firstShowFrames, 1);
    EXPECT_EQ(history.orderFrontCount, 2);

    history.close();
    shortcut->click();
    // A closed window counts as hidden, so it is framed again when it comes back. The four clicks
    // so far give four activations.
    EXPECT_EQ(firstShowFrames, 2);
    EXPECT_EQ(windows.activationCount, 4);
    // Opening the history leaves the settings section as it was.
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("使用统计"));
}

TEST_F(SettingsViewTests, APanesStateDiesWithItsSectionAndComingBackStartsItAfresh) {
    StatefulPane::Effects effects;
    int built = 0;
    // Becomes null by itself when the pane is deleted, which is how the test sees the deletion.
    QPointer<StatefulPane> current;
    SettingsPaneTable panes;
    // The factory writes to these locals by reference, so they are declared above the view, which
    // is destroyed first.
    panes["general"] = [&]() -> QWidget* {
        ++built;
        current = new StatefulPane(effects, main, center);
        return current;
    };
    auto view = makeView(std::move(panes));
    ASSERT_TRUE(current);
    EXPECT_EQ(view->content()->pane(), current.data());
    // The timer must have run at least once, or the unchanged count further down would prove
    // nothing.
    EXPECT_TRUE(testing::processEventsUntil([&] { return effects.ticks > 0; }));

    view->select("general");  // the section already shown keeps its pane
    EXPECT_EQ(built, 1);

    // Queued before the switch and left waiting, so the pane is gone by the time its completion
    // comes up.
    current->startWork();
    view->select("advanced");
    // The pane is already deleted when select() returns, not at some later event.
    EXPECT_FALSE(current);
    EXPECT_EQ(view->content()->pane(), nullptr);  // not registered: an empty area
    // Taken after the deletion. The queue, the notification and the event loop then each get a
    // chance to reach the old pane, and no count may move.
    const int ticks = effects.ticks;
    main.runUntilIdle();
    center.post("paneInput");
    QApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_EQ(effects.completions, 0);
    EXPECT_EQ(effects.notifications, 0);
    EXPECT_EQ(effects.ticks, ticks);

    request(std::string("general"));
    EXPECT_EQ(built, 2);
    ASSERT_TRUE(current);
    center.post("paneInput");
    // Exactly 1: an observer left over from the first pane would make it 2.
    EXPECT_EQ(effects.notifications, 1);
}

TEST_F(SettingsViewTests, APaneThatScrollsLeavesTheCornersOutsideTheRoundedOutlineClear) {
    // A pane taller than the window, laid out as the real panes are, scrolled to its end: its bar's thumb shows in the
    // bottom right corner while the pointer is over it.
    auto view = makeView({{"general", [] {
                               auto* pane = new QScrollArea;
                               QVBoxLayout* column = SettingsPaneColumn::install(*pane);
                               // Forty rows of 40 px make 1600 px of content, enough to need
                               // scrolling at the window's minimum height.
                               for (int i = 0; i < 40; ++i) {
                                   auto* row = new QLabel(QStringLiteral("一行设置"));
                                   row->setFixedHeight(40);
                                   column->addWidget(row);
                               }
                               return pane;
                           }}});
    view->resize(SettingsView::fullWidth, SettingsView::minimumContentHeight);
    view->show();
    QApplication::processEvents();
    auto* pane = dynamic_cast<QScrollArea*>(view->content()->pane());
    ASSERT_NE(pane, nullptr);
    // The scroll range is known once the layout has run, so setting the value earlier would leave
    // the pane at the top.
    ASSERT_TRUE(testing::processEventsUntil([&] { return pane->verticalScrollBar()->maximum() > 0; }))
        << pane->height() << " " << pane->widget()->height();
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    auto* overlay = pane->findChild<OverlayScrollBar*>();
    ASSERT_NE(overlay, nullptr);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), pane->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(pane, &enter);
    ASSERT_TRUE(overlay->isVisible());
    // The thumb's position is mapped from the bar's coordinates into the view's, which are those
    // of the picture below.
    const QRect bar(overlay->mapTo(view.get(), overlay->thumbRect().topLeft()), overlay->thumbRect().size());
    // The thumb has to come within 24 px of the bottom edge, or the corner would be clear without
    // any clipping.
    ASSERT_GE(bar.bottom(), view->height() - 24) << "the bar reaches into the corner";

    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPainterPath outline = RoundedWindow::shape(QRectF(view->rect()), 24, std::nullopt);
    int outside = 0;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels wholly outside the outline, a pixel's width clear of its edge.
            if (outline.intersects(QRectF(x - 1, y - 1, 3, 3))) continue;
            ++outside;
            if (qAlpha(image.pixel(x, y)) != 0) ++painted;
        }
    }
    // More than 200 pixels, 50 a corner, must have been looked at; with none, the next check would
    // pass without having tested anything.
    EXPECT_GT(outside, 4 * 50);
    EXPECT_EQ(painted, 0);
    // Inside, the pane and its bar still show.
    EXPECT_NE(qAlpha(image.pixel(bar.center())), 0);
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-window-scrolling-pane"));
}

TEST_F(SettingsViewTests, ALowWindowScrollsTheListBetweenTheFixedBandAndHistoryBlock) {
    // The sidebar stands alone here with empty callbacks, as layout is all that is checked.
    SettingsSidebar sidebar("general", {}, {});
    sidebar.resize(200, 300);
    sidebar.show();
    QApplication::processEvents();
    // A range above 0 means that the list does not fit in the 300 px and takes up the shortage by
    // scrolling, while the band keeps its 52 px.
    EXPECT_GT(sidebar.list()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(sidebar.topBand()->geometry().top(), 0);
    EXPECT_EQ(sidebar.topBand()->height(), 52);
    // QRect::bottom() is top + height - 1, so 299 is the last pixel line of a sidebar 300 high.
    EXPECT_EQ(sidebar.historyShortcut()->geometry().bottom(), 299);
}

}  // namespace
}  // namespace lumenvale
