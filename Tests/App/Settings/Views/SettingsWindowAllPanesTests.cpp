#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <limits>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <typeinfo>
#include <memory>
#include <utility>
#include <vector>

#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Session/AppNotificationNames.hpp"
#include "App/Settings/SettingsSection.hpp"
#include "App/Settings/Views/About/AboutPane.hpp"
#include "App/Settings/Views/Recording/RecordingPane.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutRow.hpp"
#include "App/Settings/Views/Sidebar/SettingsSidebar.hpp"
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"
#include "App/Settings/Views/Sidebar/SidebarRow.hpp"
#include "App/Settings/Views/Subtitle/SubtitlePane.hpp"
#include "App/Settings/Views/Translate/TranslatePane.hpp"
#include "App/Settings/Views/Usage/UsageHero.hpp"
#include "App/Settings/Views/Usage/UsageLoadingOverlay.hpp"
#include "App/Settings/Views/Usage/UsagePaneView.hpp"
#include "App/Settings/Views/Usage/UsageRangeControl.hpp"
#include "App/Settings/Views/Usage/UsageStepperButton.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyHeroPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPreferencesPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyTabStrip.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Tests/App/Settings/Views/SettingsWindowTestRig.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtApplicationLook.hpp"
#include "Tests/App/Support/QtCutWidgets.hpp"
#include "Tests/App/Support/QtDescendants.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Three recordings of this morning (5, 3 and 2 minutes) in the shared catalog's index, with their audio files.
void seedRecordingsOfToday() {
    static const bool seeded = [] {
        RecordingCatalog& catalog = RecordingCatalog::shared();
        fs::create_directories(catalog.paths().recordingsDirectory());
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::vector<RecordingMetadata> entries;
        for (const double minutes : {5.0, 3.0, 2.0}) {
            RecordingMetadata entry;
            entry.id = Uuid::random();
            entry.startedAt = now - 60 * (static_cast<double>(entries.size()) + 1) * 10;
            entry.duration = minutes * 60;
            entry.endedAt = entry.startedAt + entry.duration;
            entry.filePath = (catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
            std::ofstream(entry.filePath, std::ios::binary) << std::string(64, '\0');
            entry.byteCount = 64;
            entries.push_back(std::move(entry));
        }
        std::ofstream(catalog.paths().indexURL()) << *RecordingIndexFile::encode(entries);
        return true;
    }();
    (void)seeded;
}

// Where every widget shown inside `root` stands.
std::vector<std::pair<const QWidget*, QRect>> settingsWindowGeometries(const QWidget& root) {
    std::vector<std::pair<const QWidget*, QRect>> frames;
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&root)) frames.emplace_back(child, child->geometry());
    }
    return frames;
}

// The settings window as the application builds it, on the production executors and notification centre, in the
// application's look.
class SettingsWindowAllPanesTests : public ::testing::Test {
protected:
    SettingsWindowAllPanesTests() {
        seedRecordingsOfToday();
        view = std::make_unique<SettingsView>(SettingsView::Environment{
            QtMainExecutor::shared(), NotificationCenter::shared(), presenter, rig.panes()});
        view->resize(SettingsView::fullWidth, 760);
        view->show();
        QApplication::processEvents();
    }
    ~SettingsWindowAllPanesTests() override {
        view.reset();
        QApplication::processEvents();
    }

    SidebarRow* row(const std::string& id) const {
        for (SidebarRow* candidate : view->sidebar()->rows()) {
            if (candidate->section().id == id) return candidate;
        }
        return nullptr;
    }

