/*
 * Exercises a colour well inside a real window: opening its picker by click or keyboard, where the
 * picker's frame is placed, how it appears to accessibility clients, and the ways it closes. The
 * well edits a 24-bit setting through a binding, so each outcome can be read from the setting's
 * value. Text typed into a field stays pending until the picker closes, whereas a colour answered
 * by the fake sampler is stored at once and leaves the picker open.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Views/Controls/InWindowPopover.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Channel = CustomColorPickerModel::Channel;

// The window owns the well through Qt's parent link, hence the raw pointer. Members are destroyed
// in reverse order, so the window and its well go before the sampler and the setting they refer
// to. The window is created in SetUp because no QWidget may exist before the QApplication.
class ColorWellBoundTests : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qtTestApplication();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 640, 420);
        well = new ColorWellBound(setting.binding(), sampler, window.get());
        well->move(560, 200);
        window->show();
    }

    testing::EightBitColorSetting setting{0x336699};
    testing::FakeScreenColorSampler sampler;
    std::unique_ptr<QWidget> window;
    ColorWellBound* well = nullptr;
};

TEST_F(ColorWellBoundTests, AClickOpensThePickerInTheWindowOnTheWellsLeadingSide) {
    EXPECT_EQ(well->size(), QSize(28, 28));
    EXPECT_FALSE(well->showPicker());
    well->click();
    ASSERT_TRUE(well->showPicker());
    InWindowPopover* frame = well->frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->window(), window.get()) << "drawn inside the settings window, not a popup of its own";
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isAncestorOf(well->popover()));
    const QRect at = frame->geometry();
    // QRect::right() is the last pixel inside the rectangle, so one more gives the frame's outer
    // edge. Adding the gap has to reach the well's left edge, x = 560 in the window.
    EXPECT_EQ(at.right() + 1 + ColorWellBound::popoverGap, well->mapTo(window.get(), QPoint(0, 0)).x());
    EXPECT_NEAR(at.center().y(), well->mapTo(window.get(), well->rect().center()).y(), 1);
    EXPECT_EQ(well->popover()->field(Channel::red)->text(), QStringLiteral("51"));
    EXPECT_TRUE(testing::saveScreenshots(*window, "settings-color-picker-in-window"));
    // The fields keep their dark backdrop inside the window's styled popover.
    const QImage field = well->popover()->field(Channel::red)->grab().toImage();
    // Sampled 2 px from the left edge at half height, to read the backdrop rather than the digits.
    EXPECT_LT(field.pixelColor(2, field.height() / 2).lightness(), 80);

    well->click();
    EXPECT_FALSE(well->showPicker());
    EXPECT_EQ(setting.value, 0x336699u);
}

// Opened by the keyboard, the picker is a dialog of the window's accessible tree named as the well, the focus in its
// first field and every choice named; Tab stays in it, and Escape closes it, commits the typed text and gives the
// focus back to the well.
TEST_F(ColorWellBoundTests, TheKeyboardOpensANamedDialogOfTheWindowAndEscapeCommitsAndCloses) {
    well->setAccessibleName(QStringLiteral("高亮字幕颜色"));
    QApplication::setActiveWindow(window.get());
    // Activation is asynchronous, and QApplication::focusWidget() reports only the active window's
    // focus, so the key and focus checks below must wait for it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == window.get(); }));
    well->setFocus(Qt::TabFocusReason);
    QTest::keyClick(well, Qt::Key_Space);
    ASSERT_TRUE(well->showPicker());
    CustomColorPickerPopover* picker = well->popover();

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(well->frame());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("高亮字幕颜色"));
    // Climbs the accessible parents until the settings window is met; a null result means the
    // chain ended without reaching it.
    QAccessibleInterface* above = dialog->parent();
    while (above != nullptr && above->object() != window.get()) above = above->parent();
    EXPECT_NE(above, nullptr) << "the dialog is in its window's tree";
    EXPECT_EQ(QApplication::focusWidget(), picker->field(Channel::red)) << "the focus moved into the picker";

    const std::pair<Channel, const char*> fields[] = {{Channel::red, "Red"}, {Channel::blue, "Blue"},
                                                      {Channel::green, "Green"}};
    for (const auto& [channel, name] : fields) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(picker->field(channel));
        EXPECT_EQ(field->role(), QAccessible::EditableText) << name;
        EXPECT_EQ(field->text(QAccessible::Name), QString::fromLatin1(name));
    }
    QAccessibleInterface* eyedropper = QAccessible::queryAccessibleInterface(picker->eyedropper());
    EXPECT_EQ(eyedropper->role(), QAccessible::Button);
    EXPECT_EQ(eyedropper->text(QAccessible::Name), QStringLiteral("取色器"));
    EXPECT_EQ(testing::unnamedAccessibleControls(*window), "");

    // Six steps outnumber the three fields and the eyedropper, so a focus chain made of those has
    // to wrap around instead of leaving the frame.
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(well->frame()->isAncestorOf(QApplication::focusWidget())) << "Tab " << step;
    }
    // Tabbing may have stopped anywhere in the picker, so the focus is put back on the field whose
    // text is about to be left pending.
    picker->field(Channel::red)->setFocus(Qt::TabFocusReason);
    testing::type(picker->field(Channel::red), QStringLiteral("200"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(well->showPicker());
    // Only red changes: 200 is 0xC8 and replaces 0x33, while 0x66 and 0x99 stay.
    EXPECT_EQ(setting.value, 0xC86699u);
    EXPECT_EQ(QApplication::focusWidget(), well);
    EXPECT_TRUE(window->isVisible()) << "Escape closed the picker, not the window";
}

TEST_F(ColorWellBoundTests, APressElsewhereInTheWindowClosesThePickerAndCommitsTypedText) {
    well->click();
    ASSERT_TRUE(well->showPicker());
    testing::type(well->popover()->field(Channel::red), QStringLiteral("200"));
    EXPECT_EQ(setting.value, 0x336699u);
    // The bottom left corner lies clear of the picker, which stands beside the well near the right
    // edge.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, window->height() - 20));
    EXPECT_FALSE(well->showPicker());
    EXPECT_EQ(setting.value, 0xC86699u);
}

TEST_F(ColorWellBoundTests, ThePickerStaysOpenWhileTheEyedropperWaitsAndShowsThePick) {
    well->click();
    CustomColorPickerPopover* popover = well->popover();
    popover->eyedropper()->click();
    EXPECT_TRUE(well->frame()->isVisible());
    EXPECT_TRUE(well->showPicker());
    // Answers the pending request in place of a real screen pick; the checks that follow need no
    // event loop turn.
    sampler.answer(testing::EightBitColorSetting::color(0x00FF00));
    EXPECT_TRUE(well->showPicker());
    EXPECT_EQ(setting.value, 0x00FF00u);
    EXPECT_EQ(popover->field(Channel::green)->text(), QStringLiteral("255"));
}

}  // namespace
}  // namespace lumenvale
