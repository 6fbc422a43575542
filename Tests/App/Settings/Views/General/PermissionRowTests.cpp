/*
 * Checks how a permission row shows a state and leads to the system settings. Some tests build the
 * row with a fixed state and a callback. Others join it to a PermissionsManager: the button's
 * callback returns the result of openSettings, which decides whether the failure note shows, and
 * follow carries a changed state from the manager to the badge. The last test uses a PulseAudio
 * test server, so a real probe supplies the state.
 */
#include "App/Settings/Views/General/PermissionRow.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <sys/stat.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <thread>

#include "App/Audio/SystemAudioPermissionProber.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/General/PermissionStatusBadge.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Platform/System/PavucontrolSettingsOpener.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Status = PermissionStatus;

// The text the row shows for its state, from the badge or the plain label.
QString shownText(const PermissionRow& row) {
    // The row shows one of two widget types, so the type is found by a cast. An empty string means
    // neither matched, which fails the text comparisons in the tests.
    if (const auto* badge = dynamic_cast<const PermissionStatusBadge*>(row.badge())) return badge->title();
    if (const auto* label = dynamic_cast<const QLabel*>(row.badge())) return label->text();
    return {};
}

// A permissions manager over fakes that opens the settings through `opener`.
struct PermissionsOver {
    // The initialiser refers to members declared before permissions, so they are already built
    // when the manager receives them.
    explicit PermissionsOver(SystemSettingsOpener& opener)
        : permissions({defaults, main, speech, microphone, prober, opener}) {}

    // Declaration order matters: timers takes main, prober takes timers, and permissions takes
    // them all. Members are destroyed in reverse, so the manager goes first and main outlives what
    // uses it.
    ManualExecutor main;
    ThreadTimerService timers{main};
    SystemAudioPermissionProber prober{timers};
    InMemoryDefaultsStore defaults;
    FakeSpeechRecognitionAuthorization speech;
    FakeMicrophoneAuthorization microphone;
    PermissionsManager permissions;
};

class PermissionRowTests : public ::testing::Test {
protected:
    // The application object must exist before a test body creates its first widget.
    PermissionRowTests() { testing::qtTestApplication(); }
};

TEST_F(PermissionRowTests, EachStateHasItsLookAndOnlyAStateOffersTheSettingsButton) {
    struct Case {
        const char* name;
        // Empty means the row has no state to show, which differs from Status::unknown: the one
        // reads 未启用, the other 未确定.
        std::optional<Status> status;
        // Text to show in place of the default when there is no state. The denied case passes one
        // too and still expects 未授权, so a known state wins over it.
        std::optional<QString> custom;
        QString text;
        // Empty where the row uses a plain label instead of a badge with a symbol.
        std::optional<std::string> symbol;
        QColor color;
    };
    const std::vector<Case> cases = {
        {"granted", Status::granted, std::nullopt, "已授权", "checkmark.circle.fill", Theme::success()},
        {"denied", Status::denied, QStringLiteral("忽略"), "未授权", "xmark.circle.fill", Theme::danger()},
        {"unknown", Status::unknown, std::nullopt, "未确定", "questionmark.circle", Theme::txTertiary()},
        {"no state", std::nullopt, std::nullopt, "未启用", std::nullopt, Theme::txSecondary()},
        {"no state, own text", std::nullopt, QStringLiteral("需要重启"), "需要重启", std::nullopt, Theme::txSecondary()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        PermissionRow row(QStringLiteral("语音识别"), QStringLiteral("把声音转录成文字"), c.status, c.custom,
                          [&] { return ++opened > 0; });
        // The look is checked twice, here as the static function returns it and below as the built
        // row shows it, so a row that ignored badgeLook would fail.
        const auto look = PermissionRow::badgeLook(c.status, c.custom);
        EXPECT_EQ(QString::fromStdString(look.text), c.text);
        EXPECT_EQ(look.systemImage, c.symbol);
        EXPECT_EQ(look.color, c.color);
        EXPECT_EQ(shownText(row), c.text);
        EXPECT_EQ(dynamic_cast<PermissionStatusBadge*>(row.badge()) != nullptr, c.symbol.has_value());
        // An assertion that stops the test, because the block below uses the button whenever there
        // is a state.
        ASSERT_EQ(row.openSettingsButton() != nullptr, c.status.has_value());
        if (c.status) {
            // Two rows have this button: a screen reader hears whose settings it opens.
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(row.openSettingsButton());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("打开设置：语音识别"));
            row.openSettingsButton()->click();
            EXPECT_EQ(opened, 1);
        }
    }
}