    void click(const std::string& id) const {
        QWidget* label = row(id)->label();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() / 2, label->height() / 2));
    }

    void request(const std::string& id) const {
        NotificationCenter::shared().post(std::string(settingsSectionRequested), id);
        ASSERT_TRUE(testing::processEventsUntil([&] { return view->content()->sectionID() == id; }));
    }

    // Presses Tab from the focused control until the focus comes back to the first control it reached, at most 80
    // times; `each` checks every control reached. Answers them in the order reached.
    std::vector<QWidget*> tabRound(const std::function<void(QWidget*, int)>& each) const {
        std::vector<QWidget*> reached;
        for (int step = 0; step < 80; ++step) {
            QWidget* from = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : view.get();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_NE(focused, nullptr);
            if (focused == nullptr || (!reached.empty() && focused == reached.front())) break;
            reached.push_back(focused);
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focused);
            EXPECT_NE(control, nullptr);
            if (control != nullptr) {
                EXPECT_FALSE(control->text(QAccessible::Name).isEmpty()) << typeid(*focused).name() << " at step " << step;
            }
            each(focused, step);
        }
        return reached;
    }

    // Lets the shown pane finish what showing it started (the usage pane's load and first period).
    void settle() const {
        QApplication::processEvents();
        if (auto* usage = dynamic_cast<UsagePaneView*>(view->content()->pane())) {
            ASSERT_TRUE(testing::processEventsUntil([&] { return !usage->pane().isBusy(); }, 20000));
            ASSERT_TRUE(testing::processEventsUntil([&] { return usage->overlay()->isHidden(); }));
        }
        // Some panes' layouts settle over several turns of the event loop: wait until ten turns in a row move nothing.
        auto last = settingsWindowGeometries(*view->content());
        int still = 0;
        testing::processEventsUntil([&] {
            auto now = settingsWindowGeometries(*view->content());
            still = std::exchange(last, std::move(now)) == last ? still + 1 : 0;
            return still >= 10;
        });
    }

    QApplication& application = testing::qtTestApplication();
    testing::ApplicationLook look;
    testing::SettingsWindowRig rig;
    LumenvaleWindowPresenter presenter{{rig.windows, [] { return false; }, {}}};
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsWindowAllPanesTests, EverySectionShowsItsPaneUnderItsHeader) {
    const std::map<std::string, std::function<bool(QWidget*)>, std::less<>> kinds = {
        {"general", [](QWidget* pane) { return dynamic_cast<GeneralPane*>(pane) != nullptr; }},
        {"subtitle", [](QWidget* pane) { return dynamic_cast<SubtitlePane*>(pane) != nullptr; }},
        {"translate", [](QWidget* pane) { return dynamic_cast<TranslatePane*>(pane) != nullptr; }},
        {"vocabulary", [](QWidget* pane) { return dynamic_cast<VocabularyPaneView*>(pane) != nullptr; }},
        {"recording", [](QWidget* pane) { return dynamic_cast<RecordingPane*>(pane) != nullptr; }},
        {"shortcuts", [](QWidget* pane) { return dynamic_cast<ShortcutsPane*>(pane) != nullptr; }},
        {"usage", [](QWidget* pane) { return dynamic_cast<UsagePaneView*>(pane) != nullptr; }},
        {"advanced", [](QWidget* pane) { return dynamic_cast<AdvancedPane*>(pane) != nullptr; }},
        {"about", [](QWidget* pane) { return dynamic_cast<AboutPane*>(pane) != nullptr; }},
    };
    const SettingsPaneTable production = standardSettingsPanes(rig.services());
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("通用"));
    EXPECT_NE(dynamic_cast<GeneralPane*>(view->content()->pane()), nullptr);

    QPointer<QWidget> previous = view->content()->pane();
    for (const SettingsSection& section : kSections()) {
        SCOPED_TRACE(section.id);
        if (section.id != "general") click(section.id);
        EXPECT_EQ(view->headerTitle()->text(), QString::fromStdString(section.label));
        EXPECT_TRUE(row(section.id)->isActive());
        ASSERT_TRUE(production.contains(section.id)) << "a section the application shows without a pane";
        QWidget* pane = view->content()->pane();
        ASSERT_NE(pane, nullptr);
        // Laid out before its first paint: nothing moves afterwards (the usage pane's figures arrive later).
        const auto atSwitch = settingsWindowGeometries(*pane);
        ASSERT_TRUE(kinds.contains(section.id));
        EXPECT_TRUE(kinds.find(section.id)->second(pane));
        if (section.id != "general") {
            EXPECT_FALSE(previous) << "the pane of the section left is gone";
        }
        previous = pane;
        settle();
        EXPECT_TRUE(pane->isVisible());
        // Panes that scroll do so under the thin overlay bar alone: no classic bar anywhere in the window.
        for (const QScrollBar* classic : view->findChildren<QScrollBar*>()) EXPECT_FALSE(classic->isVisible());
        if (section.id != "recording" && section.id != "about") {
            EXPECT_NE(pane->findChild<OverlayScrollBar*>(), nullptr);
        }
        if (section.id != "usage") {
            EXPECT_EQ(settingsWindowGeometries(*pane), atSwitch);
        }
        if (section.id == "about") {
            // The program's icon at 88 × 88 above the name, in full colour.
            auto* about = dynamic_cast<AboutPane*>(pane);
            ASSERT_NE(about->iconView(), nullptr);
            EXPECT_EQ(about->iconView()->size(), QSize(88, 88));
            EXPECT_TRUE(about->iconView()->isVisible());
            const QImage icon = about->iconView()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int accent = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QColor c = icon.pixelColor(x, y);
                    if (c.green() > 140 && c.red() < 90 && c.blue() < 130) ++accent;
                }
            }
            EXPECT_GT(accent, 88 * 88 / 3);
        }
        EXPECT_TRUE(testing::saveScreenshots(*view, "settings-window-" + section.id));
    }
}

