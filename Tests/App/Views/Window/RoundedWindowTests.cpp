#include "App/Views/Window/RoundedWindow.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <string>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

QImage rendered(RoundedWindow& window, const QRegion& region) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The region's top left lands at the offset given.
    window.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

// A repaint of part of the window (a spinner's step, a label's new text) draws the same backdrop there as a repaint
// of the whole window, inside it, along its edges and in its rounded corners, plain and translucent.
TEST(RoundedWindowTests, PartialRepaintsDrawTheWholeRepaintsPixels) {
    testing::qtTestApplication();
    for (const bool translucent : {false, true}) {
        RoundedWindow window({.cornerRadius = 14,
                              .translucent = translucent,
                              .solid = QColor::fromRgbF(0.12f, 0.12f, 0.16f, 0.95f),
                              .opacity = 0.9});
        window.resize(320, 220);
        const QImage whole = rendered(window, QRegion(window.rect()));
        const struct {
            const char* where;
            QRect dirty;
        } repaints[] = {
            {"inside", {140, 90, 32, 32}},
            {"a large part inside", {20, 20, 280, 180}},
            {"along the top edge", {100, 0, 60, 20}},
            {"over a corner", {0, 0, 40, 40}},
            {"over the bottom right corner", {290, 190, 30, 30}},
        };
        for (const auto& repaint : repaints) {
            const QImage part = rendered(window, QRegion(repaint.dirty));
            int differing = 0;
            for (int y = repaint.dirty.top(); y <= repaint.dirty.bottom(); ++y) {
                for (int x = repaint.dirty.left(); x <= repaint.dirty.right(); ++x) {
                    if (part.pixel(x, y) != whole.pixel(x, y)) ++differing;
                }
            }
            EXPECT_EQ(differing, 0) << repaint.where << (translucent ? ", translucent" : ", plain");
        }
        // The backdrop is there at all: the centre is covered, the outermost corner pixel is not.
        EXPECT_GT(qAlpha(whole.pixel(160, 110)), 150);
        EXPECT_LT(qAlpha(whole.pixel(0, 0)), 60);
    }
}

}  // namespace
}  // namespace lumenvale
