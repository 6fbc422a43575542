#include "App/History/Views/AudioProgressBar.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include "App/Audio/AudioPlayer.hpp"
#include "App/History/Views/HistoryPlayerBar.hpp"
#include "App/History/Views/HistoryPlayerTimeLabel.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

void sendMouse(QWidget& widget, QEvent::Type type, double x) {
    const QPointF local(x, widget.height() / 2.0);
    QMouseEvent event(type, local, widget.mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

class AudioProgressBarTests : public ::testing::Test {
protected:
    AudioProgressBarTests() {
        bar.resize(200, AudioProgressBar::barHeight);
        seeks = audio.currentTime().subscribe([this](double time) { seekTimes.push_back(time); });
    }

    void load(double seconds) {
        const auto file = folder.path() / "a.wav";
        testing::writeWav(file, testing::sineAtLevel(-20, seconds, 16000), 16000);
        audio.load(file.string());
        settle();
        ASSERT_TRUE(audio.isLoaded().get());
        seekTimes.clear();
    }
    void settle() {
        while (worker.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }

    QApplication& application = testing::qtTestApplication();
    TemporaryFolder folder;
    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    AudioPlayer audio{main, timers, clock,
                      FakeAudioOutput::factory(timers, std::make_shared<FakeAudioOutput::Record>()), worker};
    AudioProgressBar bar{audio, main};
    std::vector<double> seekTimes;
    Subscription seeks;
};

TEST_F(AudioProgressBarTests, AClickSeeksOnPressAndReleaseAndEndsTheDrag) {
    load(60);
    sendMouse(bar, QEvent::MouseButtonPress, 100);
    EXPECT_EQ(bar.dragFraction(), 0.5);
    EXPECT_DOUBLE_EQ(bar.knobScale(), 1.12);
    sendMouse(bar, QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(seekTimes, (std::vector<double>{30.0, 30.0}));
    EXPECT_EQ(bar.dragFraction(), std::nullopt);
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 30.0);
}

TEST_F(AudioProgressBarTests, DraggingPastEitherEndPinsTheFillAndTheSeek) {
    load(60);
    sendMouse(bar, QEvent::MouseButtonPress, 50);
    sendMouse(bar, QEvent::MouseMove, -40);
    EXPECT_EQ(bar.dragFraction(), 0.0);
    EXPECT_DOUBLE_EQ(bar.knobCentre().x(), 10);
    sendMouse(bar, QEvent::MouseMove, 260);
    EXPECT_EQ(bar.dragFraction(), 1.0);
    EXPECT_DOUBLE_EQ(bar.knobCentre().x(), 190);
    sendMouse(bar, QEvent::MouseButtonRelease, 260);
    EXPECT_EQ(seekTimes, (std::vector<double>{15.0, 0.0, 60.0, 60.0}));
    EXPECT_DOUBLE_EQ(bar.fraction(), 1.0);
}

TEST_F(AudioProgressBarTests, ADragEndsEvenWhenTheAudioWentAwayMeanwhile) {
    load(60);
    sendMouse(bar, QEvent::MouseButtonPress, 150);
    audio.load(std::nullopt);
    settle();
    ASSERT_FALSE(audio.isLoaded().get());
    seekTimes.clear();
    sendMouse(bar, QEvent::MouseButtonRelease, 150);
    EXPECT_EQ(bar.dragFraction(), std::nullopt);
    EXPECT_TRUE(seekTimes.empty());

    // After the next load the fill follows the player again, not the old drag.
    load(60);
    EXPECT_DOUBLE_EQ(bar.fraction(), 0.0);
    // Unloaded, a press neither drags nor seeks.
    audio.load(std::nullopt);
    settle();
    seekTimes.clear();
    sendMouse(bar, QEvent::MouseButtonPress, 150);
    EXPECT_EQ(bar.dragFraction(), std::nullopt);
    sendMouse(bar, QEvent::MouseButtonRelease, 150);
    EXPECT_TRUE(seekTimes.empty());
}

TEST_F(AudioProgressBarTests, ProgressAndKnobStayInsideTheBar) {
    struct Case {
        double time, duration, progress;
    };
    const Case cases[] = {
        {30, 60, 0.5}, {90, 60, 1.0}, {-5, 60, 0.0}, {5, 0, 0.0}, {5, -1, 0.0}, {std::nan(""), 60, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AudioProgressBar::progress(c.time, c.duration), c.progress) << c.time << " / " << c.duration;
    }
    // Nothing loaded (duration 0): an empty fill with the knob's centre 10 from the left.
    EXPECT_DOUBLE_EQ(bar.fraction(), 0.0);
    EXPECT_EQ(bar.knobCentre(), QPointF(10, AudioProgressBar::barHeight / 2.0));
}

// A screen reader finds the bar as a slider named for what it does, reads the time in seconds and sets it; Tab
// reaches it (a click does not take the keyboard) and the arrow keys seek by five seconds, Home and End to the ends.
TEST_F(AudioProgressBarTests, IsANamedSliderThatTheKeysAndAScreenReaderSeek) {
    HistoryPlayerBar player(audio, main);
    AudioProgressBar& progress = player.progressBar();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&progress);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("播放进度"));
    EXPECT_EQ(progress.focusPolicy(), Qt::TabFocus);
    QAccessibleValueInterface* value = node->valueInterface();
    ASSERT_NE(value, nullptr);
    value->setCurrentValue(10.0);  // nothing loaded: nothing to seek
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("00:00 / 00:00"));
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 0);

    load(60);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 60);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), AudioProgressBar::keyStepSeconds);
    value->setCurrentValue(30.0);
    settle();
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 30);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 30);
    // Read as the player bar shows the times.
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("00:30 / 01:00"));

    struct Case {
        Qt::Key key;
        double expected;
    };
    for (const Case& c : {Case{Qt::Key_Right, 35}, Case{Qt::Key_Up, 40}, Case{Qt::Key_Left, 35},
                          Case{Qt::Key_End, 60}, Case{Qt::Key_Right, 60}, Case{Qt::Key_Home, 0},
                          Case{Qt::Key_Down, 0}}) {
        QTest::keyClick(&progress, c.key);
        settle();
        EXPECT_DOUBLE_EQ(audio.currentTime().get(), c.expected) << c.key;
    }

    // Reached by the keyboard, it shows the ring.
    player.show();
    player.activateWindow();
    ASSERT_TRUE(testing::processEventsUntil([&] { return player.isActiveWindow(); }));
    progress.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(testing::processEventsUntil([&] { return KeyboardFocusRing::surrounds(&progress); }));
}

