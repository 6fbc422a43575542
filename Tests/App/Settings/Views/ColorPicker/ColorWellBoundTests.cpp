#include <gtest/gtest.h>

#include <QLineEdit>

#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Channel = CustomColorPickerModel::Channel;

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

TEST_F(ColorWellBoundTests, AClickOpensThePickerOnTheWellsLeadingSide) {
    EXPECT_EQ(well->size(), QSize(28, 28));
    EXPECT_FALSE(well->showPicker());
    well->click();
    ASSERT_TRUE(well->showPicker());
    QWidget* popup = well->popover()->window();
    EXPECT_EQ(popup->windowType(), Qt::Popup);
    EXPECT_TRUE(popup->isVisible());
    const QPoint wellLeft = well->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(popup->geometry().right() + 1 + ColorWellBound::popupGap, wellLeft.x());
    EXPECT_NEAR(popup->geometry().center().y(), well->mapToGlobal(well->rect().center()).y(), 1);
    EXPECT_EQ(well->popover()->field(Channel::red)->text(), QStringLiteral("51"));

    well->click();
    EXPECT_FALSE(well->showPicker());
    EXPECT_EQ(setting.value, 0x336699u);
}

TEST_F(ColorWellBoundTests, ClosingThePickerCommitsTypedText) {
    well->click();
    ASSERT_TRUE(well->showPicker());
    testing::type(well->popover()->field(Channel::red), QStringLiteral("200"));
    EXPECT_EQ(setting.value, 0x336699u);
    well->popover()->window()->close();
    EXPECT_FALSE(well->showPicker());
    EXPECT_EQ(setting.value, 0xC86699u);
}

TEST_F(ColorWellBoundTests, ThePopupStepsAsideWhileTheEyedropperWaitsAndComesBack) {
    well->click();
    CustomColorPickerPopover* popover = well->popover();
    QWidget* popup = popover->window();
    popover->eyedropper()->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(well->showPicker());
    sampler.answer(testing::EightBitColorSetting::color(0x00FF00));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(setting.value, 0x00FF00u);
    EXPECT_EQ(popover->field(Channel::green)->text(), QStringLiteral("255"));
}

}  // namespace
}  // namespace lumenvale
