#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "App/Settings/Usage/UsagePane.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {
namespace {

// Work the test runs when and in which order it likes: a calculation that finishes after a later one.
class HeldExecutor final : public Executor {
public:
    void post(std::function<void()> work) override {
        held_.push_back(std::move(work));
        ++posted_;
    }
    int posted() const { return posted_; }
    bool isCurrent() const override { return false; }
    std::size_t size() const { return held_.size(); }
    void runFirst() { take(held_.begin())(); }
    void runLast() { take(held_.end() - 1)(); }
    void runAll() {
        while (!held_.empty()) runFirst();
    }

private:
    std::function<void()> take(std::deque<std::function<void()>>::iterator at) {
        auto work = std::move(*at);
        held_.erase(at);
        return work;
    }
    std::deque<std::function<void()>> held_;
    int posted_ = 0;
};

class UsagePaneTests : public ::testing::Test {
protected:
    HistoryTestEnvironment env;
    UsageCalendar calendar{"Asia/Shanghai"};
    VirtualClock clock{at(2025, 3, 10, 12)};
    HeldExecutor worker;
    std::unique_ptr<UsagePane> pane;
    std::vector<RecordingMetadata> entries;

    double at(int year, int month, int day, int hour = 0) { return *calendar.date(year, month, day) + hour * 3600.0; }

    void record(int n, double startedAt, double duration = 600) {
        RecordingMetadata entry;
        entry.id = HistoryTestEnvironment::uuid(n);
        entry.startedAt = startedAt;
        entry.endedAt = startedAt + duration;
        entry.duration = duration;
        entry.filePath = (env.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        entry.byteCount = 2000;
        HistoryTestEnvironment::write(entry.filePath, "RIFF");
        entries.push_back(entry);
        nlohmann::ordered_json index = nlohmann::ordered_json::array();
        for (const auto& e : entries) index.push_back(e.toJSON());
        HistoryTestEnvironment::write(env.catalog.paths().indexURL(), index.dump());
    }

    void makePane() {
        pane = std::make_unique<UsagePane>(UsagePane::Environment{env.main, worker, clock, env.catalog,
                                                                  NotificationCenter::shared(), calendar,
                                                                  [] { return std::string("zh-Hans"); }});
    }

    // Runs the main executor and the held work in order until nothing is under way.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const auto ran = env.main.runUntilIdle();
            const auto held = worker.size();
            worker.runAll();
            if (!pane->isBusy() && ran == 0 && held == 0) return;
            if (ran == 0 && held == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) FAIL() << "the pane did not settle";
        }
    }
    // Runs the main executor until a calculation waits on the worker.
    void runUntilCalculationsHeld(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (worker.size() < count) {
            if (env.main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > deadline) FAIL() << "no calculation started";
        }
    }
};

TEST_F(UsagePaneTests, WithoutRecordingsTheWeekEndingTodayShowsZeros) {
    makePane();
    pane->appear();
    settle();
    EXPECT_EQ(pane->range(), UsageRange::week);
    EXPECT_EQ(pane->anchorDate(), clock.wallNow());
    EXPECT_EQ(pane->visibleSnapshot().buckets.size(), 7u);
    EXPECT_EQ(pane->visibleSnapshot().buckets.back().label, "今天");
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 0);
    EXPECT_FALSE(pane->isCalculating());
    EXPECT_FALSE(pane->canGoNextPeriod());
}

TEST_F(UsagePaneTests, ShowingAnchorsTheWeekOnTheNewestRecordingAndStepsForwardOnce) {
    record(1, at(2024, 12, 1, 9));
    record(2, at(2025, 3, 10, 9));  // newest, months after the first
    makePane();
    pane->setRange(UsageRange::year);
    pane->appear();
    settle();
    EXPECT_EQ(pane->range(), UsageRange::week);
    EXPECT_EQ(pane->anchorDate(), at(2025, 3, 10, 9));
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 10);
    EXPECT_TRUE(pane->canGoNextPeriod());
    pane->shiftAnchor(1);
    settle();
    EXPECT_EQ(pane->visibleSnapshot().buckets.front().label, "3/11");
    EXPECT_FALSE(pane->canGoNextPeriod());

    pane->setRange(UsageRange::all);
    const double anchor = pane->anchorDate();
    pane->shiftAnchor(-3);
    EXPECT_EQ(pane->anchorDate(), anchor);
    EXPECT_FALSE(pane->canGoNextPeriod());
}

