/*
 * Tests the picker on its own, without a window or well around it: its exact layout, then picking
 * by grid, hue strip, typed fields and eyedropper. Mouse and key events go straight to the child
 * widgets, and the results are read from the model, the fields and the bound setting. Grid
 * position maps to colour as saturation from left to right and brightness from bottom to top.
 * Because the setting holds 8 bits per channel, values that pass through it are compared with a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "App/Settings/ColorPicker/HsbColor.hpp"
#include "App/Settings/Views/ColorPicker/ColorPickerIndicatorCircle.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/ColorPicker/HueSlider.hpp"
#include "App/Settings/Views/ColorPicker/SaturationBrightnessGrid.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Settings/Views/SettingsFormTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Channel = CustomColorPickerModel::Channel;
using testing::frameIn;

class CustomColorPickerPopoverTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }

    // Stores the colour before building the popover, so that it opens on that colour, and shows it
    // so that the layout gives its children their final geometry. The caller's popover must not
    // outlive the fixture, whose setting and sampler it uses.
    std::unique_ptr<CustomColorPickerPopover> open(std::uint32_t hex) {
        setting.value = hex;
        auto popover = std::make_unique<CustomColorPickerPopover>(setting.binding(), sampler);
        popover->show();
        return popover;
    }
    // Gives the marker's centre in grid coordinates. QRect::center() rounds down for an even size,
    // which the added pixel makes up for: a 16 px marker centred on the grid's corner at 12 covers
    // 4 to 19, center() gives 11, and 11 + 1 - 12 is 0.
    QPoint markerCenter(const CustomColorPickerPopover& popover) {
        return frameIn(popover.grid()->marker(), &popover).center() + QPoint(1, 1) -
               frameIn(popover.grid(), &popover).topLeft();
    }

    testing::EightBitColorSetting setting;
    testing::FakeScreenColorSampler sampler;
};

TEST_F(CustomColorPickerPopoverTests, TheFieldStripAndValueRowHaveTheirSizesAndOrder) {
    auto popover = open(0xFFFFFF);
    EXPECT_EQ(frameIn(popover->grid(), popover.get()), QRect(12, 12, 260, 260));
    const QRectF strip = popover->strip()->stripRect().translated(frameIn(popover->strip(), popover.get()).topLeft());
    EXPECT_EQ(strip, QRectF(12, 274, 260, 14));
    EXPECT_EQ(popover->strip()->thumbRect().height(), 18);

    // The parent is measured because it is the box laid out in the row; the line edit is only its
    // content.
    const QRect red = frameIn(popover->field(Channel::red)->parentWidget(), popover.get());
    const QRect blue = frameIn(popover->field(Channel::blue)->parentWidget(), popover.get());
    const QRect green = frameIn(popover->field(Channel::green)->parentWidget(), popover.get());
    const QRect eyedropper = frameIn(popover->eyedropper(), popover.get());
    // Three boxes of 68 px, two gaps of 8, the 16 before the eyedropper and its 32 make the row
    // 268 px wide.
    EXPECT_EQ(red.size(), QSize(68, 26));
    EXPECT_EQ(blue.left(), red.right() + 1 + 8);
    EXPECT_EQ(green.left(), blue.right() + 1 + 8);
    // The empty flexible space between them keeps a gap on each side.
    EXPECT_EQ(eyedropper.left(), green.right() + 1 + 8 + 8);
    EXPECT_EQ(eyedropper.size(), QSize(32, 26));
    EXPECT_EQ(eyedropper.top(), red.top());
    // 268 px of items centred on the 260 px row: 4 px beyond it at each end.
    EXPECT_EQ(red.left(), 12 - 4);
    EXPECT_EQ(eyedropper.right() + 1, 12 + 260 + 4);
    // 276 is the 260 px grid, the 2 px down to the strip and the strip's 14 px, which end at 288;
    // the row starts 25 px lower, at 313.
    EXPECT_EQ(red.top(), 12 + 276 + 10 + 15);
    EXPECT_EQ(popover->height(), red.bottom() + 1 + 12);
}

TEST_F(CustomColorPickerPopoverTests, OpeningOnWhiteShowsTwoHundredFiftyFiveAndTheMarkerTopLeft) {
    auto popover = open(0xFFFFFF);
    for (const Channel channel : {Channel::red, Channel::green, Channel::blue}) {
        EXPECT_EQ(popover->field(channel)->text(), QStringLiteral("255"));
    }
    // White has saturation 0 and brightness 1, hence the left edge and the top.
    EXPECT_EQ(markerCenter(*popover), QPoint(0, 0));
    EXPECT_EQ(popover->strip()->thumbRect().left(), 0);
    EXPECT_LE(setting.writes, 1);
}

TEST_F(CustomColorPickerPopoverTests, APressWithoutMovementPicksThePointAndDragsUntilTheRelease) {
    auto popover = open(0xFF0000);
    SaturationBrightnessGrid* grid = popover->grid();
    // On the 260 px grid x = 65 is saturation 0.25, and y = 195 is brightness 1 - 195 / 260 =
    // 0.25. The hue stays 0 from the red it opened on, so the red channel is 0.25 * 255 = 63.75,
    // shown as 64.
    testing::press(grid, QPointF(65, 195));
    EXPECT_TRUE(popover->model().isDraggingGrid());
    EXPECT_TRUE(grid->marker()->isDragging());
    EXPECT_EQ(grid->marker()->targetScale(), 1.3);
    EXPECT_EQ(setting.value, hex24(toSrgb({0, 0.25, 0.25})));
    EXPECT_NEAR(markerCenter(*popover).x(), 65, 1);
    EXPECT_NEAR(markerCenter(*popover).y(), 195, 1);
    testing::release(grid, QPointF(65, 195));
    EXPECT_FALSE(popover->model().isDraggingGrid());
    EXPECT_FALSE(grid->marker()->isDragging());
    EXPECT_EQ(popover->field(Channel::red)->text(), QStringLiteral("64"));
}

TEST_F(CustomColorPickerPopoverTests, ADragLeavingEachEdgeKeepsTrackingPinnedAtThatEdge) {
    struct Case {
        QPointF at;
        std::optional<double> saturation;  // black, stored with 8 bits, comes back with saturation 0
        double brightness;
    };
    auto popover = open(0x0000FF);
    SaturationBrightnessGrid* grid = popover->grid();
    testing::press(grid, QPointF(130, 130));
    // Each point leaves the grid on one side: right, left, top, bottom. The coordinate outside is
    // clamped while the other still counts, so x = 400 gives saturation 1 and y = 130 keeps
    // brightness at 0.5.
    for (const Case& c : {Case{{400, 130}, 1, 0.5}, Case{{-40, 130}, 0, 0.5}, Case{{130, -30}, 0.5, 1},
                          Case{{130, 300}, std::nullopt, 0}}) {
        testing::moveWithButton(grid, c.at);
        SCOPED_TRACE(c.at.x());
        if (c.saturation) {
            EXPECT_NEAR(popover->model().saturation(), *c.saturation, 0.5 / 255 + 0.004);
        }
        EXPECT_NEAR(popover->model().brightness(), c.brightness, 0.5 / 255 + 0.004);
        EXPECT_TRUE(popover->model().isDraggingGrid());
    }
    // The release position counts too: the last move left the colour black, and this point clamps
    // to the top left corner, which is white for any hue.
    testing::release(grid, QPointF(-100, -100));
    EXPECT_EQ(setting.value, 0xFFFFFFu);
    EXPECT_FALSE(popover->model().isDraggingGrid());

    HueSlider* strip = popover->strip();
    testing::press(strip, QPointF(130, 9));
    testing::moveWithButton(strip, QPointF(500, 40));
    testing::release(strip, QPointF(500, 40));
    // Hue 1 is the same red as hue 0 and the stored colour is white, so an exact 1 can only come
    // from the model keeping its own hue.
    EXPECT_EQ(popover->model().hue(), 1);
    EXPECT_EQ(strip->thumbRect().right(), 260);
}

TEST_F(CustomColorPickerPopoverTests, ReturnInOneFieldCommitsAllThreeTypedTexts) {
    auto popover = open(0x000000);
    testing::type(popover->field(Channel::red), QStringLiteral("300"));
    testing::type(popover->field(Channel::blue), QStringLiteral("007"));
    testing::type(popover->field(Channel::green), QStringLiteral("+12"));
    EXPECT_EQ(setting.value, 0u);
    testing::pressReturn(popover->field(Channel::blue));
    // Read as red, green, blue: 300 is clamped to 255 (FF), +12 becomes 0C and 007 becomes 07. The
    // fields are then rewritten in plain form, without the sign or leading zeros.
    EXPECT_EQ(setting.value, 0xFF0C07u);
    EXPECT_EQ(popover->field(Channel::red)->text(), QStringLiteral("255"));
    EXPECT_EQ(popover->field(Channel::blue)->text(), QStringLiteral("7"));
    EXPECT_EQ(popover->field(Channel::green)->text(), QStringLiteral("12"));
}

TEST_F(CustomColorPickerPopoverTests, TheEyedropperWritesAPickAndACancelChangesNothing) {
    auto popover = open(0x336699);
    popover->eyedropper()->click();
    ASSERT_TRUE(sampler.isPending());
    EXPECT_TRUE(popover->isSampling());
    // Taken with the request already pending, so that even a cancel writing the same colour back
    // would be noticed.
    const int writes = setting.writes;
    sampler.answer(std::nullopt);
    EXPECT_FALSE(popover->isSampling());
    EXPECT_EQ(setting.writes, writes);
    EXPECT_EQ(popover->field(Channel::red)->text(), QStringLiteral("51"));

    popover->eyedropper()->click();
    sampler.answer(testing::EightBitColorSetting::color(0xFFD60A));
    EXPECT_EQ(setting.value, 0xFFD60Au);
    EXPECT_EQ(popover->field(Channel::green)->text(), QStringLiteral("214"));
    EXPECT_NEAR(popover->strip()->hue(), toHsb(testing::EightBitColorSetting::color(0xFFD60A)).hue, 1e-9);
}

TEST_F(CustomColorPickerPopoverTests, TheMarkerGrowsWhileHoveredAndSpringsBack) {
    auto popover = open(0x0000FF);
    SaturationBrightnessGrid* grid = popover->grid();
    ColorPickerIndicatorCircle* marker = grid->marker();
    // Blue: saturation 1, brightness 1, the top-right corner.
    testing::hover(grid, QPointF(258, 2));
    EXPECT_TRUE(marker->isHovering());
    EXPECT_TRUE(testing::processEventsUntil([&] { return marker->scale() > 1.25; }, 2000));
    testing::hover(grid, QPointF(100, 100));
    EXPECT_FALSE(marker->isHovering());
    // Waits for exactly 1.0, so the animation has to finish on its target and not merely come
    // close.
    EXPECT_TRUE(testing::processEventsUntil([&] { return marker->scale() == 1.0; }, 2000));
    EXPECT_EQ(setting.value, 0x0000FFu);
}

}  // namespace
}  // namespace lumenvale
