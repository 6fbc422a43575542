/*
 * Builds settings controls, shows them and saves pictures of them. Beyond the wait for the
 * marker's scale, the tests assert no more than that saveScreenshots returned true. The fixture
 * holds the fakes and the colour settings handed to the controls, while each test's top widget is
 * a local of the test body and so is destroyed before them.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/DiagnosticsUI/DiagnosticsCaptureStatus.hpp"
#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"
#include "App/Settings/Views/ColorPicker/ColorPickerIndicatorCircle.hpp"
#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/ColorPicker/SaturationBrightnessGrid.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Tone = DiagnosticsStatusPill::Tone;

// The caller owns the result, which has no parent. Qt fills the widget with the palette's Window
// colour because auto-fill is on; palette() gives a const reference, so a copy is changed and set
// back.
QWidget* paneBackground() {
    auto* pane = new QWidget;
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    pane->setPalette(palette);
    return pane;
}

class SettingsKitScreenshotsTests : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed. The members below
    // are already built when SetUp runs, so none of them can be a widget.
    void SetUp() override { testing::qtTestApplication(); }

    testing::FakeDesktopOpener opener;
    testing::FakeScreenColorSampler sampler;
    testing::EightBitColorSetting highlight{0xFFD60A};
    testing::EightBitColorSetting background{0x1C1C1E};
};

TEST_F(SettingsKitScreenshotsTests, DemoPane) {
    // The controls are created without a parent. Adding a group to the layout installed on the
    // pane makes the pane its parent, so freeing the pane frees the groups too.
    std::unique_ptr<QWidget> pane(paneBackground());
    auto* stack = new QVBoxLayout(pane.get());
    stack->setContentsMargins(24, 20, 24, 4);
    stack->setSpacing(0);
    // Detail, title and enabled state are read from this one value, so the row's explanation and
    // its pill cannot disagree.
    const auto capture = DiagnosticsCaptureStatus::current(DiagnosticsLevel::core, false, false);
    stack->addWidget(new SGroup(
        QStringLiteral("通用"),
        {new SRow(QStringLiteral("开机时启动"), std::nullopt, false, false, new SwitchToggle(true), opener),
         new RowDivider,
         new SRow(QStringLiteral("麦克风"), QStringLiteral("用于实时识别你说的话。"), true, false,
                  new PushButton(QStringLiteral("打开设置"), PushButton::Kind::normal, {}, {}), opener),
         new RowDivider,
         new SRow(QStringLiteral("诊断日志"), QString::fromStdString(capture.detail), false, true,
                  new DiagnosticsStatusPill(QString::fromStdString(capture.title), capture.enabled, std::nullopt),
                  opener),
         new RowDivider,
         new SRow(
             QStringLiteral("共享时隐藏字幕"),
             QStringLiteral("打开后，系统会尽量把字幕窗口从屏幕共享和截图里隐藏；部分会议软件和录屏工具可能仍会捕获它，"
                            "这取决于桌面环境是否支持。"),
             false, false, new SwitchToggle(false), opener)}));
    stack->addWidget(
        new SGroup(QStringLiteral("字幕颜色"),
                   {new SControlRow(QStringLiteral("高亮颜色"), QStringLiteral("正在说的词。"), 120,
                                    new ColorWellBound(highlight.binding(), sampler)),
                    new SControlRow(QStringLiteral("背景颜色"), std::nullopt, 120,
                                    new ColorWellBound(background.binding(), sampler)),
                    new SControlRow(QStringLiteral("状态"), std::nullopt, 120,
                                    new DiagnosticsStatusPill(QStringLiteral("需复查"), true, Tone::warning))}));
    stack->addWidget(new SGroup(QString(), {new SRow(QStringLiteral("无标题的卡片"), std::nullopt, false, false,
                                                     new SwitchToggle(true), opener)}));
    // heightForWidth answers -1 for a widget whose layout has no height-for-width; the size hint's
    // height is used then.
    pane->resize(560, pane->heightForWidth(560) > 0 ? pane->heightForWidth(560) : pane->sizeHint().height());
    pane->show();
    EXPECT_TRUE(testing::saveScreenshots(*pane, "settings-form-demo-pane"));
}

TEST_F(SettingsKitScreenshotsTests, PillLooks) {
    std::unique_ptr<QWidget> sheet(paneBackground());
    auto* row = new QHBoxLayout(sheet.get());
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("通过"), true, Tone::pass));
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("需复查"), true, Tone::warning));
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("失败"), true, Tone::failure));
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("未生成"), true, Tone::neutral));
    // With no tone given, the pill gets just its on or off flag; this one and the next show both
    // cases.
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("采集中"), true, std::nullopt));
    row->addWidget(new DiagnosticsStatusPill(QStringLiteral("关闭"), false, std::nullopt));
    // Shrinks the sheet to its layout's size hint, so the picture ends at the 16 px margins.
    sheet->adjustSize();
    sheet->show();
    EXPECT_TRUE(testing::saveScreenshots(*sheet, "diagnostics-status-pills"));
}

TEST_F(SettingsKitScreenshotsTests, PickerOnWhiteAndOnBlueWithTheMarkerHovered) {
    testing::EightBitColorSetting white{0xFFFFFF};
    CustomColorPickerPopover onWhite(white.binding(), sampler);
    onWhite.show();
    EXPECT_TRUE(testing::saveScreenshots(onWhite, "color-picker-on-white"));

    testing::EightBitColorSetting blue{0x2456C8};
    CustomColorPickerPopover onBlue(blue.binding(), sampler);
    onBlue.show();
    EXPECT_TRUE(testing::saveScreenshots(onBlue, "color-picker-on-blue"));

    SaturationBrightnessGrid* grid = onBlue.grid();
    // Marker and grid share a parent, so subtracting the grid's position gives grid coordinates.
    // QRect::center rounds down: a 14 px marker at 0 has its centre at 6, and the added 1 moves
    // the point to 7, its true middle.
    const QPoint marker = grid->marker()->geometry().center() + QPoint(1, 1) - grid->pos();
    testing::hover(grid, marker);
    // The scale changes over later events. The comparison is exact, so the animation has to end on
    // 1.3 itself; ASSERT stops the test before a half-grown marker is pictured.
    ASSERT_TRUE(testing::processEventsUntil([&] { return grid->marker()->scale() == 1.3; }, 2000));
    EXPECT_TRUE(testing::saveScreenshots(onBlue, "color-picker-marker-hovered"));
}

}  // namespace
}  // namespace lumenvale