TEST_F(PermissionRowTests, BadgeAndButtonSitRightAlignedInTheColumnAndALongBadgeKeepsItsWidth) {
    PermissionRow row(QStringLiteral("系统音频录制"), QStringLiteral("只访问系统声音，不录制屏幕内容"), Status::unknown,
                      std::nullopt, [] { return true; });
    row.resize(560, row.sizeHint().height());
    row.show();
    QApplication::processEvents();
    const QWidget* slot = row.row()->slot();
    EXPECT_EQ(slot->width(), 186);
    // Both frames are mapped into the slot, so they can be compared whatever widgets lie between.
    const QRect button(row.openSettingsButton()->mapTo(slot, QPoint()), row.openSettingsButton()->size());
    const QRect badge(row.badge()->mapTo(slot, QPoint()), row.badge()->size());
    // The slot is 186 px wide, so the button's last pixel is 185. A button of the minimum 96 px
    // starts at 90, and with the 10 px gap the badge ends at 79.
    EXPECT_EQ(button.right(), slot->width() - 1);
    EXPECT_EQ(button.height(), 28);
    EXPECT_GE(button.width(), 96);
    EXPECT_EQ(button.left() - badge.right() - 1, 10);
    EXPECT_EQ(badge.height(), 24);

    PermissionStatusBadge longBadge(QStringLiteral("已授权，但系统设置里的开关需要重新打开"), "checkmark.circle.fill",
                                    Theme::success());
    // Equal minimum and maximum widths keep a layout from squeezing or stretching the badge,
    // however long its text is.
    EXPECT_EQ(longBadge.minimumWidth(), longBadge.sizeHint().width());
    EXPECT_EQ(longBadge.maximumWidth(), longBadge.sizeHint().width());
    EXPECT_EQ(longBadge.toolTip(), longBadge.title());
}

// With the real opener: no volume control in PATH says so under the button, in red; once one is there a press starts
// it at the page of the row and the line goes.
TEST_F(PermissionRowTests, SettingsThatCannotStartAreSaidSoBesideTheButton) {
    TemporaryFolder bin;
    // PATH holds just the empty temporary folder, so a pavucontrol installed on the machine cannot
    // be found and the first press has to fail.
    ScopedEnvironment path{"PATH", bin.path().c_str()};
    PavucontrolSettingsOpener opener;
    PermissionsOver rig(opener);
    PermissionsManager& permissions = rig.permissions;
    PermissionRow row(QStringLiteral("语音识别"), QStringLiteral("把声音转录成文字"), Status::denied, std::nullopt,
                      [&] { return permissions.openSettings(PermissionsManager::Kind::speechRecognition); });
    // Fills the row with the window colour, so the grabbed image and the screenshots have a
    // defined background.
    row.setAutoFillBackground(true);
    QPalette palette = row.palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    row.setPalette(palette);
    row.resize(560, row.sizeHint().height());
    row.show();
    QApplication::processEvents();
    EXPECT_FALSE(row.failureNote()->isVisible());
    const int heightBefore = row.height();

    row.openSettingsButton()->click();
    // No layout holds the row, so the test itself gives it the height that its size hint asks for
    // now that the note shows.
    row.resize(560, row.sizeHint().height());
    QApplication::processEvents();
    QLabel* note = row.failureNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("无法启动声音设置（pavucontrol）"));
    // In the button's column, under it, inside the row.
    const QWidget* slot = row.row()->slot();
    const QRect button(row.openSettingsButton()->mapTo(&row, QPoint()), row.openSettingsButton()->size());
    const QRect shown(note->mapTo(&row, QPoint()), note->size());
    // The note and the button are both mapped to the row here, since the note has to be placed
    // against the row's bounds as well as the slot's.
    EXPECT_GE(shown.top(), button.bottom());
    EXPECT_GE(shown.left(), slot->mapTo(&row, QPoint()).x());
    EXPECT_LE(shown.right(), button.right());
    EXPECT_TRUE(row.rect().contains(shown));
    EXPECT_GT(row.height(), heightBefore);
    // Drawn in the danger red.
    const QImage image = row.grab(shown).toImage().convertToFormat(QImage::Format_ARGB32);
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red must be strong and lead green and blue by more than 60. A pixel of (200, 60, 60)
            // counts, while white or grey never does because its channels are equal.
            if (c.red() > 150 && c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++red;
        }
    }
    // Text covers few pixels and its edges blend into the background, so a small number of clearly
    // red ones is enough.
    EXPECT_GT(red, 20);
    EXPECT_TRUE(testing::saveScreenshots(row, "permission-row-settings-not-started"));

    const auto script = bin.path() / "pavucontrol";
    const auto arguments = bin.path() / "arguments";
    TemporaryFolder::writeAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments.string() + ".tmp' && /bin/mv '" +
                                          arguments.string() + ".tmp' '" + arguments.string() + "'\n");
    // Without the execute permission the script could not be started as a program.
    chmod(script.c_str(), 0755);
    row.openSettingsButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(note->isVisible());
    // The script runs in its own process, so its output has to be waited for, unlike the note,
    // which is gone right after the press.
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::filesystem::exists(arguments); }));
    // The whole output is compared, so a second argument would fail the test as well as a wrong
    // page.
    EXPECT_EQ(TemporaryFolder::readAll(arguments), "--tab=4\n");
}

