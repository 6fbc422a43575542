#include "App/History/Views/HistoryTranscribingSpinner.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QWidget>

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

// The overlay's spinner stays on screen for a whole transcription: it turns where a person sees it, yet wakes the
// GUI thread only a few times a second.
TEST(HistoryTranscribingSpinnerTests, TurnsAFewStepsASecond) {
    testing::qtTestApplication();
    QWidget host;
    host.resize(64, 64);
    auto* spinner = new HistoryTranscribingSpinner(&host);
    SpinnerFrameCounter counter;
    spinner->installEventFilter(&counter);
    host.show();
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

}  // namespace
}  // namespace lumenvale