// Watches the usage pane from the moment it is shown: whether it was seen loading under its overlay.
class SettingsWindowUsageLoadWatch final : public QObject {
public:
    SettingsWindowUsageLoadWatch() { qApp->installEventFilter(this); }
    ~SettingsWindowUsageLoadWatch() override { qApp->removeEventFilter(this); }
    bool sawLoadingUnderOverlay = false;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        auto* usage = event->type() == QEvent::Show ? dynamic_cast<UsagePaneView*>(receiver) : nullptr;
        if (usage != nullptr && !watching_) {
            watching_ = true;
            // Connected after the view's own observer: the view has drawn the change when this runs.
            changed_ = usage->pane().changed.connect([this, usage] {
                if (usage->pane().isBusy() && usage->overlay()->isPresented()) sawLoadingUnderOverlay = true;
            });
        }
        return false;
    }

private:
    Subscription changed_;
    bool watching_ = false;
};

TEST_F(SettingsWindowAllPanesTests, ARequestForUsageShowsTheUsagePaneWhichLoadsTheRecordings) {
    SettingsWindowUsageLoadWatch watch;
    request("usage");
    EXPECT_EQ(view->headerTitle()->text(), QStringLiteral("使用统计"));
    auto* usage = dynamic_cast<UsagePaneView*>(view->content()->pane());
    ASSERT_NE(usage, nullptr);
    settle();
    EXPECT_TRUE(watch.sawLoadingUnderOverlay);
    EXPECT_TRUE(usage->pane().didSetInitialAnchor());
    EXPECT_EQ(usage->pane().catalogItems().size(), 3u);
    EXPECT_EQ(usage->hero()->totalText(), QStringLiteral("10分"));
}

TEST_F(SettingsWindowAllPanesTests, LeavingShortcutsWhileARowRecordsRemovesItsKeyMonitor) {
    click("shortcuts");
    auto* shortcuts = dynamic_cast<ShortcutsPane*>(view->content()->pane());
    ASSERT_NE(shortcuts, nullptr);
    settle();
    ShortcutRow* clear = nullptr;
    for (ShortcutRow* candidate : shortcuts->rows()) {
        if (candidate->rowId() == "clearSubtitles") clear = candidate;
    }
    ASSERT_NE(clear, nullptr);
    const auto keyCode = AppSettings::shared().shortcutClearKeyCode.get();
    QTest::mouseClick(clear, Qt::LeftButton, {}, QPoint(30, clear->height() / 2));
    ASSERT_TRUE(clear->isRecording());
    ASSERT_TRUE(rig.hook.hasKeyDownMonitor());

    request("recording");
    EXPECT_FALSE(rig.hook.hasKeyDownMonitor());
    QTest::keyClick(view.get(), Qt::Key_Q);
    EXPECT_EQ(AppSettings::shared().shortcutClearKeyCode.get(), keyCode) << "the key went to no recording row";

    click("shortcuts");
    shortcuts = dynamic_cast<ShortcutsPane*>(view->content()->pane());
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(shortcuts->recordingRowId(), std::nullopt);
    EXPECT_FALSE(rig.hook.hasKeyDownMonitor());
}

