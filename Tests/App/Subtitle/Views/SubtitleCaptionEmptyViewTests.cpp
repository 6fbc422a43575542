#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <vector>

#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// The rectangles of the paint events a widget receives.
class PaintRecorder final : public QObject {
public:
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// Sound heard without speech: another title and hint than the one asking for sound, with the listening badge.
TEST(SubtitleCaptionEmptyView, HearingSoundDrawsOtherTextsThanCheckingWithTheSameBadge) {
    testing::qtTestApplication();
    const auto drawn = [](SubtitleCaptionEmptyView::Presentation presentation) {
        SubtitleCaptionEmptyView view;
        view.resize(640, 360);
        view.setPresentation(presentation, false);
        return view.grab().toImage();
    };
    const QImage checking = drawn(SubtitleCaptionEmptyView::Presentation::checking);
    const QImage hearing = drawn(SubtitleCaptionEmptyView::Presentation::hearing);
    EXPECT_NE(checking, hearing);
    EXPECT_EQ(SubtitleCaptionEmptyView::tint(SubtitleCaptionEmptyView::Presentation::hearing),
              SubtitleCaptionEmptyView::tint(SubtitleCaptionEmptyView::Presentation::checking));
    EXPECT_TRUE(SubtitleCaptionEmptyView::pulses(SubtitleCaptionEmptyView::Presentation::hearing));
    SubtitleCaptionEmptyView view;
    view.resize(640, 360);
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::hearing, false);
    EXPECT_TRUE(testing::saveScreenshots(view, "subtitle-caption-empty-hearing"));
}

TEST(SubtitleCaptionEmptyView, ThePulseRepaintsOnlyTheBadgeAndTheBadgeBreathes) {
    testing::qtTestApplication();
    SubtitleCaptionEmptyView view;
    view.resize(640, 360);
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::checking, true);
    view.show();
    PaintRecorder recorder;
    view.installEventFilter(&recorder);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !recorder.rects.empty(); }));
    const QImage first = view.grab().toImage();  // its paint is recorded at once, before the clear
    recorder.rects.clear();
    ASSERT_TRUE(testing::processEventsUntil([&] { return recorder.rects.size() >= 5; }));
    for (const QRect& rect : recorder.rects) {
        EXPECT_LE(rect.width(), SubtitleCaptionEmptyView::badgeSide + 4) << rect.x() << "," << rect.y();
        EXPECT_LE(rect.height(), SubtitleCaptionEmptyView::badgeSide + 4) << rect.x() << "," << rect.y();
    }
    // The badge changes from frame to frame; the texts beside it do not.
    const QRect badge = recorder.rects.back();
    const QImage later = view.grab().toImage();
    bool badgeChanged = false, restChanged = false;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) == later.pixel(x, y)) continue;
            (badge.contains(x, y) ? badgeChanged : restChanged) = true;
        }
    }
    EXPECT_TRUE(badgeChanged);
    EXPECT_FALSE(restChanged);
    testing::saveScreenshots(view, "subtitle-caption-empty-checking");

    // A slow ease-in-out there and back.
    EXPECT_DOUBLE_EQ(SubtitleCaptionEmptyView::pulsePhase(0), 0);
    EXPECT_NEAR(SubtitleCaptionEmptyView::pulsePhase(1250), 1, 1e-9);
    EXPECT_NEAR(SubtitleCaptionEmptyView::pulsePhase(625), 0.5, 1e-9);
    EXPECT_NEAR(SubtitleCaptionEmptyView::pulsePhase(2500), 0, 1e-9);

    view.setPresentation(SubtitleCaptionEmptyView::Presentation::silent, true);
    EXPECT_FALSE(view.isPulsing());
}

// While the recogniser gets ready the capture already keeps what is heard: the view says it is getting ready, in
// texts of its own, and does not ask for sound.
TEST(SubtitleCaptionEmptyView, WhileTheRecogniserGetsReadyItSaysSoInsteadOfAskingForSound) {
    testing::qtTestApplication();
    SubtitleCaptionEmptyView view;
    view.resize(640, 360);
    view.show();
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::checking, false);
    ASSERT_TRUE(testing::processEventsUntil([&] { return view.isVisible(); }));
    const QImage checking = view.grab().toImage();
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::preparing, true);
    EXPECT_TRUE(view.isPulsing());
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::preparing, false);
    const QImage preparing = view.grab().toImage();
    testing::saveScreenshots(view, "subtitle-caption-empty-preparing");
    // The texts beside the badge differ, not only its symbol.
    int changedBeside = 0;
    for (int y = 0; y < preparing.height(); ++y) {
        for (int x = view.width() / 2; x < preparing.width(); ++x) {
            changedBeside += checking.pixel(x, y) != preparing.pixel(x, y);
        }
    }
    EXPECT_GT(changedBeside, 200);
}

// A pulse frame measures no text and draws no symbol again; the stage's render of the same presentation on each
// display frame repaints nothing; a new size or presentation lays the texts out afresh.
TEST(SubtitleCaptionEmptyView, PulseFramesAndRepeatedRendersReuseTheLayoutAndTheSymbol) {
    testing::qtTestApplication();
    SubtitleCaptionEmptyView view;
    view.resize(640, 360);
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::checking, true);
    view.show();
    PaintRecorder recorder;
    view.installEventFilter(&recorder);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !recorder.rects.empty(); }));
    const int layouts = view.layoutsMade();
    const int symbols = view.symbolsDrawn();
    EXPECT_EQ(symbols, 1);
    recorder.rects.clear();
    ASSERT_TRUE(testing::processEventsUntil([&] { return recorder.rects.size() >= 5; }));
    EXPECT_EQ(view.layoutsMade(), layouts);
    EXPECT_EQ(view.symbolsDrawn(), symbols);

    view.setPresentation(SubtitleCaptionEmptyView::Presentation::checking, true);
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::checking, true);
    recorder.rects.clear();
    ASSERT_TRUE(testing::processEventsUntil([&] { return recorder.rects.size() >= 3; }));
    for (const QRect& rect : recorder.rects) EXPECT_LE(rect.width(), SubtitleCaptionEmptyView::badgeSide + 4);

    view.resize(500, 300);
    view.setPresentation(SubtitleCaptionEmptyView::Presentation::silent, false);
    const QImage silent = view.grab().toImage();
    EXPECT_GT(view.layoutsMade(), layouts);
    EXPECT_EQ(view.symbolsDrawn(), symbols + 1);
    // The warning's tinted symbol and its title are drawn: warm pixels in the badge, light ones right of it.
    bool warm = false, text = false;
    for (int y = 0; y < silent.height(); ++y) {
        for (int x = 0; x < silent.width(); ++x) {
            const QColor pixel = silent.pixelColor(x, y);
            if (pixel.alpha() > 128 && pixel.red() > 180 && pixel.blue() < 120) warm = true;
            if (pixel.alpha() > 128 && pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200) text = true;
        }
    }
    EXPECT_TRUE(warm);
    EXPECT_TRUE(text);
    testing::saveScreenshots(view, "subtitle-caption-empty-silent");
}

}  // namespace
}  // namespace lumenvale
