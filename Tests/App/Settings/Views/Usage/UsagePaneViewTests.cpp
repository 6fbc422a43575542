/*
 * Runs the whole usage pane against recordings written to disk, with a clock set to a known noon
 * and executors that the tests drive by hand. The usual order is record, then show, which writes
 * the index before it builds the view, then settle, which runs queued work until the pane is idle
 * and the overlay has gone. Stopping between these steps lets a test look at the pane while a
 * calculation is pending. Results are read back from the child widgets. The closing tests check
 * that the settings window offers the pane and shows it.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Settings/Views/Usage/UsageBars.hpp"
#include "App/Settings/Views/Usage/UsageChartPanel.hpp"
#include "App/Settings/Views/Usage/UsageHero.hpp"
#include "App/Settings/Views/Usage/UsageLoadingOverlay.hpp"
#include "App/Settings/Views/Usage/UsageMetricCard.hpp"
#include "App/Settings/Views/Usage/UsageMetricGrid.hpp"
#include "App/Settings/Views/Usage/UsagePaneView.hpp"
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"
#include "App/Settings/Views/Usage/UsageRangeControl.hpp"
#include "App/Settings/Views/Usage/UsageRangeStepper.hpp"
#include "App/Settings/Views/Usage/UsageRecordRow.hpp"
#include "App/Settings/Views/Usage/UsageRecordsPanel.hpp"
#include "App/Settings/Views/Usage/UsageStepperButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Settings/Views/SettingsWindowTestRig.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// The usage pane over a catalog in a temporary base, in Shanghai on 10 March 2025 at noon.
class UsagePaneViewTests : public ::testing::Test {
protected:
    QApplication& application = testing::qtTestApplication();
    HistoryTestEnvironment env;
    UsageCalendar calendar{"Asia/Shanghai"};
    // Initialised through at(), which reads calendar, so calendar must stay declared above it.
    VirtualClock clock{at(2025, 3, 10, 12)};
    // Queued work waits here until runUntilIdle is called, which is how a test can hold a
    // calculation pending.
    ManualExecutor worker;
    std::vector<RecordingMetadata> entries;
    // Declared last so that it is destroyed first, while the executors, clock and catalog handed
    // to it still exist.
    std::unique_ptr<UsagePaneView> view;

    double at(int year, int month, int day, int hour = 0, int minute = 0) {
        // The time of day is added to local midnight as plain seconds: 09:05 adds 9 * 3600 + 5 *
        // 60 = 32700. That works because Shanghai has no clock change in 2025. The day must be one
        // for which date() yields a value, as the result is dereferenced directly.
        return *calendar.date(year, month, day) + hour * 3600.0 + minute * 60.0;
    }

    // A recording with its audio file; `sidecar` is its bilingual transcript when given.
    void record(double startedAt, double seconds, std::string note = {}, std::optional<std::string> sidecar = {}) {
        RecordingMetadata entry;
        // Ids follow the number of entries so far, starting at 1, so they stay unique until
        // entries is cleared.
        entry.id = HistoryTestEnvironment::uuid(static_cast<int>(entries.size()) + 1);
        entry.startedAt = startedAt;
        entry.endedAt = startedAt + seconds;
        entry.duration = seconds;
        entry.filePath = (env.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        entry.byteCount = 2000;
        if (!note.empty()) entry.note = note;
        // The audio file has to be on disk before the pane loads, because the catalogue checks the
        // files.
        HistoryTestEnvironment::write(entry.filePath, "RIFF");
        // No argument means no sidecar file, which is a different case from a sidecar holding
        // blank lines.
        if (sidecar) HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(entry.id), *sidecar);
        // Kept in memory for now; the recording reaches the index when writeIndex runs.
        entries.push_back(entry);
    }

    // Writes the complete list, not just what was added, so call it after the last record() and
    // before a view loads. Without entries it writes an empty array, which gives the empty
    // history.
    void writeIndex() {
        nlohmann::ordered_json index = nlohmann::ordered_json::array();
        for (const auto& entry : entries) index.push_back(entry.toJSON());
        HistoryTestEnvironment::write(env.catalog.paths().indexURL(), index.dump());
    }

    // The caller takes over the raw pointer: show() puts it into view, and the settings window
    // test passes it on as a plain QWidget.
    UsagePaneView* makeView() {
        return new UsagePaneView(UsagePane::Environment{env.main, worker, clock, env.catalog,
                                                        NotificationCenter::shared(), calendar,
                                                        [] { return std::string("zh-Hans"); }});
    }

    // The index comes first because showing the view starts the load. Standing alone, the view has
    // no settings window behind it, so it fills its own background with the theme's window colour.
    void show() {
        writeIndex();
        view.reset(makeView());
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, Theme::bgWindow());
        view->setPalette(palette);
        view->resize(720, 860);
        view->show();
    }

    // Runs the pane's work until nothing is under way, then lets the overlay finish its fade.
    void settle() { settle(*view); }
    // Takes the pane as an argument for the test that leaves view empty. A failed ASSERT ends this
    // function, not the test that called it.
    void settle(UsagePaneView& shown) {
        ASSERT_TRUE(testing::processEventsUntil([&] {
            // Work on one executor can queue more on the other, so passes repeat until one runs
            // nothing and the pane is not busy. C++ does not fix which side of the + runs first;
            // the repetition makes either order work.
            const auto ran = env.main.runUntilIdle() + worker.runUntilIdle();
            return ran == 0 && !shown.pane().isBusy();
        }, 20000));
        ASSERT_TRUE(testing::processEventsUntil([&] { return shown.overlay()->isHidden(); }));
    }

    // The week of 10 March: 10 min (bilingual) and 90 s on the 10th, 150 s on the 8th, 29 s on the 7th with a
    // sidecar of blank lines, 149 s at 4 March 00:00, and one just before the week.
    void weekOfTenthMarch() {
        // Runs past midnight to 00:04 on 4 March, yet counts by its start and so stays out of the
        // week.
        record(at(2025, 3, 3, 23, 59), 300, "上周的会");
        record(at(2025, 3, 4), 149, "早班");
        record(at(2025, 3, 7, 20), 29, "", "\n\n  \n");
        record(at(2025, 3, 8, 15, 30), 150, "读书会");
        record(at(2025, 3, 10, 9, 5), 600, "周会：发布计划与回顾", "We met.\n我们开会了。\n");
        record(at(2025, 3, 10, 11), 90, "电话");
    }

    // Values come in card order, so the expected lists depend on the order of the grid.
    std::vector<QString> metricValues() const {
        std::vector<QString> values;
        for (auto* card : view->metrics()->cards()) values.push_back(QString::fromStdString(card->metric().value));
        return values;
    }

    void chooseRange(UsageRange range) {
        UsageRangeControl* control = view->hero()->rangeControl();
        // A segment's index is the position of its range in allUsageRanges. A range not in that
        // list would give the list's size, one past the last segment.
        const auto index = static_cast<std::size_t>(std::find(allUsageRanges.begin(), allUsageRanges.end(), range) -
                                                    allUsageRanges.begin());
        // Goes through the control as a pointer release would, then settles, so callers can read
        // the new numbers at once.
        testing::release(control, control->segmentRect(index).center());
        settle();
    }
};

TEST_F(UsagePaneViewTests, ShowingLaysOutTheWeekOfTheNewestRecording) {
    weekOfTenthMarch();
    show();
    // Titles follow at once; the numbers wait under the overlay for the calculation.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        env.main.runUntilIdle();
        if (view->pane().isCalculating()) return true;
        worker.runUntilIdle();  // the catalogue's file checks
        return false;
    }));
    EXPECT_TRUE(view->overlay()->isPresented());
    EXPECT_FALSE(view->overlay()->isHidden());
    settle();

    // The five recordings last 1018 seconds, just under 17 minutes, so rounding happens before the
    // sum: 10 + 2 + 3 + 1 + 2 = 18, with the 29 seconds counted as 1.
    EXPECT_EQ(view->hero()->totalText(), QStringLiteral("18分"));
    EXPECT_EQ(metricValues(), (std::vector<QString>{QStringLiteral("5次"), QStringLiteral("5分"),
                                                     QStringLiteral("10分")}));
    // The average's card carries the long form as its tooltip, the count's its value.
    EXPECT_EQ(view->metrics()->cards()[0]->toolTip(), QStringLiteral("5次"));
    EXPECT_EQ(view->metrics()->cards()[1]->toolTip(), QStringLiteral("5分"));
    EXPECT_EQ(view->chart()->title()->subtitle(), QStringLiteral("峰值 今天 · 12分"));
    // Six recordings are in the index; the one of 3 March lies outside this week.
    EXPECT_EQ(view->records()->shownRowCount(), 5);
    EXPECT_TRUE(view->chart()->stepper()->previousButton()->isEnabled());
    EXPECT_TRUE(view->chart()->stepper()->nextButton()->isEnabled());
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-week"));

    // Hover one bar, pin another: the hovered one is focused, the pinned one keeps its border.
    UsageBars* bars = view->chart()->bars();
    // The bars run from 4 to 10 March, so index 4 is the 8th and index 6 is the 10th, labelled as
    // today.
    testing::press(bars, bars->cellRect(4).center());
    testing::hover(bars, bars->cellRect(6).center());
    EXPECT_EQ(view->chart()->pinnedBucketID(), "3/8");
    EXPECT_EQ(view->chart()->hoveredBucketID(), "今天");
    EXPECT_EQ(view->chart()->title()->subtitle(), QStringLiteral("今天 · 12分 · 2 条"));
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-week-hovered-and-pinned"));

    // One step forward, then no further; the step clears hover and pin.
    view->chart()->stepper()->nextButton()->click();
    settle();
    EXPECT_FALSE(view->chart()->pinnedBucketID());
    EXPECT_FALSE(view->chart()->stepper()->nextButton()->isEnabled());
}

TEST_F(UsagePaneViewTests, TheOverlayCoversThePaneWhileAPeriodIsComputed) {
    weekOfTenthMarch();
    show();
    settle();
    view->chart()->stepper()->previousButton()->click();
    // This wait runs neither executor, so the calculation stays queued while the event loop brings
    // the overlay to full opacity. Calling settle() here would finish the calculation and hide the
    // overlay.
    ASSERT_TRUE(testing::processEventsUntil([&] { return view->overlay()->opacity() == 1.0; }));
    // The overlay takes the pointer: a click on the stepper beneath reaches the overlay, not the button.
    EXPECT_EQ(view->childAt(view->chart()->stepper()->mapTo(view.get(), QPoint(5, 5))), view->overlay());
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-calculating-overlay"));
    settle();
    // The 300 seconds count in full although they cross midnight. The recording at 00:00 belongs
    // to the later week; its 2 minutes would make this 7.
    EXPECT_EQ(view->hero()->totalText(), QStringLiteral("5分"));  // 3 March 23:59 and 4 March 00:00
}

TEST_F(UsagePaneViewTests, MonthYearAndEmptyAllTime) {
    weekOfTenthMarch();
    record(at(2025, 1, 20, 8), 3600, "一月的长会");
    show();
    settle();
    chooseRange(UsageRange::month);
    EXPECT_EQ(view->pane().range(), UsageRange::month);
    // All 31 days of March get a bar, including those after the clock's 10 March.
    EXPECT_EQ(view->chart()->bars()->cells().size(), 31u);
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-month-31-days"));
    chooseRange(UsageRange::year);
    EXPECT_EQ(view->chart()->bars()->cells().size(), 12u);
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-year"));
    chooseRange(UsageRange::all);
    // All time is a single period, so there is nothing earlier to step to.
    EXPECT_FALSE(view->chart()->stepper()->previousButton()->isEnabled());

    // The old view is gone before show() writes the empty index and builds a new one.
    view.reset();
    entries.clear();
    show();
    settle();
    chooseRange(UsageRange::all);
    EXPECT_EQ(view->hero()->totalText(), QStringLiteral("0分"));
    EXPECT_EQ(view->chart()->title()->subtitle(), QStringLiteral("峰值 - · 0分"));
    EXPECT_EQ(view->records()->shownRowCount(), 0);
    // The cards rebuilt for the range's other labels are shown at once, not on a later turn of the event loop.
    ASSERT_EQ(view->metrics()->cards().size(), 3u);
    for (auto* card : view->metrics()->cards()) EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(testing::saveScreenshots(*view, "usage-all-time-empty"));
}

TEST_F(UsagePaneViewTests, ScrollingToTheEndRevealsTheNextPageOfRecords) {
    // Five recordings a day from 08:00 to 12:00 put index 40 at 08:00 on 9 March, before the
    // clock's noon on the 10th. With 40 rows to the first page, 41 leaves exactly one for the
    // next.
    for (int index = 0; index < 41; ++index) {
        record(at(2025, 3, 1 + index / 5, 8 + index % 5), 60.0 * (index % 7 + 1),
               "第 " + std::to_string(index + 1) + " 次录音", index % 3 == 0 ? std::optional<std::string>("译文") : std::nullopt);
    }
    show();
    settle();
    // The recordings span nine days, more than a week can show.
    chooseRange(UsageRange::month);
    EXPECT_EQ(view->records()->shownRowCount(), 40);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // Reaching the end of the scroll range is what asks for the next page. The row may arrive on a
    // later turn of the event loop, hence the wait.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing::processEventsUntil([&] { return view->records()->shownRowCount() == 41; }));
    // With 41 of 41 rows shown, no marker remains to ask for another page.
    EXPECT_EQ(view->records()->pagingMarker(), nullptr);
    EXPECT_TRUE(view->records()->rows().back()->isVisible());
    EXPECT_TRUE(testing::saveScreenshots(*view->records(), "usage-41-records"));
}

TEST(UsageSettingsSectionTest, TheSettingsWindowHasAUsagePane) {
    // Called before the rig is built so that the application object already exists.
    testing::qtTestApplication();
    testing::SettingsWindowRig rig;
    EXPECT_EQ(standardSettingsPanes(rig.services()).count("usage"), 1u);
}

TEST_F(UsagePaneViewTests, TheSettingsWindowShowsItsUsageSectionWithThePane) {
    weekOfTenthMarch();
    writeIndex();
    // The window gets its own center, while the pane from makeView() uses the shared one.
    NotificationCenter center;
    // The window system, presenter and pane table are declared before the window, so they outlive
    // it when the test ends.
    FakeWindowSystem windows;
    LumenvaleWindowPresenter presenter{{windows, [] { return false; }, {}}};
    SettingsPaneTable panes;
    panes["usage"] = [this] { return static_cast<QWidget*>(makeView()); };
    SettingsView window(SettingsView::Environment{env.main, center, presenter, panes});
    window.resize(SettingsView::fullWidth, 760);
    window.show();
    window.select("usage");
    auto* shown = dynamic_cast<UsagePaneView*>(window.content()->pane());
    // The cast gives null when the content is some other widget; stopping here protects the
    // dereferences below.
    ASSERT_NE(shown, nullptr);
    // The switch's layout shows the new pane on the next turn of the event loop; showing it loads the catalogue.
    ASSERT_TRUE(testing::processEventsUntil([&] { return shown->pane().isBusy(); }));
    // The form without an argument would dereference view, which is empty in this test.
    settle(*shown);
    EXPECT_EQ(shown->hero()->totalText(), QStringLiteral("18分"));
    EXPECT_TRUE(testing::saveScreenshots(window, "settings-usage-pane"));
}

}  // namespace
}  // namespace lumenvale
