#include "App/Settings/Views/Controls/SSliderRow.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "App/Settings/Views/Controls/SettingsSlider.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// A number kept the way the settings store keeps it: observers hear of a write before it is stored.
struct AnnouncingSetting {
    double value = 0;
    std::vector<double> writes;
    Signal<> willChange;

    DoubleBinding binding() {
        return {[this] { return value; },
                [this](double next) {
                    writes.push_back(next);
                    willChange.send();
                    value = next;
                }};
    }
};

// Presses that reach a window, which moves itself on a press nothing else took.
class PressesReaching final : public QObject {
public:
    explicit PressesReaching(QWidget& window) { window.installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

QString minutes(const AnnouncingSetting& setting) { return QString::number(setting.value) + QStringLiteral(" 分钟"); }

class SSliderRowTests : public ::testing::Test {
protected:
    SSliderRowTests() { testing::qtTestApplication(); }

    // A row 332 px wide, so the slider's track is 300 px.
    std::unique_ptr<SSliderRow> makeRow(double lower, double upper, double step,
                                        std::optional<QString> sub = std::nullopt) {
        auto row = std::make_unique<SSliderRow>(QStringLiteral("无声音自动结束"), [this] { return minutes(setting); },
                                                sub, setting.binding(), lower, upper, step);
        row->resize(332, row->sizeHint().height());
        row->show();
        QApplication::processEvents();
        return row;
    }

    AnnouncingSetting setting;
    ManualExecutor main;
};

TEST_F(SSliderRowTests, PressesBeyondBothEndsWriteTheBoundsAndAClickWritesOnce) {
    auto row = makeRow(0, 20, 1);
    SettingsSlider* slider = row->slider();
    ASSERT_EQ(slider->width(), 300);
    testing::press(slider, QPointF(-30, 12));
    EXPECT_TRUE(slider->isDragging());
    testing::release(slider, QPointF(-30, 12));
    EXPECT_FALSE(slider->isDragging());
    EXPECT_EQ(setting.writes, (std::vector<double>{0}));

    testing::press(slider, QPointF(299.9, 12));
    testing::release(slider, QPointF(299.9, 12));
    testing::press(slider, QPointF(500, 12));
    testing::release(slider, QPointF(500, 12));
    EXPECT_EQ(setting.writes, (std::vector<double>{0, 20, 20}));  // also when the value does not change
}

TEST_F(SSliderRowTests, ADragWritesEveryMoveAndSurvivesItsOwnQueuedRefreshes) {
    auto row = makeRow(0, 20, 1);
    row->follow(setting.willChange, main);
    SettingsSlider* slider = row->slider();
    EXPECT_EQ(row->valueText(), QStringLiteral("0 分钟"));

    testing::press(slider, QPointF(150, 12));
    EXPECT_EQ(setting.writes, (std::vector<double>{10}));
    EXPECT_EQ(row->valueText(), QStringLiteral("0 分钟"));  // the store announced before it stored
    main.runUntilIdle();
    EXPECT_EQ(row->valueText(), QStringLiteral("10 分钟"));
    EXPECT_EQ(row->slider(), slider);
    EXPECT_TRUE(slider->isDragging());

    testing::moveWithButton(slider, QPointF(225, 12));
    main.runUntilIdle();
    testing::moveWithButton(slider, QPointF(30, 12));
    main.runUntilIdle();
    EXPECT_EQ(setting.writes, (std::vector<double>{10, 15, 2}));
    EXPECT_EQ(row->valueText(), QStringLiteral("2 分钟"));
    EXPECT_DOUBLE_EQ(slider->fillWidth(), 30);
    testing::release(slider, QPointF(30, 12));
    testing::moveWithButton(slider, QPointF(200, 12));
    EXPECT_EQ(setting.writes.size(), 3u);  // released: moves write nothing

    // A change made elsewhere shows on the next refresh.
    setting.binding().set(20);
    main.runUntilIdle();
    EXPECT_EQ(row->valueText(), QStringLiteral("20 分钟"));
    EXPECT_DOUBLE_EQ(slider->thumbCentre(), 286);
}

TEST_F(SSliderRowTests, OutOfRangeAndDegenerateRangesRestAtAnEndWithoutWriting) {
    struct Case {
        const char* name;
        double stored, lower, upper;
        double fill, thumb;
    };
    const std::vector<Case> cases = {
        {"below the range", -5, 0, 10, 0, 14},
        {"above the range", 50, 0, 10, 300, 286},
        {"equal bounds", 7, 7, 7, 0, 14},
        {"crossed bounds", 7, 10, 5, 0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setting.value = c.stored;
        setting.writes.clear();
        auto row = makeRow(c.lower, c.upper, 1);
        EXPECT_DOUBLE_EQ(row->slider()->fillWidth(), c.fill);
        EXPECT_DOUBLE_EQ(row->slider()->thumbCentre(), c.thumb);
        EXPECT_EQ(row->valueText(), QString::number(c.stored) + QStringLiteral(" 分钟"));
        EXPECT_TRUE(setting.writes.empty());
    }
    // Equal bounds: any click writes that bound; crossed bounds: the upper one.
    auto equal = makeRow(7, 7, 1);
    testing::press(equal->slider(), QPointF(200, 12));
    auto crossed = makeRow(10, 5, 1);
    testing::press(crossed->slider(), QPointF(20, 12));
    EXPECT_EQ(setting.writes, (std::vector<double>{7, 5}));
}

TEST_F(SSliderRowTests, TheHelpLineShowsOnlyWithText) {
    EXPECT_EQ(makeRow(0, 1, 0)->subText(), nullptr);
    const auto empty = makeRow(0, 1, 0, QString());
    EXPECT_EQ(empty->subText(), nullptr);
    const auto withSub = makeRow(0, 1, 0, QStringLiteral("持续未检测到声音时自动结束字幕。"));
    ASSERT_NE(withSub->subText(), nullptr);
    EXPECT_GT(withSub->sizeHint().height(), empty->sizeHint().height());
    EXPECT_EQ(empty->sizeHint().height(), makeRow(0, 1, 0)->sizeHint().height());
}

TEST_F(SSliderRowTests, TheThumbGrowsWhileHoveredAndMoreWhileDragged) {
    EXPECT_DOUBLE_EQ(SettingsSlider::targetThumbScale(true, false), 1.06);
    EXPECT_DOUBLE_EQ(SettingsSlider::targetThumbScale(true, true), 1.06);
    EXPECT_DOUBLE_EQ(SettingsSlider::targetThumbScale(false, true), 1.03);
    EXPECT_DOUBLE_EQ(SettingsSlider::targetThumbScale(false, false), 1.0);
    auto row = makeRow(0, 10, 1);
    testing::press(row->slider(), QPointF(10, 12));
    EXPECT_TRUE(testing::processEventsUntil([&] { return row->slider()->thumbScale() > 1.059; }, 2000));
    testing::release(row->slider(), QPointF(10, 12));
    EXPECT_TRUE(testing::processEventsUntil([&] { return row->slider()->thumbScale() < 1.001; }, 2000));
}

TEST_F(SSliderRowTests, ADragOnTheSliderNeverMovesTheWindow) {
    LumenvaleHostWindow window({QStringLiteral("设置"), QSize(400, 200), QSize(400, 200), QSize(), false, false});
    auto* root = new QWidget;
    auto* row = new SSliderRow(QStringLiteral("间隔"), [this] { return minutes(setting); }, std::nullopt,
                               setting.binding(), 0, 10, 1, root);
    row->setGeometry(0, 40, 332, row->sizeHint().height());
    window.setRootView(root);
    window.show();
    QApplication::processEvents();
    const QPoint before = window.pos();
    PressesReaching background(window);
    SettingsSlider* slider = row->slider();
    EXPECT_FALSE(slider->mouseDownCanMoveWindow(QPoint(5, 5)));

    testing::press(slider, QPointF(60, 12));
    EXPECT_EQ(background.presses, 0);  // taken by the slider: it never reaches the window's background
    testing::moveWithButton(slider, QPointF(200, 12));
    testing::release(slider, QPointF(200, 12));
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), before);
    EXPECT_EQ(setting.writes, (std::vector<double>{2, 7}));
}

}  // namespace
}  // namespace lumenvale

