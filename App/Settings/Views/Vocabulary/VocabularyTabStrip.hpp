#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The vocabulary pane's tabs, sharing the strip's width equally. Each tab's click area reaches 6 points beyond its
// label at either side and 4 above and below, without moving anything. Tab reaches it and Left and Right open the
// neighbouring tab; a screen reader reads it as a list of page tabs and, while it has the focus, is on the open one.
class VocabularyTabStrip final : public QWidget, public AccessibleControl {
public:
    explicit VocabularyTabStrip(std::function<void(std::size_t)> clicked, QWidget* parent = nullptr);

    void setTabs(std::vector<QString> titles, std::size_t selected);
    std::size_t selectedIndex() const { return selected_; }

    QRectF labelRect(std::size_t index) const;
    // The tab a click at `point` reaches: a point on a label is that label's; in a gap, the nearest reaching one.
    std::optional<std::size_t> tabAt(QPointF point) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    int accessibleItemCount() const override { return static_cast<int>(titles_.size()); }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(std::size_t)> clicked_;
    std::vector<QString> titles_;
    std::size_t selected_ = 0;
    std::optional<std::size_t> pressed_;
};

}  // namespace lumenvale
