/*
 * Drives a ShortcutsPane with Qt mouse, key and accessibility actions and checks what it stores,
 * shows and lets through. Clicking a row starts recording, which puts a key-down monitor on the
 * event hook. The hook filters the whole application's events, so it sees a press sent to the
 * separate widget elsewhere before that widget does, and the pane can store the key in the
 * settings and swallow it. Follow-up work waits on a manual executor, so click and press end with
 * settle; a test that changes settings or the pane directly has to call settle itself before it
 * reads the result.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/Input/QtShortcutKeyEvent.hpp"
#include "App/Input/ShortcutMatcher.hpp"
#include "App/Input/XkbKeyboardLayout.hpp"
#include "App/Settings/Views/Shortcuts/KeyCapView.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutRow.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Keeps the key presses that get through to it.
class KeyTarget final : public QWidget {
public:
    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }
    // In order of arrival with repeats kept, so a test can compare the whole list: two presses of
    // Q that get through leave two entries.
    std::vector<int> keys;
    bool received(int key) const { return std::ranges::find(keys, key) != keys.end(); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        event->accept();
    }
};

// Holds one pane at a time over settings loaded for the test. The hook is installed for the
// fixture's whole life, so that key events pass through it whether or not a pane exists.
class ShortcutsPaneTests : public AppSettingsFixture {
protected:
    ShortcutsPaneTests() {
        qApp->installEventFilter(&hook);
        elsewhere.resize(100, 100);
        elsewhere.show();
    }
    ~ShortcutsPaneTests() override {
        // The pane goes while the hook is still alive and installed, because its destruction takes
        // a pending key-down monitor off that hook. Resetting an already empty pointer, as after
        // the destruction test, does nothing.
        pane.reset();
        qApp->removeEventFilter(&hook);
    }

    ShortcutsPane& show(SeededDefaults seeded = {}) {
        // Loading comes first: the pane is built over *settings. A further call replaces the pane,
        // so rows taken from the earlier one must be looked up again.
        load(std::move(seeded));
        pane = std::make_unique<ShortcutsPane>(
            ShortcutsPane::Environment{*settings, hook, executor, XkbKeyboardLayout::fromNames("us")});
        pane->resize(640, 760);
        pane->show();
        settle();
        return *pane;
    }

    // The queued refreshes after the settings changed.
    void settle() {
        // The executor runs before Qt's events, so that repaints and layout requests caused by a
        // refresh are handled in the same call.
        executor.runUntilIdle();
        QApplication::processEvents();
    }

    ShortcutRow& row(const std::string& rowId) {
        for (ShortcutRow* candidate : pane->rows()) {
            if (candidate->rowId() == rowId) return *candidate;
        }
        // Throwing ends the test with the wrong id in the message, where a null result would crash
        // at the first use.
        throw std::logic_error("no row " + rowId);
    }

    void click(ShortcutRow& target) {
        QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(30, target.height() / 2));
        settle();
    }

    // A key press as the window system sends it, to a widget that is not the pane (the subtitle window).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // With modifiers given, QTest also sends presses of the modifier keys themselves before
        // the key. Ctrl+Alt+Q therefore reaches the hook as more than one key press.
        QTest::keyClick(&elsewhere, key, modifiers);
        settle();
    }

    static std::vector<std::string> capTexts(const ShortcutRow& target) {
        std::vector<std::string> texts;
        for (const KeyCapView* cap : target.modifierCaps()) texts.push_back(cap->text().toStdString());
        // A row without modifiers has no plus label, so its list is the key alone: {"␣"} for the
        // fixed row, against {"Alt", "Ctrl", "+", "Q"} for a row with two modifiers.
        if (target.plus() != nullptr) texts.push_back(target.plus()->text().toStdString());
        texts.push_back(target.keyCap()->text().toStdString());
        return texts;
    }

    // Must stay the first member. Members are built in the order of declaration, and elsewhere is
    // a widget, which needs the application to exist.
    QApplication& application = testing::qtTestApplication();
    LumenvaleEventHook hook;
    ManualExecutor executor;
    KeyTarget elsewhere;
    std::unique_ptr<ShortcutsPane> pane;
};

// What is held during the press has no effect on what is stored. With nothing, Shift, or Ctrl and
// Shift held, Q gives key code 12 and the row keeps its own modifiers, 0x180000, drawn as Alt and
// Ctrl.
TEST_F(ShortcutsPaneTests, RecordingStoresTheKeyWithTheRowsFixedModifiers) {
    struct Case {
        Qt::KeyboardModifiers held;
    } cases[] = {{{}}, {Qt::ShiftModifier}, {Qt::ControlModifier | Qt::ShiftModifier}};
    for (const Case& c : cases) {
        // The previous pass stored Q, so each pass loads the settings and builds the pane again.
        show();
        ShortcutRow& copyOriginal = row("copyOriginal");
        EXPECT_EQ(copyOriginal.label()->text(), QStringLiteral("复制原文"));
        click(copyOriginal);
        ASSERT_TRUE(copyOriginal.isRecording());
        EXPECT_EQ(copyOriginal.keyCap()->text(), QStringLiteral("..."));
        EXPECT_TRUE(copyOriginal.keyCap()->isHighlighted());

        press(Qt::Key_Q, c.held);
        EXPECT_EQ(settings->shortcutCopyOriginalKeyCode.get(), 12);
        EXPECT_EQ(settings->shortcutCopyOriginalModifiers.get(), 0x180000u);
        EXPECT_FALSE(copyOriginal.isRecording());
        EXPECT_FALSE(hook.hasKeyDownMonitor());
        EXPECT_EQ(capTexts(copyOriginal), (std::vector<std::string>{"Alt", "Ctrl", "+", "Q"}));
        // The recorded press reached no window.
        EXPECT_FALSE(elsewhere.received(Qt::Key_Q));
    }
}

// Every row is a Tab stop that a screen reader reads as a button named by its label and keys; its press records as
// a click does, and the name says that the row waits for a key. The fixed row says that it cannot change.
TEST_F(ShortcutsPaneTests, EachRowIsANamedButtonTheKeyboardReachesAndPresses) {
    show();
    for (ShortcutRow* each : pane->rows()) EXPECT_NE(each->focusPolicy() & Qt::TabFocus, 0) << each->rowId();
    ShortcutRow& copyOriginal = row("copyOriginal");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&copyOriginal);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    QStringList keys;
    for (const KeyCapView* cap : copyOriginal.modifierCaps()) keys << cap->text();
    keys << copyOriginal.keyCap()->text();
    // The spoken name has the same parts as the caps, joined by plus signs, for example Alt+Ctrl+Q
    // after the label. It is built from the caps here, so the check does not depend on which key
    // the row starts with.
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("复制原文：") + keys.join(QLatin1Char('+')));

    // Goes through the accessibility interface without a mouse event, as a screen reader would,
    // and has to end in the same recording state as a click.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(copyOriginal.isRecording());
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("复制原文：按下新的按键"));
    press(Qt::Key_Q);
    EXPECT_TRUE(face->text(QAccessible::Name).endsWith(QStringLiteral("+Q"))) << face->text(QAccessible::Name).toStdString();

    const QString fixed = QAccessible::queryAccessibleInterface(&row("toggleRecord"))->text(QAccessible::Name);
    EXPECT_TRUE(fixed.endsWith(QStringLiteral("：空格，不可更改"))) << fixed.toStdString();
}

TEST_F(ShortcutsPaneTests, EscapeASecondTapAndAModifierAloneStoreNothing) {
    show();
    ShortcutRow& copy = row("copyBilingual");
    defaults->clearWrites();

    click(copy);
    // Escape cancels instead of being recorded, so the code stays 8. It is also swallowed: the
    // list of keys that elsewhere received, compared further down, has no Escape in it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(copy.isRecording());
    EXPECT_EQ(settings->shortcutCopyKeyCode.get(), 8);

    click(copy);
    // The second click on a recording row cancels it and takes the monitor off the hook, so later
    // keys flow normally again.
    click(copy);
    EXPECT_FALSE(copy.isRecording());
    EXPECT_FALSE(hook.hasKeyDownMonitor());

    // A modifier alone, or a key the stored codes cannot name, leaves the row waiting for a key.
    click(copy);
    press(Qt::Key_Shift);
    press(Qt::Key_Control);
    press(Qt::Key_LaunchMail);
    EXPECT_TRUE(copy.isRecording());
    EXPECT_TRUE(hook.hasKeyDownMonitor());
    // The modifiers pass through, the unnamed key is swallowed.
    EXPECT_EQ(elsewhere.keys, (std::vector<int>{Qt::Key_Shift, Qt::Key_Control}));
    // The ignored keys did not use up the recording: the next key that has a code, K, is stored as
    // 40 and ends it.
    press(Qt::Key_K);
    EXPECT_EQ(settings->shortcutCopyKeyCode.get(), 40);
    EXPECT_EQ(capTexts(copy).back(), "K");
}

TEST_F(ShortcutsPaneTests, WhileRecordingNoShortcutFiresAndAfterwardsTheRecordedOneDoes) {
    show();
    int inAppShortcutKeys = 0;
    // Counts the presses that the hook offers to the in-app shortcuts. Returning false leaves a
    // press unhandled, so it can go on to the window's own shortcut.
    hook.setKeyHandler([&](const QKeyEvent&, bool) {
        ++inAppShortcutKeys;
        return false;
    });
    int windowShortcuts = 0;
    QShortcut windowShortcut(QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Q), &elsewhere);
    QObject::connect(&windowShortcut, &QShortcut::activated, [&] { ++windowShortcuts; });
    // A QShortcut fires only while its window is active. Without this, the zero count during
    // recording would prove nothing and the later count of one could not be reached.
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();

    click(row("copyOriginal"));
    press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(settings->shortcutCopyOriginalKeyCode.get(), 12);
    EXPECT_EQ(windowShortcuts, 0);
    EXPECT_FALSE(elsewhere.received(Qt::Key_Q));

    // The same keys, no longer recorded, reach the in-app shortcuts, which now run "copy original".
    const int before = inAppShortcutKeys;
    ShortcutKeyEvent pressed;
    hook.setKeyHandler([&](const QKeyEvent& event, bool) {
        ++inAppShortcutKeys;
        // The handler also sees the presses of Ctrl and Alt that QTest sends, so only Q is kept
        // for the matcher. For the same reason the counter is checked to have grown, not to have
        // grown by one.
        if (event.key() == Qt::Key_Q) pressed = QtShortcutKeyEvent::fromQt(event);
        return false;
    });
    press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_GT(inAppShortcutKeys, before);
    EXPECT_EQ(windowShortcuts, 1);
    // Closes the circle from recording to use: the bindings are read back from the settings, and
    // the press that was recorded must now resolve to copyOriginal.
    EXPECT_EQ(ShortcutMatcher::decide(ShortcutMatcher::bindings(*settings), pressed, {.subtitleWindowIsKey = true}),
              (ShortcutDecision{InAppShortcut::copyOriginal, true}));
}

TEST_F(ShortcutsPaneTests, OnlyOneRowRecordsAndTheFixedRowNever) {
    show();
    ShortcutRow& first = row("lyricsLayout");
    ShortcutRow& third = row("copyBilingual");
    click(first);
    // Starting a second row moves the recording: the first row gives up its monitor and shows L
    // again instead of the dots. J then goes to the third row alone as 38, while the first keeps
    // 37.
    click(third);
    EXPECT_EQ(pane->recordingRowId(), "copyBilingual");
    EXPECT_FALSE(first.hasMonitor());
    EXPECT_TRUE(third.hasMonitor());
    EXPECT_EQ(first.keyCap()->text(), QStringLiteral("L"));
    press(Qt::Key_J);
    EXPECT_EQ(settings->shortcutCopyKeyCode.get(), 38);
    EXPECT_EQ(settings->shortcutLyricsLayoutKeyCode.get(), 37);

    ShortcutRow& record = row("toggleRecord");
    // The click on the fixed row starts nothing, so there is no recording id and no monitor
    // afterwards.
    click(record);
    EXPECT_EQ(pane->recordingRowId(), std::nullopt);
    EXPECT_FALSE(hook.hasKeyDownMonitor());
    EXPECT_EQ(capTexts(record), (std::vector<std::string>{"␣"}));
    EXPECT_TRUE(record.keyCap()->isLocked());
    EXPECT_TRUE(record.keyCap()->isCompact());
    // Even when asked directly, the fixed row refuses.
    pane->setRecordingRowId("toggleRecord");
    EXPECT_EQ(pane->recordingRowId(), std::nullopt);
}

TEST_F(ShortcutsPaneTests, DeviatingFixedPartsAreRewrittenOnShowAndOnChange) {
    show({{"shortcutHistoryKeyCode", 65535}});
    // The load already normalises; an older value that slips in later is caught when the pane refreshes.
    settings->shortcutSwapLayoutModifiers = 0x20000;
    settings->shortcutToggleRecordKeyCode = 3;
    // The refresh queued by the two assignments runs here and puts the fixed parts back.
    settle();
    // Only parts the user cannot choose are corrected. The swap row's modifiers go from 0x20000
    // back to 0x100000, and the record row, fixed as a whole, gets key 3 replaced by 49. The
    // history key is the user's choice, so its odd value stays.
    EXPECT_EQ(settings->shortcutSwapLayoutModifiers.get(), 0x100000u);
    EXPECT_EQ(settings->shortcutToggleRecordKeyCode.get(), 49);
    EXPECT_EQ(settings->shortcutToggleRecordModifiers.get(), 0u);
    // 65535 names no key: "?", and the pane never writes it back.
    EXPECT_EQ(settings->shortcutHistoryKeyCode.get(), 65535);
    EXPECT_EQ(row("showHistory").keyCap()->text(), QStringLiteral("?"));
}

TEST_F(ShortcutsPaneTests, ResetWhileRecordingKeepsTheRowRecording) {
    show();
    // Moves the key away from its default so that the reset has something to undo. The code goes
    // from 2 to 35 by the reset and back to 2 by D; the check of 35 in between shows that the last
    // 2 comes from the press.
    settings->shortcutPinKeyCode = 2;
    ShortcutRow& pin = row("pinWindow");
    click(pin);
    pane->resetButton()->click();
    settle();
    EXPECT_EQ(settings->shortcutPinKeyCode.get(), 35);
    EXPECT_TRUE(pin.isRecording());
    press(Qt::Key_D);
    EXPECT_EQ(settings->shortcutPinKeyCode.get(), 2);
}

TEST_F(ShortcutsPaneTests, HidingOrDestroyingThePaneRemovesTheMonitor) {
    show();
    click(row("clearSubtitles"));
    pane->hide();
    EXPECT_FALSE(hook.hasKeyDownMonitor());
    // A monitor left behind by the hidden pane would swallow this Q. It arrives at elsewhere
    // instead, and showing the pane again does not resume the recording.
    press(Qt::Key_Q);
    EXPECT_EQ(elsewhere.keys, std::vector<int>{Qt::Key_Q});
    pane->show();
    settle();
    EXPECT_EQ(pane->recordingRowId(), std::nullopt);

    // Recording is started again so that the pane is destroyed with a monitor in place. The second
    // Q then gets through as well, and the clear key is still 14 because neither press was
    // recorded.
    click(row("clearSubtitles"));
    pane.reset();
    EXPECT_FALSE(hook.hasKeyDownMonitor());
    press(Qt::Key_Q);
    EXPECT_EQ(elsewhere.keys, (std::vector<int>{Qt::Key_Q, Qt::Key_Q}));
    EXPECT_EQ(settings->shortcutClearKeyCode.get(), 14);
}

// Length alone does not decide: "..." and "F12" both have three characters, but the dots keep the
// 32 by 32 square, so a cap does not change size for them when recording starts. An empty text is
// square too.
TEST_F(ShortcutsPaneTests, CapsAreSquareForOneCharacterAndWiderForNames) {
    const struct {
        const char* text;
        bool compact;
    } cases[] = {{"C", true}, {"␣", true}, {"...", true}, {"", true}, {"F12", false}, {"Ctrl", false}};
    for (const auto& c : cases) {
        // The texts are UTF-8, where ␣ takes several bytes; decoding makes it one character, which
        // is what the square shape goes by.
        KeyCapView cap(QString::fromUtf8(c.text), false, false);
        EXPECT_EQ(cap.isCompact(), c.compact) << c.text;
        if (c.compact) {
            EXPECT_EQ(cap.sizeHint(), QSize(32, 32)) << c.text;
        } else {
            EXPECT_GT(cap.sizeHint().width(), 32) << c.text;
            EXPECT_EQ(cap.sizeHint().height(), 32) << c.text;
        }
    }
}

TEST_F(ShortcutsPaneTests, Screenshots) {
    show();
    // Fills the background with a dark colour set here, so that the pictures do not take it from
    // the desktop's palette.
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    pane->setPalette(palette);
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(*pane, "shortcuts-pane-idle"));
    // An extra copy in /tmp; the test's outcome rests on saveScreenshots.
    pane->grab().save("/tmp/shortcuts-pane-idle.png");
    click(row("copyOriginal"));
    EXPECT_TRUE(testing::saveScreenshots(*pane, "shortcuts-pane-recording"));
    pane->grab().save("/tmp/shortcuts-pane-recording.png");

    QWidget caps;
    caps.setPalette(palette);
    caps.setAutoFillBackground(true);
    // The layout makes the caps children of the local widget, which deletes them when the test
    // ends.
    auto* capRow = new QHBoxLayout(&caps);
    capRow->addWidget(new KeyCapView(QStringLiteral("..."), true, false));
    capRow->addWidget(new KeyCapView(QStringLiteral("Ctrl"), false, true));
    capRow->addWidget(new KeyCapView(QStringLiteral("F12"), false, false));
    caps.show();
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(caps, "shortcuts-key-caps"));
    caps.grab().save("/tmp/shortcuts-key-caps.png");
}

}  // namespace
}  // namespace lumenvale
