#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// A strip of hues with a thumb at the picked one. The widget is 4 px taller than the strip it draws so that the
// thumb can overhang it by 2 px at the top and the bottom. A drag (a press already counts) picks the hue under the
// pointer; the vertical position is ignored.
class HueSlider final : public QWidget {
public:
    // `dragged` receives the pointer's x in the strip and the strip's width, at every move and at the release.
    HueSlider(std::vector<SrgbColor> hueGradient, std::function<void(double x, double width)> dragged,
              QWidget* parent = nullptr);

    void setHue(double hue);
    double hue() const { return hue_; }
    // The strip inside the widget, and the thumb over it.
    QRectF stripRect() const;
    QRectF thumbRect() const;

    static constexpr int overhang = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<SrgbColor> hueGradient_;
    std::function<void(double, double)> dragged_;
    double hue_ = 0;
    bool pressed_ = false;
};

}  // namespace lumenvale
