#pragma once
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <vector>

class QPainter;

namespace lumenvale {

// The ring around the control the keyboard reaches: a 2 px accent-green line 2 px outside the control, with a dark
// hairline outside it so that it reads on the dark windows and on a light caption background alike. It shows once
// Tab or Shift+Tab moved the focus in a window and goes away at the next mouse press there, as a pointer user never
// needs it. One ring per window, laid over the window's content and transparent to the pointer.
class KeyboardFocusRing final : public QWidget {
public:
    // Called by the application-wide filter of the widget kit (Accessibility::install) with every event a widget
    // gets: follows focus changes and mouse presses. Answers whether the event was consumed (a press key on a
    // Tab-only control whose focus shows nowhere).
    static bool applicationEvent(QWidget* widget, QEvent* event);
    // Shows the ring around a control the keyboard reached.
    static void showAround(QWidget* widget);
    // The ring of `window`, null while it has none.
    static KeyboardFocusRing* of(const QWidget* window);

    // Whether the keyboard brought the focus to `widget` and the ring shows around it.
    static bool surrounds(const QWidget* widget);
    // The control the ring surrounds; null while hidden.
    QWidget* target() const { return target_; }
    // The ring's outer rectangle around a control's rectangle.
    static QRectF ringRect(const QRectF& control);

    static constexpr double gap = 1;
    static constexpr double width = 2;
    static constexpr double hairline = 1;
    static constexpr double radius = 6;
    static QColor color();
    static QColor hairlineColor();
    // Draws the ring for a control at `control` (in the painter's coordinates).
    static void paint(QPainter& painter, const QRectF& control);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardFocusRing(QWidget* window);

    void follow(QWidget* target);
    void hideRing();
    void place();

    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace lumenvale