TEST_F(SettingsWindowAllPanesTests, ASettingChangedInAPaneStaysChangedWhenItsSectionComesBack) {
    click("recording");
    auto* recording = dynamic_cast<RecordingPane*>(view->content()->pane());
    ASSERT_NE(recording, nullptr);
    const bool lossless = AppSettings::shared().recordLosslessAudio.get();
    recording->losslessToggle()->click();
    click("about");
    click("recording");
    recording = dynamic_cast<RecordingPane*>(view->content()->pane());
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->losslessToggle()->isChecked(), !lossless);
    EXPECT_EQ(AppSettings::shared().recordLosslessAudio.get(), !lossless);
    recording->losslessToggle()->click();
}

}  // namespace
}  // namespace lumenvale

namespace lumenvale {
namespace {

// A screen reader finds every control of every pane with a name, and the sidebar's sections as tabs, the shown one
// selected.
TEST_F(SettingsWindowAllPanesTests, EveryControlOfEveryPaneHasANameAScreenReaderReads) {
    for (const SettingsSection& section : kSections()) {
        SCOPED_TRACE(section.id);
        if (section.id != "general") click(section.id);
        settle();
        EXPECT_EQ(testing::unnamedAccessibleControls(*view), "");
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(row(section.id)->label());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), QString::fromStdString(section.label));
        EXPECT_TRUE(tab->state().selected);
    }
}

// Tab goes to the open section (the sections are one stop, moved through by Up and Down), then the general pane's
// controls top to bottom, each named, with the focus ring around it.
TEST_F(SettingsWindowAllPanesTests, TabWalksTheSidebarThenThePaneInReadingOrderWithTheRingAroundEachControl) {
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
    std::vector<QWidget*> reached = tabRound([&](QWidget* focused, int) {
        const KeyboardFocusRing* ring = KeyboardFocusRing::of(view.get());
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->target(), focused);
        EXPECT_TRUE(ring->isVisible());
    });
    // The round, from the open section on: no other section is a stop of its own.
    const auto& rows = view->sidebar()->rows();
    const auto first = std::find(reached.begin(), reached.end(), rows.front()->label());
    ASSERT_NE(first, reached.end());
    std::rotate(reached.begin(), first, reached.end());
    for (std::size_t index = 1; index < rows.size(); ++index) {
        EXPECT_EQ(std::count(reached.begin(), reached.end(), rows[index]->label()), 0) << index;
    }
    const std::size_t sections = 1;
    ASSERT_GT(reached.size(), sections + 4);
    int lastTop = -1;
    bool sawSwitch = false;
    for (std::size_t index = sections; index < reached.size(); ++index) {
        const int top = reached[index]->mapTo(view.get(), QPoint(0, 0)).y();
        if (reached[index] == view->sidebar()->historyShortcut()->label()) continue;
        EXPECT_GE(top + 4, lastTop) << typeid(*reached[index]).name() << " comes after a control below it";
        lastTop = std::max(lastTop, top);
        sawSwitch = sawSwitch || dynamic_cast<SwitchToggle*>(reached[index]) != nullptr;
    }
    EXPECT_TRUE(sawSwitch) << "no switch of the general pane took the focus";

    // Down and Up move through the sections and open each; past either end the focus stays.
    rows.front()->label()->setFocus(Qt::TabFocusReason);
    for (std::size_t index = 1; index < rows.size(); ++index) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), rows[index]->label()) << index;
        ASSERT_TRUE(testing::processEventsUntil([&] { return rows[index]->isActive(); })) << index;
        EXPECT_EQ(rows[index]->label()->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(rows[index - 1]->label()->focusPolicy(), Qt::ClickFocus);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows.back()->label());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[rows.size() - 2]->label());
    ASSERT_TRUE(testing::processEventsUntil([&] { return rows[rows.size() - 2]->isActive(); }));

    // A mouse press ends the keyboard's ring.
    QTest::mouseClick(view->sidebar()->rows()[1]->label(), Qt::LeftButton);
    EXPECT_FALSE(KeyboardFocusRing::of(view.get())->isVisible());
}

