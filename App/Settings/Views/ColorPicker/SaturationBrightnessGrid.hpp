#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"

namespace lumenvale {

class ColorPickerIndicatorCircle;

// The square of every saturation (growing to the right) and brightness (growing upward) of one hue, with the marker
// at the picked point. A press already counts as a drag; the drag keeps tracking outside the square. The marker is
// a sibling in the parent, so that it may reach beyond the square's edges.
class SaturationBrightnessGrid final : public QWidget {
public:
    struct Actions {
        std::function<void(ColorPickerGeometry::Point, ColorPickerGeometry::Size)> dragChanged;
        std::function<void(ColorPickerGeometry::Point, ColorPickerGeometry::Size)> dragEnded;
    };

    // `parent` is required: it holds the marker.
    SaturationBrightnessGrid(Actions actions, QWidget* parent);

    void setValues(double hue, double saturation, double brightness, bool isDragging);
    ColorPickerIndicatorCircle* marker() const { return marker_; }
    // The three layers flattened into one picture at the widget's size and `pixelRatio`.
    static QImage fieldImage(double hue, QSize size, double pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMarker();
    void trackHover(QPointF position);
    ColorPickerGeometry::Size fieldSize() const;

    Actions actions_;
    ColorPickerIndicatorCircle* marker_;
    double hue_ = 0;
    double saturation_ = 1;
    double brightness_ = 1;
    bool pressed_ = false;
    QImage field_;
    double fieldHue_ = -1;
};

}  // namespace lumenvale
