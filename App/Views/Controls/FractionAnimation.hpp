#pragma once
#include <QVariantAnimation>

namespace lumenvale {

// Moves `shown` (a fraction, 0 … 1, that the animation's values write) towards `target`: a running animation that
// already ends there is left alone; a widget not on screen takes the end at once.
inline void animateFractionTo(QVariantAnimation& animation, double& shown, double target, bool onScreen) {
    const double end =
        animation.state() == QAbstractAnimation::Running ? animation.endValue().toDouble() : shown;
    if (end == target) return;
    animation.stop();
    if (!onScreen) {
        shown = target;
        return;
    }
    animation.setStartValue(shown);
    animation.setEndValue(target);
    animation.start();
}

}  // namespace lumenvale
