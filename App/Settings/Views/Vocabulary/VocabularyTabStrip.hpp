#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace lumenvale {

// The vocabulary pane's tabs, sharing the strip's width equally. Each tab's click area reaches 6 points beyond its
// label at either side and 4 above and below, without moving anything.
class VocabularyTabStrip final : public QWidget {
public:
    explicit VocabularyTabStrip(std::function<void(std::size_t)> clicked, QWidget* parent = nullptr);

    void setTabs(std::vector<QString> titles, std::size_t selected);
    std::size_t selectedIndex() const { return selected_; }

    QRectF labelRect(std::size_t index) const;
    // The tab a click at `point` reaches: a point on a label is that label's; in a gap, the nearest reaching one.
    std::optional<std::size_t> tabAt(QPointF point) const;

protected:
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
