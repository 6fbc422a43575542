#pragma once
#include <QWidget>
#include <optional>
#include <vector>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AudioPlayer;
class Executor;

// The player bar's seekable progress: a track, the played fill and a knob, 18 high. A press is a drag of no
// length: every move seeks at once, and the release seeks once more and ends the drag. Tab reaches it; the arrow
// keys seek by keyStepSeconds, Home and End to either end; a screen reader reads and sets the time in seconds, and
// hears the times as the bar shows them when the keyboard reaches it and after each seek by a key or by the reader.
// GUI thread only.
class AudioProgressBar final : public QWidget, public AccessibleControl {
public:
    // Follows the player's announcements on `mainExecutor`, the GUI thread's executor.
    AudioProgressBar(AudioPlayer& audio, Executor& mainExecutor, QWidget* parent = nullptr);
    ~AudioProgressBar() override;

    // The dragged position as a fraction of the width while a drag is under way.
    std::optional<double> dragFraction() const { return dragFraction_; }
    bool isHovering() const { return isHovering_; }
    // The fill's share of the width: the dragged position, else the played share.
    double fraction() const;
    QPointF knobCentre() const;
    double knobScale() const;

    // currentTime / duration within 0…1; 0 for a duration of 0 or less.
    static double progress(double currentTime, double duration);

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    std::optional<Range> accessibleRange() const override;
    void setAccessibleValue(double seconds) override;
    // "00:53 / 04:17", as the player bar shows the times.
    std::optional<QString> accessibleValueText() const override;
    // That text with the played time at `seconds`.
    QString shownTimes(double seconds) const;

    static constexpr int barHeight = 18;
    static constexpr double keyStepSeconds = 5;
    static constexpr double trackHeight = 6;
    static constexpr QSizeF knobSize{20, 12};

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void dragChanged(double x);
    void dragEnded();
    void seekTo(double seconds);

    AudioPlayer& audio_;
    std::optional<double> dragFraction_;
    bool isHovering_ = false;
    bool pressed_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
