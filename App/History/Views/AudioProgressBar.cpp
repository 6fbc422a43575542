/*
 * Draws the playback position as a track, a fill and a knob, and turns mouse, key and screen
 * reader input into seeks on the shared AudioPlayer. The position is not stored: painting reads
 * the player's values afresh, and a change of time, duration or loaded state only asks for a
 * repaint. During a drag dragFraction_ takes precedence over the player's time, until the release
 * clears it. Keys and the screen reader go through seekTo(), which also reports the new value; the
 * mouse goes through dragChanged() and dragEnded(), which do not.
 */
#include "App/History/Views/AudioProgressBar.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Audio/AudioPlayer.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"

namespace lumenvale {

namespace {

double clampedProgressFraction(double value) {
    // NaN would pass through both comparisons below and come out as NaN, so it becomes 0 first.
    if (std::isnan(value)) return 0;
    return std::min(std::max(value, 0.0), 1.0);
}

}  // namespace

AudioProgressBar::AudioProgressBar(AudioPlayer& audio, Executor& mainExecutor, QWidget* parent)
    : QWidget(parent), audio_(audio) {
    setFixedHeight(barHeight);
    setMinimumWidth(static_cast<int>(knobSize.width()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(false);
    // Tab only: a click seeks without taking the keyboard from where it was.
    setFocusPolicy(Qt::TabFocus);
    // The new value is ignored, as paintEvent() reads the player itself; the auto parameter lets
    // one lambda serve the times and the loaded flag.
    const auto repaint = [this](const auto&) { update(); };
    subscriptions_.push_back(audio_.currentTime().subscribe(mainExecutor, repaint));
    subscriptions_.push_back(audio_.duration().subscribe(mainExecutor, repaint));
    subscriptions_.push_back(audio_.isLoaded().subscribe(mainExecutor, repaint));
}

AudioProgressBar::~AudioProgressBar() = default;

double AudioProgressBar::progress(double currentTime, double duration) {
    // Written as a negation so that a NaN duration, for which > is false, also gives 0. With 30 of
    // 120 seconds the result is 0.25.
    if (!(duration > 0)) return 0;
    return clampedProgressFraction(currentTime / duration);
}

double AudioProgressBar::fraction() const {
    return dragFraction_.value_or(progress(audio_.currentTime().get(), audio_.duration().get()));
}

// Kept half a knob, 10, from either end: at a width of 200 a fraction of 0 gives x = 10 and a
// fraction of 1 gives 190, though the fill runs from 0 to 200.
QPointF AudioProgressBar::knobCentre() const {
    const double w = width();
    const double fill = fraction() * w;
    const double half = knobSize.width() / 2;
    return {std::min(std::max(fill, half), w - half), height() / 2.0};
}

double AudioProgressBar::knobScale() const {
    if (dragFraction_) return 1.12;
    return isHovering_ ? 1.05 : 1.0;
}

void AudioProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(audio_.isLoaded().get() ? 1.0 : 0.4);
    const double w = width();
    const double middle = height() / 2.0;
    const auto capsule = [&](double length, const QColor& color) {
        if (length <= 0) return;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, middle - trackHeight / 2, length, trackHeight), trackHeight / 2,
                            trackHeight / 2);
        painter.fillPath(path, color);
    };
    capsule(w, Theme::white(0.14));
    capsule(fraction() * w, Theme::accent());

    const double scale = knobScale();
    const QSizeF size(knobSize.width() * scale, knobSize.height() * scale);
    const QRectF knob(knobCentre() - QPointF(size.width() / 2, size.height() / 2), size);
    const double radius = 6 * scale;
    QPainterPath shadow;
    // The shadow lies 1 lower and reaches 0.75 further on each side; the radius grows by the same
    // 0.75 to keep its curve parallel to the knob's.
    shadow.addRoundedRect(knob.translated(0, 1).adjusted(-0.75, -0.75, 0.75, 0.75), radius + 0.75, radius + 0.75);
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.25f));
    QPainterPath body;
    body.addRoundedRect(knob, radius, radius);
    painter.fillPath(body, Qt::white);
    QPainterPath border;
    border.addRoundedRect(knob.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.strokePath(border, QPen(QColor::fromRgbF(0, 0, 0, 0.15f), 0.5));
}

void AudioProgressBar::dragChanged(double x) {
    if (!audio_.isLoaded().get()) return;
    // The pointer may leave the bar while the button is held, so x can be negative or above the
    // width. At a width of 200, x = 50 gives 0.25 and x = 230 gives 1.
    const double f = clampedProgressFraction(x / width());
    dragFraction_ = f;
    audio_.seek(f * audio_.duration().get(), false);
    update();
}

void AudioProgressBar::dragEnded() {
    // The drag ends with the gesture even when the audio went away meanwhile; a kept fraction would pin the fill
    // to the old position after the next load.
    const std::optional<double> dragged = std::exchange(dragFraction_, std::nullopt);
    if (audio_.isLoaded().get() && dragged) {
        audio_.seek(clampedProgressFraction(*dragged) * audio_.duration().get(), false);
    }
    update();
}

std::optional<AccessibleControl::Range> AudioProgressBar::accessibleRange() const {
    // With 0.0 as its first argument, max() gives 0 for a negative and for a NaN duration alike.
    return Range{audio_.currentTime().get(), 0, std::max(0.0, audio_.duration().get()), keyStepSeconds};
}

std::optional<QString> AudioProgressBar::accessibleValueText() const { return shownTimes(audio_.currentTime().get()); }

QString AudioProgressBar::shownTimes(double seconds) const {
    const double duration = audio_.isLoaded().get() ? std::max(0.0, audio_.duration().get()) : 0;
    return qt(DurationTextFormatter::compact(seconds)) + QStringLiteral(" / ") +
           qt(DurationTextFormatter::compact(duration));
}

void AudioProgressBar::setAccessibleValue(double seconds) { seekTo(seconds); }

void AudioProgressBar::seekTo(double seconds) {
    const double duration = audio_.duration().get();
    if (!audio_.isLoaded().get() || !(duration > 0) || std::isnan(seconds)) return;
    // clamp() needs a lower bound no greater than the upper one, which the check for a positive
    // duration ensures. The left arrow at 3 seconds asks for -2 and seeks to 0.
    const double target = std::clamp(seconds, 0.0, duration);
    audio_.seek(target, false);
    update();
    Accessibility::valueChanged(this, target);
    // Qt's bridge gives a screen reader a slider's value as a bare number ("53" for 00:53): the times as the bar
    // shows them lead its description, which a reader says when the keyboard arrives, and a seek says them as a
    // notice. The player reports the new time later; the notice says the time sought.
    Accessibility::announce(this, shownTimes(target));
}

void AudioProgressBar::keyPressEvent(QKeyEvent* event) {
    const double now = audio_.currentTime().get();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: seekTo(now - keyStepSeconds); break;
        case Qt::Key_Right:
        case Qt::Key_Up: seekTo(now + keyStepSeconds); break;
        case Qt::Key_Home: seekTo(0); break;
        case Qt::Key_End: seekTo(audio_.duration().get()); break;
        // The base class ignores the other keys, so they pass on to the parent.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void AudioProgressBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragChanged(event->position().x());
}

void AudioProgressBar::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_) dragChanged(event->position().x());
}

void AudioProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    // Only the release that matches a left press ends the drag; another button let go meanwhile
    // leaves it running.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    dragEnded();
}

void AudioProgressBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHovering_ = true;
    update();
}

void AudioProgressBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHovering_ = false;
    update();
}

}  // namespace lumenvale
