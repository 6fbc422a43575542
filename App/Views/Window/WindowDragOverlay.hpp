#pragma once
#include <QWidget>

namespace lumenvale {

// Laid over a whole window: a left press anywhere but a strip along the trailing edge moves the window, unless it
// lands on an enabled control, which gets it. Every other event (hover, scroll, right clicks, keys) passes
// through to the content beneath, as the overlay is transparent for the mouse and watches presses from an
// application event filter.
class WindowDragOverlay final : public QWidget {
public:
    explicit WindowDragOverlay(double excludedTrailingWidth, QWidget* parent = nullptr);
    ~WindowDragOverlay() override;

    void setExcludedTrailingWidth(double width) { excludedTrailingWidth_ = width; }
    double excludedTrailingWidth() const { return excludedTrailingWidth_; }

    // Whether a left press or drag at `x` (the overlay's own coordinates) belongs to the overlay.
    static bool takesPress(double x, double width, double excludedTrailingWidth, bool onEnabledControl);
    // Buttons, sliders, fields and pickers that are enabled, and widgets marked as controls; labels and backgrounds
    // are not controls.
    static bool isEnabledControl(const QWidget* widget);
    // A control the kit paints on a plain widget (an overlay scroll bar) marks itself, since no Qt class tells.
    static void markAsControl(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double excludedTrailingWidth_;
};

}  // namespace lumenvale