// The painted controls of the vocabulary, shortcuts and usage panes are Tab stops a screen reader names: the
// vocabulary's figures, its dictionary and voice choices and its list switcher, every shortcut row, the usage
// periods and the week arrows. The pickers read as radio buttons or tabs with the chosen one marked.
TEST_F(SettingsWindowAllPanesTests, TabReachesThePaintedControlsOfTheVocabularyShortcutsAndUsagePanes) {
    struct Case {
        const char* section;
        std::function<std::size_t(const std::vector<QWidget*>&)> missing;
    };
    const auto countOf = [](const std::vector<QWidget*>& reached, auto* sample) {
        using Kind = std::remove_pointer_t<decltype(sample)>;
        return static_cast<std::size_t>(std::count_if(reached.begin(), reached.end(), [](QWidget* widget) {
            return dynamic_cast<Kind*>(widget) != nullptr;
        }));
    };
    const Case cases[] = {
        // Its two size menus and what a screen reader reads aloud.
        {"subtitle",
         [&](const std::vector<QWidget*>& reached) {
             return 3 - std::min<std::size_t>(3, countOf(reached, static_cast<QComboBox*>(nullptr)));
         }},
        // Its rows made on a refresh (离线翻译) come where they are shown, before 恢复默认.
        {"advanced", [](const std::vector<QWidget*>&) { return std::size_t{0}; }},
        {"vocabulary",
         [&](const std::vector<QWidget*>& reached) {
             return (countOf(reached, static_cast<VocabularyHeroPanel*>(nullptr)) == 1 ? 0u : 1u) +
                    (countOf(reached, static_cast<VocabularyPreferencesPanel*>(nullptr)) == 1 ? 0u : 1u) +
                    (countOf(reached, static_cast<VocabularyTabStrip*>(nullptr)) == 1 ? 0u : 1u);
         }},
        {"shortcuts",
         [&](const std::vector<QWidget*>& reached) {
             return 9 - std::min<std::size_t>(9, countOf(reached, static_cast<ShortcutRow*>(nullptr)));
         }},
        {"usage",
         [&](const std::vector<QWidget*>& reached) {
             return (countOf(reached, static_cast<UsageRangeControl*>(nullptr)) == 1 ? 0u : 1u) +
                    2 - std::min<std::size_t>(2, countOf(reached, static_cast<UsageStepperButton*>(nullptr)));
         }},
    };
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        click(c.section);
        settle();
        // A pane's scroll area is no stop of its own: Tab goes to its controls.
        const std::vector<QWidget*> reached = tabRound([](QWidget* focused, int step) {
            EXPECT_EQ(qobject_cast<QScrollArea*>(focused), nullptr) << typeid(*focused).name() << " at step " << step;
        });
        EXPECT_EQ(c.missing(reached), 0u);
        EXPECT_EQ(testing::unnamedAccessibleControls(*view), "");
        // The pane's controls in reading order, from the open section on: none reached after one shown below it.
        std::vector<QWidget*> round = reached;
        const auto open = std::find(round.begin(), round.end(), row(c.section)->label());
        ASSERT_NE(open, round.end());
        std::rotate(round.begin(), open, round.end());
        // Read once the walk is over, all at one scroll position (a scrolled pane puts some above its top).
        int lastTop = std::numeric_limits<int>::min() / 2;
        for (QWidget* control : round) {
            if (!view->content()->isAncestorOf(control)) continue;
            const int top = control->mapTo(view->content(), QPoint(0, 0)).y();
            EXPECT_GE(top + 4, lastTop) << typeid(*control).name() << " " << Accessibility::nameOf(control).toStdString()
                                        << " comes after a control below it";
            lastTop = std::max(lastTop, top);
        }
    }

    // The pickers: the chosen segment is a checked radio button or the selected tab, and the arrows move it.
    click("usage");
    settle();
    auto* periods = testing::descendant<UsageRangeControl>(view.get());
    ASSERT_NE(periods, nullptr);
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(periods);
    ASSERT_EQ(picker->childCount(), 4);
    const auto checkedNames = [](QAccessibleInterface* face) {
        QStringList names;
        for (int index = 0; index < face->childCount(); ++index) {
            QAccessibleInterface* item = face->child(index);
            EXPECT_EQ(item->role(), QAccessible::RadioButton);
            if (item->state().checked) names << item->text(QAccessible::Name);
        }
        return names;
    };
    const UsageRange before = periods->range();
    EXPECT_EQ(checkedNames(picker), QStringList{QString::fromStdString(label(before))});
    periods->setFocus(Qt::TabFocusReason);
    QTest::keyClick(periods, before == UsageRange::all ? Qt::Key_Left : Qt::Key_Right);
    settle();
    EXPECT_NE(periods->range(), before);
    EXPECT_EQ(checkedNames(picker), QStringList{QString::fromStdString(label(periods->range()))});

    click("vocabulary");
    settle();
    auto* strip = testing::descendant<VocabularyTabStrip>(view.get());
    ASSERT_NE(strip, nullptr);
    const std::size_t open = strip->selectedIndex();
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(strip);
    ASSERT_EQ(tabs->role(), QAccessible::PageTabList);
    ASSERT_EQ(tabs->childCount(), 3);
    EXPECT_TRUE(tabs->child(static_cast<int>(open))->state().selected);
    strip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip, open == 2 ? Qt::Key_Left : Qt::Key_Right);
    settle();
    EXPECT_NE(strip->selectedIndex(), open);
    EXPECT_TRUE(tabs->child(static_cast<int>(strip->selectedIndex()))->state().selected);

    // The dictionary and voice choices: the arrows move the ring, Space chooses the choice under it.
    auto* choices = testing::descendant<VocabularyPreferencesPanel>(view.get());
    ASSERT_NE(choices, nullptr);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(choices);
    ASSERT_EQ(panel->childCount(), VocabularyPreferencesPanel::choiceCount);
    choices->setFocus(Qt::TabFocusReason);
    const int from = choices->keyboardChoice();
    EXPECT_TRUE(panel->child(from)->state().checked) << "the ring starts on the chosen dictionary";
    const int to = from == 0 ? 1 : from - 1;
    QTest::keyClick(choices, to > from ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_EQ(choices->keyboardChoice(), to);
    EXPECT_FALSE(panel->child(to)->state().checked);
    QTest::keyClick(choices, Qt::Key_Space);
    settle();
    EXPECT_TRUE(panel->child(to)->state().checked);
    EXPECT_FALSE(panel->child(from)->state().checked);
}

