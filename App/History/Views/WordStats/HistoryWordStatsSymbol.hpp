#pragma once
#include <QColor>
#include <QWidget>
#include <string>

namespace lumenvale {

// A system symbol drawn at a fixed side; lets the mouse through.
class HistoryWordStatsSymbol final : public QWidget {
public:
    HistoryWordStatsSymbol(std::string symbol, double side, QColor color, QWidget* parent);
    void setSymbol(std::string symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double side_;
    QColor color_;
};

}  // namespace lumenvale
