#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <QTest>
#include <vector>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Controls/ToolbarIconButton.hpp"
#include "Tests/App/Support/QtAccessibilityEvents.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class AccessibilityTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }

    static QString nameOf(QWidget* widget) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        return node != nullptr ? node->text(QAccessible::Name) : QString();
    }
};

TEST_F(AccessibilityTests, AControlIsNamedByItsTextElseItsTooltipAndAWrittenNameOutlivesLaterTooltips) {
    PushButton titled(QStringLiteral("导出"), PushButton::Kind::normal, {}, {});
    EXPECT_EQ(nameOf(&titled), QStringLiteral("导出"));

    ToolbarIconButton icon(std::string("trash"), false, 13, {});
    icon.setToolTip(QStringLiteral("删除录音"));
    EXPECT_EQ(nameOf(&icon), QStringLiteral("删除录音"));
    // A tooltip that follows the state renames it.
    icon.setToolTip(QStringLiteral("恢复录音"));
    EXPECT_EQ(nameOf(&icon), QStringLiteral("恢复录音"));

    ToolbarIconButton named(std::string("trash"), false, 13, {});
    Accessibility::name(&named, QStringLiteral("清空历史"));
    named.setToolTip(QStringLiteral("按住 Shift 可跳过确认"));
    EXPECT_EQ(nameOf(&named), QStringLiteral("清空历史"));
}

TEST_F(AccessibilityTests, ARowsLabelNamesItsSwitchAndDescribesItsTitledButton) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* toggle = new SwitchToggle(true);
    auto* open = new PushButton(QStringLiteral("打开设置"), PushButton::Kind::normal, {}, {});
    layout->addWidget(toggle);
    layout->addWidget(open);
    Accessibility::labelControls(&row, QStringLiteral("登录时启动"), QStringLiteral("开机后自动运行"));

    QAccessibleInterface* switchNode = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(switchNode->text(QAccessible::Name), QStringLiteral("登录时启动"));
    EXPECT_EQ(switchNode->text(QAccessible::Description), QStringLiteral("开机后自动运行"));
    EXPECT_TRUE(switchNode->state().checkable);
    EXPECT_TRUE(switchNode->state().checked);
    EXPECT_EQ(nameOf(open), QStringLiteral("打开设置"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Description),
              QStringLiteral("登录时启动"));
    EXPECT_EQ(testing::unnamedAccessibleControls(row), "");
}

TEST_F(AccessibilityTests, ASegmentedControlReadsAsRadioButtonsThatTheKeysAndAScreenReaderPick) {
    std::vector<int> picked;
    SegmentedControl control({QStringLiteral("全部"), QStringLiteral("收藏"), QStringLiteral("已掌握")}, 1, false,
                             [&](int index) { picked.push_back(index); });
    control.resize(control.sizeHint());
    control.show();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&control);
    ASSERT_EQ(node->childCount(), 3);
    QAccessibleInterface* second = node->child(1);
    EXPECT_EQ(second->role(), QAccessible::RadioButton);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("收藏"));
    EXPECT_TRUE(second->state().checked);
    EXPECT_FALSE(node->child(0)->state().checked);
    EXPECT_EQ(node->indexOfChild(second), 1);
    // Each segment stands where it is drawn.
    EXPECT_EQ(second->rect().topLeft(),
              control.mapToGlobal(control.segmentFrames(control.width())[1].toAlignedRect().topLeft()));

    node->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::keyClick(&control, Qt::Key_Left);
    QTest::keyClick(&control, Qt::Key_Right);
    EXPECT_EQ(picked, (std::vector<int>{2, 0, 2}));
}

// Return and Space press the button Tab reached. The focus the window gave its first button when it was activated
// shows nowhere, and a click leaves a Tab-only button without the focus: neither key presses it then.
TEST_F(AccessibilityTests, ReturnAndSpacePressTheButtonTabReachedAndNoOtherFocusedOne) {
    int presses = 0;
    QWidget window;
    auto* button = new PushButton(QStringLiteral("导出"), PushButton::Kind::normal, {}, [&] { ++presses; }, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    if (button->hasFocus()) {
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 0);
    }

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->hasFocus());

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(presses, 4);
}

// What a screen reader should speak is a notification inside a status bar (readers then speak no role before it),
// named by its message; two announced in one turn are each kept, as a reader reads the names only when it handles
// the events. A focused button whose name changes is announced too, an unfocused one not.
TEST_F(AccessibilityTests, AnnouncementsAreNoticesInAStatusBarThatKeepTheirMessages) {
    QWidget window;
    auto* button = new PushButton(QStringLiteral("播放"), PushButton::Kind::normal, {}, [] {}, &window);
    window.show();
    Accessibility::announce(button, QStringLiteral("Good morning."));
    Accessibility::announce(&window, QStringLiteral("Buenos días."));
    Accessibility::name(button, QStringLiteral("暂停"));
    const auto notices = [&] {
        // Each notice is a notification inside a status bar.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
        for (int index = 0; index < root->childCount(); ++index) {
            if (root->child(index)->role() != QAccessible::StatusBar) continue;
            for (int notice = 0; notice < root->child(index)->childCount(); ++notice)
                EXPECT_EQ(root->child(index)->child(notice)->role(), QAccessible::Notification);
        }
        return testing::announcedNotices(&window);
    };
    EXPECT_EQ(notices(), (std::vector<QString>{QStringLiteral("Good morning."), QStringLiteral("Buenos días.")}));

    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    Accessibility::name(button, QStringLiteral("播放"));
    Accessibility::name(button, QStringLiteral("播放"));
    EXPECT_EQ(notices(), (std::vector<QString>{QStringLiteral("Good morning."), QStringLiteral("Buenos días."),
                                               QStringLiteral("播放")}));
}

