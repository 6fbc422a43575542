#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <array>
#include <cstddef>

#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// The overlay's large circular progress indicator: an accent arc that turns while it is on screen. It turns in
// steps, a few a second: it stays on screen for the whole of a transcription, and every frame wakes the GUI thread.
// It steps on the window's shared beat, with the progress the window reads, so it adds no wake-up of its own.
// Each step's picture is drawn once and then only copied: Qt's rasteriser hands an antialiased stroke of this size
// to its pool of helper threads and waits for them, so drawing the arc anew woke those threads on every step.
class HistoryTranscribingSpinner final : public QWidget {
public:
    static constexpr int stepMilliseconds = 250;
    static constexpr int stepDegrees = 45;
    static constexpr int side = 32;

    HistoryTranscribingSpinner(SharedTicker& ticker, QWidget* parent) : QWidget(parent), ticker_(ticker) {
        setFixedSize(side, side);
    }

protected:
    void showEvent(QShowEvent*) override {
        steps_ = ticker_.every(stepMilliseconds / 1000.0, [this] {
            angle_ = (angle_ + stepDegrees) % 360;
            update();
        });
    }
    void hideEvent(QHideEvent*) override { steps_.reset(); }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, frame(angle_, devicePixelRatioF()));
    }

private:
    // The pictures are shared by every spinner (the overlay's spinner is made anew with each detail shown), and
    // drawn again for a screen of another scale. GUI thread only.
    static const QImage& frame(int angle, double ratio) {
        static std::array<QImage, 360 / stepDegrees> frames;
        static double framesRatio = 0;
        if (ratio != framesRatio) {
            frames = {};
            framesRatio = ratio;
        }
        QImage& picture = frames[static_cast<std::size_t>(angle / stepDegrees)];
        if (picture.isNull()) picture = drawFrame(angle, ratio);
        return picture;
    }

    static QImage drawFrame(int angle, double ratio) {
        QImage frame(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(0, 0, side, side).adjusted(3, 3, -3, -3);
        const QColor accent = Theme::accent();
        QColor track = accent;
        track.setAlphaF(0.2f);
        painter.setPen(QPen(track, 3.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(accent, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -angle * 16, 100 * 16);
        return frame;
    }

    SharedTicker& ticker_;
    Subscription steps_;
    int angle_ = 0;
};

}  // namespace lumenvale
