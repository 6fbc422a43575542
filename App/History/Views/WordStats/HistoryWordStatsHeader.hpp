#pragma once
#include <QWidget>

namespace lumenvale {

// The header column of the word-statistics panel, with its rule along the bottom edge.
class HistoryWordStatsHeader final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
