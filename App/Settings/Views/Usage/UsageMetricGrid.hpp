#pragma once
#include <QWidget>
#include <vector>

#include "App/Settings/Usage/UsageMetric.hpp"

class QGridLayout;

namespace lumenvale {

class UsageMetricCard;

// The usage metric cards in `columns` equal flexible columns, 10 apart, rows 10 apart.
class UsageMetricGrid final : public QWidget {
public:
    explicit UsageMetricGrid(int columns, QWidget* parent = nullptr);

    // Cards are kept while the labels stay the same; a different list builds them anew.
    void setMetrics(const std::vector<UsageMetric>& metrics);
    const std::vector<UsageMetricCard*>& cards() const { return cards_; }

    static constexpr int spacing = 10;

private:
    QGridLayout* grid_;
    int columns_;
    std::vector<UsageMetricCard*> cards_;
};

}  // namespace lumenvale
