#pragma once
#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace lumenvale {

// The round marker on the saturation-brightness field: the picked colour in a white ring with a thin dark edge.
// It grows to 1.3 times its size while hovered or dragged, with a damped spring; its 10 px layout never changes.
// It takes no mouse events: the field tracks the pointer and tells it when it is hovered.
class ColorPickerIndicatorCircle final : public QWidget {
public:
    explicit ColorPickerIndicatorCircle(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setDragging(bool dragging);
    void setHovering(bool hovering);
    bool isHovering() const { return hovering_; }
    bool isDragging() const { return dragging_; }
    // The scale drawn now, and the one the spring is heading for.
    double scale() const { return scale_; }
    double targetScale() const;
    // Places the marker's centre at `center` in the parent's coordinates.
    void moveCenterTo(QPointF center);

    // Room for the grown marker, its rings and its shadow.
    static constexpr int side = 26;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateScale();

    QColor color_ = Qt::white;
    bool dragging_ = false;
    bool hovering_ = false;
    double scale_ = 1;
    double fromScale_ = 1;
    QVariantAnimation* animation_;
};

}  // namespace lumenvale
