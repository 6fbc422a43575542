#pragma once
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWidget>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The overlay's large circular progress indicator: an accent arc that turns while it is on screen. It turns in
// steps, a few a second: it stays on screen for the whole of a transcription, and every frame wakes the GUI thread
// and the painter's helper threads.
class HistoryTranscribingSpinner final : public QWidget {
public:
    static constexpr int stepMilliseconds = 250;
    static constexpr int stepDegrees = 45;

    explicit HistoryTranscribingSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(32, 32);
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
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        QColor track = Theme::accent();
        track.setAlphaF(0.2f);
        painter.setPen(QPen(track, 3.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Theme::accent(), 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, -angle_ * 16, 100 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace lumenvale
