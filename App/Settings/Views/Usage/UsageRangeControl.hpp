#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "App/Settings/Usage/UsageRange.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The four-segment switch of week, month, year and all time. Each 48 × 30 segment answers clicks in 60 × 38 around
// its centre; inside a segment's own pill that segment wins, where two grown areas overlap the nearer one does.
// The widget reaches 2 points beyond its track on either side so the outer segments' grown areas are its own.
// Tab reaches it and Left and Right pick the neighbouring period; a screen reader reads the periods as radio buttons
// and, while it has the focus, is on the chosen one.
class UsageRangeControl final : public QWidget, public AccessibleControl {
public:
    UsageRangeControl(UsageRange range, std::function<void(UsageRange)> choose, QWidget* parent = nullptr);

    void setRange(UsageRange range);
    UsageRange range() const { return range_; }

    QRectF trackRect() const;
    QRectF segmentRect(std::size_t index) const;
    std::optional<UsageRange> segmentAt(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double segmentWidth = 48;
    static constexpr double segmentHeight = 30;
    static constexpr double segmentSpacing = 4;
    static constexpr double inset = 4;
    static constexpr double hitGrowX = 6;
    static constexpr double hitGrowY = 4;
    // How far the widget reaches beyond its track for the outer segments' hit areas.
    static constexpr double overhang = hitGrowX - inset;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    int accessibleItemCount() const override { return static_cast<int>(allUsageRanges.size()); }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void pick(UsageRange range);
    int index() const;

    UsageRange range_;
    std::function<void(UsageRange)> choose_;
};

}  // namespace lumenvale
