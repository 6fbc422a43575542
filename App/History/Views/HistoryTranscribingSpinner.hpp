#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstddef>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The overlay's large circular progress indicator: an accent arc that turns while it is on screen. It turns in
// steps, a few a second: it stays on screen for the whole of a transcription, and every frame wakes the GUI thread.
// Each step's picture is drawn once and then only copied: Qt's rasteriser hands an antialiased stroke of this size
// to its pool of helper threads and waits for them, so drawing the arc anew woke those threads on every step.
class HistoryTranscribingSpinner final : public QWidget {
public:
    static constexpr int stepMilliseconds = 250;
    static constexpr int stepDegrees = 45;
    static constexpr int side = 32;

    explicit HistoryTranscribingSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(side, side);
        timer_.setInterval(stepMilliseconds);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + stepDegrees) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        // Drawn again for a screen of another scale.
        const double ratio = devicePixelRatioF();
        if (ratio != framesRatio_) {
            frames_ = {};
            framesRatio_ = ratio;
        }
        QImage& frame = frames_[static_cast<std::size_t>(angle_ / stepDegrees)];
        if (frame.isNull()) frame = drawFrame(angle_, ratio);
        QPainter(this).drawImage(0, 0, frame);
    }

private:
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

    QTimer timer_;
    int angle_ = 0;
    std::array<QImage, 360 / stepDegrees> frames_;
    double framesRatio_ = 0;
};

}  // namespace lumenvale
