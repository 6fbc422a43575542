#pragma once
#include <QRectF>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// A picker of segments with a pill that slides to the selected one. The caller owns the selection: a tap reports
// the segment's index through `onSelect`, and the caller sets it back with setSelection. Tab reaches it, Left and
// Right pick the neighbouring segment; a screen reader reads its segments as radio buttons and, while it has the
// focus, is on the selected one.
class SegmentedControl final : public QWidget, public AccessibleControl {
public:
    SegmentedControl(QStringList items, int selection, bool fillsWidth, std::function<void(int)> onSelect,
                     QWidget* parent = nullptr);

    void setSelection(int selection);
    // New titles (counts in them change); the pill moves to the selected segment's new frame at once.
    void setItems(QStringList items);
    const QStringList& items() const { return items_; }
    int selection() const { return selection_; }
    QSize sizeHint() const override;

    // The segment frames for a control of `width` (the natural width when it does not fill).
    std::vector<QRectF> segmentFrames(double width) const;
    // The index the pill sits behind; none when the selection is outside the items.
    static std::optional<int> pillIndex(int selection, int count);
    std::optional<QRectF> pillFrame() const;

    static constexpr double spacing = 2;
    static constexpr double outerPadding = 2;
    static constexpr double segmentHorizontalPadding = 12;
    static constexpr double segmentVerticalPadding = 4;
    static constexpr int slideMilliseconds = 240;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    int accessibleItemCount() const override { return static_cast<int>(items_.size()); }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QStringList items_;
    int selection_;
    bool fillsWidth_;
    std::function<void(int)> onSelect_;
    QVariantAnimation slide_;
    std::optional<QRectF> pill_;
};

}  // namespace lumenvale
