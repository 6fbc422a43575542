/*
 * Lays metric cards out row by row and reuses them when it can.
 */
#include "App/Settings/Views/Usage/UsageMetricGrid.hpp"

#include <QGridLayout>

#include "App/Settings/Views/Usage/UsageMetricCard.hpp"

namespace lumenvale {

// At least one column is kept, since setMetrics divides by the count. Equal stretch shares the
// spare width evenly.
UsageMetricGrid::UsageMetricGrid(int columns, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), columns_(std::max(1, columns)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    for (int column = 0; column < columns_; ++column) grid_->setColumnStretch(column, 1);
}

void UsageMetricGrid::setMetrics(const std::vector<UsageMetric>& metrics) {
    bool sameLabels = metrics.size() == cards_.size();
    // The size check comes first and stops the loop, so cards_ is never read past its end. Order
    // counts: the same labels in another order are a different list.
    for (std::size_t index = 0; sameLabels && index < metrics.size(); ++index) {
        sameLabels = cards_[index]->metric().label == metrics[index].label;
    }
    if (sameLabels) {
        for (std::size_t index = 0; index < metrics.size(); ++index) cards_[index]->setMetric(metrics[index]);
        return;
    }
    // Deleting a card also takes it out of the grid layout. Pointers taken earlier from cards()
    // are invalid after this.
    for (auto* card : cards_) delete card;
    cards_.clear();
    for (std::size_t index = 0; index < metrics.size(); ++index) {
        auto* card = new UsageMetricCard(metrics[index], this);
        const int at = static_cast<int>(index);
        // Fills rows from the left: with 3 columns, index 4 goes to row 1, column 1.
        grid_->addWidget(card, at / columns_, at % columns_);
        card->show();
        cards_.push_back(card);
    }
}

}  // namespace lumenvale