// 1280 × 720 and 1600 × 1000 at a scale factor of 2 leave 640 × 360 and 800 × 500, and 1280 × 720 at a font DPI of
// 144 leaves 853 × 480: the window gives its width up to the screen as the others do, and every pane fits it,
// nothing cut at an edge and no sideways scrolling.
TEST_F(SettingsWindowAllPanesTests, EveryPaneFitsTheWidthOfASmallScreenAtScaleTwo) {
    for (const char* screenName : {"small", "zoomed", "textdpi144"}) {
        SCOPED_TRACE(screenName);
        QScreen* screen = testing::testScreen(QString::fromLatin1(screenName));
        ASSERT_NE(screen, nullptr);
        LumenvaleHostWindow window(ApplicationController::settingsRecipe());
        const auto lent = testing::showOnScreen(window, *screen, *view);
        for (const SettingsSection& section : kSections()) {
            SCOPED_TRACE(section.id);
            click(section.id);
            settle();
            ASSERT_EQ(window.screen(), screen);
            EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry()));
            EXPECT_TRUE(window.contentScrollBar(Qt::Horizontal)->isHidden()) << "the window scrolls sideways";
            EXPECT_LE(view->width(), window.width());
            EXPECT_EQ(testing::horizontallyCutWidgets(window).join(u'\n').toStdString(), "");
            EXPECT_TRUE(testing::saveScreenshots(
                window, std::string("settings-window-") + screenName + "-" + section.id));
        }
    }
}

}  // namespace
}  // namespace lumenvale
