#pragma once
#include <QWidget>

#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"

class QLabel;

namespace lumenvale {

class HistoryWordStatsSymbol;

// The live, no-source and nothing-countable states of the word-statistics panel.
class HistoryWordStatsPlaceholder final : public QWidget {
public:
    explicit HistoryWordStatsPlaceholder(QWidget* parent);
    void show(const HistoryWordStatsPanelModel::Placeholder& placeholder);
    QLabel* title() const { return title_; }

private:
    HistoryWordStatsSymbol* symbol_;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace lumenvale
