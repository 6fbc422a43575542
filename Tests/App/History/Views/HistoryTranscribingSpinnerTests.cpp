#include "App/History/Views/HistoryTranscribingSpinner.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "App/Desktop/QtTimerService.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Counts the frames a widget paints on its own (not those a grab asks for).
class SpinnerFrameCounter final : public QObject {
public:
    int frames = 0;
    bool grabbing = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !grabbing) ++frames;
        return false;
    }
};

// A spinner on screen in a small window, its own frames counted.
class HistoryTranscribingSpinnerTests : public ::testing::Test {
protected:
    HistoryTranscribingSpinnerTests() {
        host.resize(64, 64);
        spinner = new HistoryTranscribingSpinner(ticker, &host);
        spinner->installEventFilter(&counter);
        host.show();
    }

    QApplication& application = testing::qtTestApplication();
    QtTimerService timers;
    SharedTicker ticker{timers, HistoryTranscribingSpinner::stepMilliseconds / 1000.0};
    SpinnerFrameCounter counter;
    QWidget host;
    HistoryTranscribingSpinner* spinner = nullptr;
};

// Voluntary context switches of each of Qt's pooled threads ("Thread (pooled)") of this process, by thread id. A
// pooled thread wakes only for work handed to the pool: Qt's raster engine hands it the rows of a large fill or an
// antialiased path and the GUI thread waits for them.
std::map<std::string, long> pooledThreadWakeups() {
    std::map<std::string, long> wakeups;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        bool pooled = false;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) pooled = line.find("Thread (pooled)") != std::string::npos;
            if (pooled && line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                wakeups[task.path().filename().string()] = std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return wakeups;
}

// The pooled threads of `after` that are new since `before` or woke since then, as "<id>: <before> -> <after>".
std::string pooledThreadsWoken(const std::map<std::string, long>& before,
                               const std::map<std::string, long>& after) {
    std::string woken;
    for (const auto& [thread, wakeups] : after) {
        const auto earlier = before.find(thread);
        if (earlier != before.end() && earlier->second == wakeups) continue;
        woken += thread + ": " + std::to_string(earlier == before.end() ? 0 : earlier->second) + " -> " +
                 std::to_string(wakeups) + "; ";
    }
    return woken;
}

// The overlay's spinner stays on screen for a whole transcription: it turns where a person sees it, yet wakes the
// GUI thread only a few times a second.
TEST_F(HistoryTranscribingSpinnerTests, TurnsAFewStepsASecond) {
    ASSERT_TRUE(testing::processEventsUntil([&] { return counter.frames >= 1; }));

    QElapsedTimer clock;
    clock.start();
    constexpr int steps = 4;
    ASSERT_TRUE(testing::processEventsUntil([&] { return counter.frames >= 1 + steps; }));
    // A loaded machine only makes the steps later; at most five a second.
    EXPECT_GE(clock.elapsed(), steps * 1000 / 5 - 1) << steps << " frames came in " << clock.elapsed() << " ms";

    const auto frame = [&] {
        counter.grabbing = true;
        const QImage image = spinner->grab().toImage();
        counter.grabbing = false;
        return image;
    };
    const QImage before = frame();
    const int framesBefore = counter.frames;
    ASSERT_TRUE(testing::processEventsUntil([&] { return counter.frames > framesBefore; }));
    EXPECT_NE(frame(), before) << "the arc did not move between two frames";
}

// Once a spinner has turned a whole round (two here: a loaded machine may join two steps in one frame), a step of
// any spinner copies a picture drawn before: the antialiased arc drawn anew handed its rows to Qt's helper threads
// and woke them, and the GUI thread waited for them, on every step of a transcription.
TEST_F(HistoryTranscribingSpinnerTests, AStepAfterTheFirstRoundWakesNoHelperThread) {
    constexpr int stepsARound = 360 / HistoryTranscribingSpinner::stepDegrees;
    ASSERT_TRUE(testing::processEventsUntil([&] { return counter.frames >= 1 + 2 * stepsARound; }));

    const auto before = pooledThreadWakeups();
    const int framesBefore = counter.frames;
    ASSERT_TRUE(testing::processEventsUntil([&] { return counter.frames >= framesBefore + 3; }));
    EXPECT_EQ(pooledThreadsWoken(before, pooledThreadWakeups()), "")
        << "Qt's pooled threads woke while the spinner turned";

    // A spinner made anew (each detail shown makes its own) copies the same pictures from its first step.
    delete spinner;
    spinner = nullptr;
    auto* another = new HistoryTranscribingSpinner(ticker, &host);
    SpinnerFrameCounter anotherCounter;
    another->installEventFilter(&anotherCounter);
    another->show();
    const auto beforeAnother = pooledThreadWakeups();
    ASSERT_TRUE(testing::processEventsUntil([&] { return anotherCounter.frames >= 3; }));
    EXPECT_EQ(pooledThreadsWoken(beforeAnother, pooledThreadWakeups()), "")
        << "Qt's pooled threads woke while a new spinner turned";
}

}  // namespace
}  // namespace lumenvale