// A reader takes the slider's value as a bare number ("0" where the bar shows 00:00 / 04:17): the times as the bar
// shows them are said as a notice when the keyboard reaches it, from the first time on, and after each seek by a key.
TEST_F(AudioProgressBarTests, TheKeyboardHearsTheTimesAsTheBarShowsThem) {
    HistoryPlayerBar player(audio, main);
    AudioProgressBar& progress = player.progressBar();
    load(257);
    settle();
    player.show();
    player.activateWindow();
    ASSERT_TRUE(testing::processEventsUntil([&] { return player.isActiveWindow(); }));
    const auto lastNotice = [&] {
        const std::vector<QString> notices = testing::announcedNotices(player.window());
        return notices.empty() ? QString() : notices.back();
    };
    progress.setFocus(Qt::TabFocusReason);
    const QString shown = player.elapsedText() + QStringLiteral(" / ") + player.totalText();
    EXPECT_EQ(shown, QStringLiteral("00:00 / 04:17"));
    // Said on arrival as the description's lead, not a notice besides.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&progress)->text(QAccessible::Description), shown);
    EXPECT_EQ(lastNotice(), QString());

    for (const auto& [key, heard] : {std::pair{Qt::Key_Right, "00:05 / 04:17"}, std::pair{Qt::Key_End, "04:17 / 04:17"},
                                     std::pair{Qt::Key_Home, "00:00 / 04:17"}}) {
        QTest::keyClick(&progress, key);
        EXPECT_EQ(lastNotice(), QString::fromLatin1(heard)) << key;
        settle();
        EXPECT_EQ(player.elapsedText() + QStringLiteral(" / ") + player.totalText(), QString::fromLatin1(heard));
    }
}

TEST_F(AudioProgressBarTests, ThePlayerBarWaitsForAFileAndShowsTheRate) {
    HistoryPlayerBar player(audio, main);
    EXPECT_FALSE(player.playButton().isEnabled());
    EXPECT_FALSE(player.rateButton().isEnabled());
    EXPECT_EQ(player.totalText(), "00:00");

    load(75);
    settle();
    EXPECT_TRUE(player.playButton().isEnabled());
    EXPECT_EQ(player.totalText(), "01:15");
    player.playButton().click();
    settle();
    EXPECT_TRUE(audio.isPlaying().get());
    player.playButton().click();
    settle();

    audio.seek(61, false);
    settle();
    EXPECT_EQ(player.elapsedText(), "01:01");
    // The times are read afresh when a reader asks; a label named by its own text would tell the reader of each
    // second as the recording plays.
    const auto times = player.findChildren<HistoryPlayerTimeLabel*>();
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(times[0])->text(QAccessible::Name), QStringLiteral("已播放 01:01"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(times[1])->text(QAccessible::Name), QStringLiteral("总时长 01:15"));
    for (const HistoryPlayerTimeLabel* time : times) EXPECT_FALSE(time->QWidget::accessibleName().isEmpty());

    EXPECT_EQ(HistoryPlayerBar::rateForeground(1.0f, false), Theme::txSecondary());
    EXPECT_EQ(HistoryPlayerBar::rateBackground(1.0f, false, true), QColor(Qt::transparent));
    player.rateButton().click();
    settle();
    EXPECT_EQ(audio.rateLabel(), "1.5×");
    EXPECT_EQ(HistoryPlayerBar::rateForeground(audio.rate().get(), false), Theme::accentHi());
    EXPECT_EQ(HistoryPlayerBar::rateBackground(audio.rate().get(), false, true), Theme::accentSoft());
}

}  // namespace
}  // namespace lumenvale
