#pragma once
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "App/Settings/DoubleBinding.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Window/BackgroundDragQuery.hpp"

namespace lumenvale {

// The slider of every numeric setting: a thin track, an accent fill and a white thumb, 24 px high. A press anywhere
// on it, and every move of the drag that follows, writes the value under the pointer through the binding (also when
// it equals the current one); the release writes nothing. The value is read back from the binding whenever the
// slider paints, so an outside change shows on the next repaint. A press on it never moves the window. Tab reaches
// it; the arrow keys move it by a step, Page Up and Page Down by a tenth of the range, Home and End to its ends.
class SettingsSlider final : public QWidget, public BackgroundDragQuery, public AccessibleControl {
public:
    struct Dimensions {
        double trackHeight = 6;
        double thumbWidth = 28;
        double thumbHeight = 16;
    };

    SettingsSlider(DoubleBinding value, double lower, double upper, double step, Dimensions dimensions,
                   QWidget* parent = nullptr);

    bool isDragging() const { return dragging_; }
    bool isHovering() const { return hovering_; }
    // The thumb's scale now (animated towards 1.06 while dragging, 1.03 while hovered, else 1).
    double thumbScale() const { return thumbScale_; }
    static double targetThumbScale(bool dragging, bool hovering);

    double trackWidth() const;
    double fillWidth() const;
    double thumbCentre() const;

    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    std::optional<Range> accessibleRange() const override;
    void setAccessibleValue(double value) override;
    std::optional<QString> accessibleValueText() const override;
    // What a screen reader reads as the value: the text the row shows beside the slider.
    void setValueText(std::function<QString()> text) { valueText_ = std::move(text); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateValue(double x);
    // Writes `value` snapped to the step inside the range, and tells a screen reader.
    void writeValue(double value);
    void setDragging(bool dragging);
    void animateThumb(int milliseconds);

    DoubleBinding value_;
    double lower_;
    double upper_;
    double step_;
    Dimensions dimensions_;
    bool dragging_ = false;
    bool hovering_ = false;
    double thumbScale_ = 1;
    QVariantAnimation thumbAnimation_;
    std::function<QString()> valueText_;
};

}  // namespace lumenvale
