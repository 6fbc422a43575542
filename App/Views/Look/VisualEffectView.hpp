#pragma once
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace lumenvale {

// The backdrop layer behind a translucent window. Linux offers an application no blur of what lies behind its
// window, so this is a dark fill, masked to `cornerRadius` (0 or less: no mask, square corners). A blur turns the
// text behind into soft colour; unblurred, that text would compete with the window's own, so the fill lets through
// only enough (with the window's tint, about a hundredth) that white text behind stays below what an eye tells apart.
class VisualEffectView final : public QWidget {
public:
    explicit VisualEffectView(double cornerRadius = 0, QWidget* parent = nullptr);

    void setCornerRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }
    bool hasMask() const { return cornerRadius_ > 0; }

    static QColor fillColor();
    // The area the fill covers: the rectangle rounded by `cornerRadius`, or the plain rectangle without a mask.
    static QPainterPath maskPath(const QRectF& rect, double cornerRadius);
    // `dirty`: the part of the painter's device being repainted (none: all of it).
    static void paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QRect& dirty = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
};

}  // namespace lumenvale
