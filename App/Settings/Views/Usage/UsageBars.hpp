#pragma once
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Settings/Usage/UsageBucket.hpp"
#include "App/Settings/Views/Usage/UsageBarCell.hpp"

namespace lumenvale {

// The row of usage bars, 220 tall, one cell per bucket sharing the width. It keeps no hover or pin of its own: the
// chart card says which bucket is active and which pinned, and hears when the pointer enters or leaves a cell and
// when a cell is clicked.
class UsageBars final : public QWidget {
public:
    using HoverReport = std::function<void(const UsageBucket&, bool inside)>;
    using PinReport = std::function<void(const UsageBucket&)>;

    UsageBars(HoverReport onHover, PinReport onTogglePinned, QWidget* parent = nullptr);

    void setBars(std::vector<UsageBucket> buckets, bool showsInlineValues, std::optional<std::string> activeBucketID,
                 std::optional<std::string> pinnedBucketID);

    struct Layout {
        double gap = 14;
        double barWidth = 5;
        double cellWidth = 0;
    };
    // How `count` buckets share `width`: the gap and largest bar of their count, bars no narrower than 5.
    static Layout layout(std::size_t count, double width);
    std::int64_t maxMinutes() const;
    std::vector<UsageBarCell> cells() const;
    QRectF cellRect(std::size_t index) const;
    // The cell under the point: its full rectangle, beside and above the bar included.
    std::optional<std::size_t> cellAt(const QPointF& point) const;

    QSize sizeHint() const override { return {320, rowHeight}; }
    static constexpr int rowHeight = 220;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pointerAt(std::optional<std::size_t> index);

    HoverReport onHover_;
    PinReport onTogglePinned_;
    std::vector<UsageBucket> buckets_;
    bool showsInlineValues_ = false;
    std::optional<std::string> activeBucketID_;
    std::optional<std::string> pinnedBucketID_;
    // The cell the pointer is in, only to report entering and leaving.
    std::optional<std::size_t> pointerCell_;
};

}  // namespace lumenvale
