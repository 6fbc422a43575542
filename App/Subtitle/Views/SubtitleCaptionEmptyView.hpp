#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "App/Subtitle/SubtitleCaptionStageModel.hpp"

namespace lumenvale {

// What the caption area shows with nothing to show: a tinted badge with the presentation's symbol beside a title
// and its hint lines, centred a little above the middle. The checking badge pulses while `pulsing` is on.
class SubtitleCaptionEmptyView final : public QWidget {
public:
    using Presentation = SubtitleCaptionStageModel::CaptionEmptyPresentation;

    explicit SubtitleCaptionEmptyView(QWidget* parent = nullptr);

    void setPresentation(Presentation presentation, bool pulsing);
    Presentation presentation() const { return presentation_; }
    bool isPulsing() const { return pulse_.isActive(); }

    static QColor tint(Presentation presentation);
    static const char* symbol(Presentation presentation);
    // Scale and opacity of the badge's symbol at pulse phase 0...1 (checking only moves with the phase).
    static double iconScale(Presentation presentation, bool pulsing, double phase);
    static double iconOpacity(Presentation presentation, bool pulsing, double phase);

    static constexpr double badgeSide = 42;
    // The pulse's frame interval: a slow breathing needs no more than about 15 frames a second.
    static constexpr int pulseFrameMilliseconds = 66;
    // Ease-in-out phase 0...1...0 over 2.5 s, `milliseconds` into the pulse.
    static double pulsePhase(qint64 milliseconds);
    static constexpr double maximumWidth = 440;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Presentation presentation_ = Presentation::idle;
    bool pulsing_ = false;
    double phase_ = 1;
    QTimer pulse_;
    QElapsedTimer pulseClock_;
    QRectF badgeRect_;  // where the badge was last painted
};

}  // namespace lumenvale