namespace lumenvale {
namespace {

// A screen reader reads the slider by the row's title with its value and range, and can set it; the keys move it
// by a step, a tenth of the range, or to its ends, always on the step.
TEST_F(SSliderRowTests, TheSliderIsANamedValueThatTheKeysAndAScreenReaderMove) {
    setting.value = 5;
    auto row = makeRow(0, 100, 5);
    SettingsSlider* slider = row->slider();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("无声音自动结束"));
    QAccessibleValueInterface* value = node->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 5);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 5);
    EXPECT_NE(slider->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("5 分钟"));

    struct Case {
        Qt::Key key;
        double expected;
    };
    for (const Case& c : {Case{Qt::Key_Right, 10}, Case{Qt::Key_Up, 15}, Case{Qt::Key_Left, 10},
                          Case{Qt::Key_PageUp, 20}, Case{Qt::Key_PageDown, 10}, Case{Qt::Key_End, 100},
                          Case{Qt::Key_Right, 100}, Case{Qt::Key_Home, 0}, Case{Qt::Key_Down, 0}}) {
        QTest::keyClick(slider, c.key);
        EXPECT_DOUBLE_EQ(setting.value, c.expected) << c.key;
        // A screen reader reads the value as the row shows it.
        EXPECT_EQ(node->text(QAccessible::Value), minutes(setting)) << c.key;
        // Qt's bridge hands a reader a bare number for the value: the description leads with the value as shown.
        EXPECT_TRUE(node->text(QAccessible::Description).startsWith(minutes(setting)))
            << node->text(QAccessible::Description).toStdString();
    }
    value->setCurrentValue(23.0);
    EXPECT_DOUBLE_EQ(setting.value, 25);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 25);
}

// Moved by the keys, the slider has a screen reader say its title with the value as the row shows it, the unit
// included: Qt's bridge hands the reader only the bare number.
TEST_F(SSliderRowTests, AKeyMoveSaysTheTitleWithTheValueAndItsUnit) {
    setting.value = 50;
    auto row = makeRow(0, 100, 5);
    SettingsSlider* slider = row->slider();
    QApplication::setActiveWindow(row.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == row.get(); }));
    slider->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(testing::announcedNotices(row.get()),
              (std::vector<QString>{QStringLiteral("无声音自动结束 55 分钟"), QStringLiteral("无声音自动结束 100 分钟")}));
}

}  // namespace
}  // namespace lumenvale