// Shift+F10 opens the focused control's context menu, as the Menu key and a right click do.
TEST_F(AccessibilityTests, ShiftF10AsksTheFocusedControlForItsContextMenu) {
    class MenuProbe final : public QWidget {
    public:
        std::vector<QContextMenuEvent::Reason> asked;

    protected:
        void contextMenuEvent(QContextMenuEvent* event) override { asked.push_back(event->reason()); }
    };
    QWidget window;
    auto* probe = new MenuProbe;
    probe->setParent(&window);
    probe->setFocusPolicy(Qt::TabFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    probe->setFocus(Qt::TabFocusReason);
    QTest::keyClick(probe, Qt::Key_F10);
    QTest::keyClick(probe, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(probe->asked, std::vector<QContextMenuEvent::Reason>{QContextMenuEvent::Keyboard});
}

// A text field reached by Tab selects its text as it takes the focus: a screen reader hears the focus before that
// selection and the caret's move, or it takes the field as focused already and says nothing of it.
TEST_F(AccessibilityTests, ATextFieldReachedByTheKeysIsToldFocusedBeforeItsSelectionAndCaret) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new PushButton(QStringLiteral("导出"), PushButton::Kind::normal, {}, {});
    auto* field = new QLineEdit(QStringLiteral("river"));
    field->setAccessibleName(QStringLiteral("搜索"));
    layout->addWidget(before);
    layout->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    before->setFocus(Qt::TabFocusReason);

    testing::ToldAccessibilityEvents told;
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    const auto aboutField = told.about(field);
    ASSERT_FALSE(aboutField.empty());
    EXPECT_EQ(aboutField.front().type, QAccessible::Focus);
    EXPECT_TRUE(aboutField.front().state.focused);
    // The field did tell of its selection: the order is what is checked.
    EXPECT_TRUE(std::any_of(aboutField.begin(), aboutField.end(), [](const auto& event) {
        return event.type == QAccessible::TextSelectionChanged || event.type == QAccessible::TextCaretMoved;
    }));
}

// A closed combo box whose choice the arrows change has a screen reader say its name with the new choice, which
// Qt's bridge leaves out; a choice set while the keyboard is elsewhere is said to no one.
TEST_F(AccessibilityTests, ACombosNewChoiceIsSaidWithItsName) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* other = new PushButton(QStringLiteral("导出"), PushButton::Kind::normal, {}, {});
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("18 点"), QStringLiteral("24 点"), QStringLiteral("32 点")});
    box->setAccessibleName(QStringLiteral("字号"));
    layout->addWidget(other);
    layout->addWidget(box);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    other->setFocus(Qt::TabFocusReason);
    box->setCurrentIndex(2);
    EXPECT_EQ(testing::announcedNotices(&window), std::vector<QString>{});
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(testing::announcedNotices(&window), std::vector<QString>{QStringLiteral("字号 24 点")});
}

// The share of ring-coloured pixels in the band of `band` pixels around `control` in `image`.
double ringShare(const QImage& image, const QRect& control, int band) {
    int ring = 0;
    int total = 0;
    const QRect outer = control.adjusted(-band, -band, band, band);
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (control.contains(x, y) || !image.rect().contains(x, y)) continue;
            ++total;
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.green() > 150 && pixel.green() - pixel.red() > 80 && pixel.green() - pixel.blue() > 50) ++ring;
        }
    }
    return total > 0 ? static_cast<double>(ring) / total : 0;
}

TEST_F(AccessibilityTests, TabShowsTheFocusRingOnDarkAndLightBackgroundsAndAClickRemovesIt) {
    for (const QColor& background : {QColor(27, 27, 29), QColor(250, 250, 250)}) {
        SCOPED_TRACE(background.name().toStdString());
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.resize(240, 120);
        auto* first = new PushButton(QStringLiteral("导出"), PushButton::Kind::normal, {}, {}, &window);
        auto* toggle = new SwitchToggle(false, &window);
        first->move(20, 20);
        toggle->move(20, 70);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));

        QTest::keyClick(&window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == first || focused == toggle);
        if (focused != toggle) QTest::keyClick(focused, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), toggle);
        const KeyboardFocusRing* ring = KeyboardFocusRing::of(&window);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->target(), toggle);
        const QImage focusedShot = window.grab().toImage();
        EXPECT_GT(ringShare(focusedShot, toggle->geometry(), 3), 0.45);
        // The ring is only where the focus is.
        EXPECT_LT(ringShare(focusedShot, first->geometry(), 3), 0.05);

        // Space still flips the switch the ring surrounds.
        QTest::keyClick(toggle, Qt::Key_Space);
        EXPECT_TRUE(toggle->isChecked());

        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_FALSE(ring->isVisible());
        EXPECT_LT(ringShare(window.grab().toImage(), toggle->geometry(), 3), 0.05);
    }
}

}  // namespace
}  // namespace lumenvale
