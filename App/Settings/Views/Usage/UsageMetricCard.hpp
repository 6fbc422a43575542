#pragma once
#include <QWidget>

#include "App/Settings/Usage/UsageMetric.hpp"

namespace lumenvale {

// One usage metric: its label over its short value; the long value (or the value) is its tooltip.
class UsageMetricCard final : public QWidget {
public:
    explicit UsageMetricCard(UsageMetric metric, QWidget* parent = nullptr);

    void setMetric(UsageMetric metric);
    const UsageMetric& metric() const { return metric_; }

    QSize sizeHint() const override { return {120, minimumHeight}; }
    QSize minimumSizeHint() const override { return {24, minimumHeight}; }

    static constexpr int minimumHeight = 74;
    static constexpr double inset = 12;
    static constexpr double spacing = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UsageMetric metric_;
};

}  // namespace lumenvale