TEST_F(UsagePaneTests, TheMonthStepsForwardOnlyFromItsLastDay) {
    for (const auto& [day, next] : {std::pair{31, true}, std::pair{30, false}}) {
        entries.clear();
        record(1, at(2025, 3, day, 9));
        makePane();
        pane->appear();
        settle();
        pane->setRange(UsageRange::month);
        settle();
        EXPECT_EQ(pane->canGoNextPeriod(), next) << day;
    }
}

TEST_F(UsagePaneTests, OnlyTheLatestCalculationIsShownAndACachedPeriodShowsAtOnce) {
    record(1, at(2025, 3, 10, 9));
    record(2, at(2025, 2, 10, 9), 1200);
    makePane();
    pane->appear();
    settle();
    pane->setRange(UsageRange::month);  // March
    pane->shiftAnchor(-1);              // February
    runUntilCalculationsHeld(2);
    worker.runLast();  // February finishes first...
    env.main.runUntilIdle();
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 20);
    EXPECT_FALSE(pane->isCalculating());
    worker.runFirst();  // ...then the superseded March
    env.main.runUntilIdle();
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 20);
    EXPECT_EQ(pane->cachedSnapshots().size(), 2u);  // the week, February

    // March's result was dropped: nothing to show until it is computed again.
    pane->shiftAnchor(1);
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 0);
    settle();
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 10);
    // Back to February: its numbers at once, recomputed under the overlay.
    pane->shiftAnchor(-1);
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 20);
    EXPECT_TRUE(pane->isCalculating());
    settle();
    EXPECT_FALSE(pane->isCalculating());
}

TEST_F(UsagePaneTests, ChangesReloadOnTheMainExecutorAndAnEmptyCatalogueClearsTheCache) {
    record(1, at(2025, 3, 9, 9));
    makePane();
    pane->appear();
    settle();
    const double anchor = pane->anchorDate();

    RecordingMetadata added;
    added.id = HistoryTestEnvironment::uuid(2);
    added.startedAt = at(2025, 3, 8, 10);
    added.endedAt = added.startedAt + 300;
    added.duration = 300;
    added.filePath = (env.catalog.paths().recordingsDirectory() / "added.wav").string();
    added.byteCount = 2000;
    HistoryTestEnvironment::write(added.filePath, "RIFF");
    std::thread writer([&] { EXPECT_TRUE(env.catalog.upsertBlocking(added)); });
    writer.join();
    EXPECT_EQ(pane->catalogItems().size(), 1u);  // nothing applied off the main executor
    settle();
    EXPECT_EQ(pane->catalogItems().size(), 2u);
    EXPECT_EQ(pane->anchorDate(), anchor);  // the anchor stays where the user left it
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 15);

    HistoryTestEnvironment::write(env.catalog.paths().indexURL(), "[]");
    NotificationCenter::shared().post(std::string(recordingCatalogDidChange));
    settle();
    EXPECT_TRUE(pane->cachedSnapshots().empty());
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 0);
    EXPECT_FALSE(pane->didSetInitialAnchor());

    // The next recording to appear becomes the anchor.
    entries.clear();
    record(3, at(2025, 1, 5, 9));
    NotificationCenter::shared().post(std::string(recordingTranscriptDidUpdate), HistoryTestEnvironment::uuid(3));
    settle();
    EXPECT_EQ(pane->anchorDate(), at(2025, 1, 5, 9));
}

// A pane closed before its queued load or calculation first runs leaves them nothing to touch.
TEST_F(UsagePaneTests, APaneGoneBeforeItsWorkStartsIsNotTouched) {
    record(1, at(2025, 3, 10, 9));
    makePane();
    pane->appear();
    pane.reset();
    EXPECT_GT(env.main.runUntilIdle(), 0u);

    makePane();
    pane->appear();
    settle();
    pane->setRange(UsageRange::month);  // a calculation queued on the main executor
    pane.reset();
    env.main.runUntilIdle();
    EXPECT_EQ(worker.size(), 0u);
}

TEST_F(UsagePaneTests, ABurstOfChangesDuringALoadGivesOneMoreLoad) {
    record(1, at(2025, 3, 9, 9));
    makePane();
    pane->appear();
    for (int i = 0; i < 5; ++i) pane->loadUsage(true);
    settle();
    // Each load looks at the audio files on the worker and then computes its period there: two loads, the shown
    // one and one for the burst, make four pieces of work.
    EXPECT_EQ(worker.posted(), 4);
    EXPECT_EQ(pane->visibleSnapshot().totalMinutes, 10);
}

}  // namespace
}  // namespace lumenvale
