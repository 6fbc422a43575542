/*
 * Shows the settings window over fake and hand-driven services and saves pictures of it in chosen
 * states. makeView puts demoPane in the general section and lets Qt lay the window out; the tests
 * then change its state with a posted notification, synthetic enter events or a press on a slider,
 * and capture the result. The slider rows read and write the fixture's minutes and opacity through
 * closures, so the window has to be gone before the fixture is.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingsSlider.hpp"
#include "App/Settings/Views/General/PermissionRow.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Settings/Views/Sidebar/SettingsSidebar.hpp"
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"
#include "App/Settings/Views/Sidebar/SidebarRow.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Status = PermissionStatus;

// A stand-in pane for the pictures: two slider rows and the four badge looks, as a pane would stack them.
QWidget* demoPane(double& minutes, double& opacity) {
    auto* pane = new QWidget;
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(0);
    // The inner closures refer to the caller's double itself, not to this lambda's parameter, so
    // they stay valid after it returns, for as long as that double lives.
    const auto binding = [](double& value) {
        return DoubleBinding{[&value] { return value; }, [&value](double next) { value = next; }};
    };
    // The value texts are computed from the same doubles that the bindings write: 3 reads "3 分钟"
    // and 85 reads "85%".
    stack->addWidget(new SGroup(
        QString(),
        {new SSliderRow(QStringLiteral("无声音自动结束"),
                        [&minutes] { return QString::number(minutes) + QStringLiteral(" 分钟"); },
                        QStringLiteral("持续未检测到声音时自动结束字幕。选择“不自动结束”可保持会话运行。"),
                        binding(minutes), 0, 8, 1),
         new RowDivider,
         new SSliderRow(QStringLiteral("背景不透明度"), [&opacity] { return QString::number(opacity) + "%"; },
                        std::nullopt, binding(opacity), 0, 100, 5)}));
    stack->addWidget(new SGroup(
        QStringLiteral("权限"),
        {new PermissionRow(QStringLiteral("系统音频录制"), QStringLiteral("只访问系统声音，不录制屏幕内容"),
                           Status::granted, std::nullopt, [] { return true; }),
         new RowDivider,
         new PermissionRow(QStringLiteral("语音识别"), QStringLiteral("把声音转录成文字"), Status::denied, std::nullopt,
                           [] { return true; }),
         new RowDivider,
         new PermissionRow(QStringLiteral("麦克风"), QStringLiteral("用于识别你说的话"), Status::unknown, std::nullopt,
                           [] { return true; }),
         new RowDivider,
         new PermissionRow(QStringLiteral("屏幕录制"), QStringLiteral("这一项没有状态"), std::nullopt, std::nullopt,
                           [] { return true; })}));
    // The stretch takes the spare height, so the groups keep to the top instead of spreading over
    // the tall window.
    stack->addStretch(1);
    return pane;
}

class SettingsWindowScreenshotsTests : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget. Members are built before this body
    // runs, so a widget must not become a member here unless the application is made earlier.
    SettingsWindowScreenshotsTests() { testing::qtTestApplication(); }

    std::unique_ptr<SettingsView> makeView() {
        SettingsPaneTable panes;
        // The closure keeps a pointer to the fixture. The tests hold the view in a local variable,
        // which is destroyed before the fixture.
        panes["general"] = [this] { return demoPane(minutes, opacity); };
        auto view = std::make_unique<SettingsView>(SettingsView::Environment{main, center, presenter, panes});
        view->resize(SettingsView::fullWidth, 760);
        view->show();
        QApplication::processEvents();
        return view;
    }

    ManualExecutor main;
    NotificationCenter center;
    FakeWindowSystem windows;
    // Built from windows, so it has to stay declared after it.
    LumenvaleWindowPresenter presenter{{windows, [] { return false; }, {}}};
    double minutes = 3;
    double opacity = 85;
};

TEST_F(SettingsWindowScreenshotsTests, GeneralAndUsageSelected) {
    auto view = makeView();
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-general"));
    center.post(std::string(settingsSectionRequested), std::string("usage"));
    // Work queued on main runs here and not by itself. Qt's own events follow, so that the second
    // picture shows what that work changed.
    main.runUntilIdle();
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-usage"));
}

TEST_F(SettingsWindowScreenshotsTests, HoveredRowAndHistoryShortcut) {
    auto view = makeView();
    for (SidebarRow* row : view->sidebar()->rows()) {
        if (row->section().id == "subtitle") {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(row, &enter);
        }
    }
    // sendEvent delivers at once and no pointer really moves, so the row gets no leave event from
    // this test. One picture can therefore hold both hover looks.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(view->sidebar()->historyShortcut(), &enter);
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-sidebar-hover"));
}

TEST_F(SettingsWindowScreenshotsTests, SlidersAtRestAndDragging) {
    auto view = makeView();
    // The views are plain widgets without meta-objects: find them by their C++ type.
    std::vector<SettingsSlider*> sliders;
    std::vector<SSliderRow*> rows;
    for (QWidget* child : view->findChildren<QWidget*>()) {
        if (auto* slider = dynamic_cast<SettingsSlider*>(child)) sliders.push_back(slider);
        if (auto* row = dynamic_cast<SSliderRow*>(child)) rows.push_back(row);
    }
    // Stops the test before sliders[1] is read if the pane does not hold exactly its two sliders.
    ASSERT_EQ(sliders.size(), 2u);
    SettingsSlider* slider = sliders[1];
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-slider-rest"));
    testing::press(slider, QPointF(slider->width() * 0.4, 12));
    // The binding's setter is a plain assignment that announces nothing, so the rows are told to
    // read their values again before the picture.
    for (SSliderRow* row : rows) row->refresh();
    // The thumb grows over several event rounds after the press; a picture taken straight away
    // would show it close to its resting size.
    testing::processEventsUntil([&] { return slider->thumbScale() > 1.059; }, 1000);
    EXPECT_TRUE(testing::saveScreenshots(*view, "settings-slider-dragging"));
    testing::release(slider, QPointF(slider->width() * 0.4, 12));
}

}  // namespace
}  // namespace lumenvale
