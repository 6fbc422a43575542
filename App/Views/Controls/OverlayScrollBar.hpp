#pragma once
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

class QAbstractScrollArea;
class QScrollBar;

namespace lumenvale {

class LumenvaleHostWindow;

// The one scroll bar of the dark views: a thin thumb over the right edge of a scroll area, in place of its classic
// bar. It reads the area's own vertical range, so the thumb always covers the part of the content in view. It shows
// while the person scrolls or the pointer is over the area, then fades; its thumb can be dragged and a click on the
// track pages. It stays hidden while the content fits and while the person resizes its window.
class OverlayScrollBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 16;
    static constexpr int thumbWidth = 6;
    // From the right edge to the thumb: clear of a window's edge grips, so a press on the thumb drags it.
    static constexpr int edgeInset = 8;
    static constexpr int minimumThumbLength = 24;
    static constexpr int trackInset = 2;
    static constexpr int holdMilliseconds = 800;
    static constexpr int fadeMilliseconds = 250;

    explicit OverlayScrollBar(QAbstractScrollArea& area);

    // In this widget's coordinates.
    QRect thumbRect() const;
    double opacity() const { return opacity_; }
    // Runs from the last scroll (or the pointer leaving) until the bar is gone.
    QVariantAnimation& fade() { return fade_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QScrollBar* bar() const;
    bool scrollable() const;
    QRect track() const;
    void place();
    void reveal();
    void settle();
    void setLiveResizing(bool resizing);
    void checkPresence();
    void watchWindow();
    void followHostWindow();

    // Read only as widgets: while the area is destroyed its scroll-area part goes first, and its children (this bar,
    // the viewport, the scroll bar) go after it, still sending events to this filter. The area is the parent, so it
    // outlives this bar; the scroll bar is checked for what it still is on each read.
    QWidget* const area_;
    QPointer<QWidget> viewport_;
    QPointer<QObject> bar_;
    QVariantAnimation fade_;
    // The area's window, whose moves are watched while the pointer is over the area.
    QPointer<QWindow> watchedWindow_;
    double opacity_ = 0;
    bool hovered_ = false;
    bool dragging_ = false;
    bool liveResizing_ = false;
    int dragOffset_ = 0;
    // The window holding the area, which says when a drag on its edge resizes it.
    QPointer<LumenvaleHostWindow> hostWindow_;
    QMetaObject::Connection hostResize_;
};

// Gives `area` an overlay scroll bar (owned by the area) and turns its classic bars off.
OverlayScrollBar* installOverlayScrollBar(QAbstractScrollArea& area);

}  // namespace lumenvale