// A silent output proves the permission as well as sound does: any bytes from its monitor count. The null sink
// renders on a timer that a new listener does not restart, so an idle one can keep a first listener waiting up to
// two seconds; a desktop's sink runs on its device's clock. Another listener keeps the null sink running the same
// way, as a desktop's would.
TEST_F(PermissionRowTests, AProbeOfASilentOutputTurnsTheSystemAudioRowToGranted) {
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    auto listener = PulseAudioCaptureBackend::factory()();
    // Atomic because the capture callback may set it from another thread while this one polls it.
    std::atomic<bool> heard = false;
    ASSERT_EQ(listener->connect(), 0);
    ASSERT_EQ(listener->createStream("listener", {48000, 1}, 0), 0);
    ASSERT_EQ(listener->connectStream(pulse.monitorName(), [&](AudioPCMBuffer&&) { heard = true; }), 0);
    ASSERT_EQ(listener->startStream(), 0);
    // Five seconds leaves room above the two that an idle null sink may take, and still ends the
    // wait if no audio arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(heard);

    FakeSystemSettingsOpener opener;
    PermissionsOver rig(opener);
    PermissionsManager& permissions = rig.permissions;
    ManualExecutor& main = rig.main;

    PermissionRow row(QStringLiteral("系统音频录制"), QStringLiteral("只访问系统声音，不录制屏幕内容"), std::nullopt,
                      std::nullopt, [&] { return permissions.openSettings(PermissionsManager::Kind::screenCapture); });
    // Takes over the manager's current state at once: the row was built without a state, yet shows
    // 未确定 before the executor has run anything.
    row.follow(permissions.systemAudio, main);
    EXPECT_EQ(shownText(row), QStringLiteral("未确定"));

    testing::runToEnd(main, spawn(main, permissions.deepProbeSystemAudio(1.5)));
    // Runs the refresh that the probe's result may have queued, so the badge is up to date when it
    // is read.
    main.runUntilIdle();
    EXPECT_EQ(permissions.systemAudio.get(), Status::granted);
    EXPECT_EQ(shownText(row), QStringLiteral("已授权"));
    // The row was built without a state and so without this button; following a state has given it
    // one.
    row.openSettingsButton()->click();
    EXPECT_EQ(opener.opened.size(), 1u);

    // Undoes the set-up in reverse order. The callback refers to the local flag, so the stream is
    // stopped before the flag goes out of scope.
    listener->stopStream();
    listener->disconnectStream();
    listener->releaseStream();
    listener->disconnect();
}

}  // namespace
}  // namespace lumenvale
