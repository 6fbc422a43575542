/*
 * Paints one named symbol in a fixed square, in a colour set at construction; setSymbol() swaps
 * the name and queues a repaint.
 */
#include "App/History/Views/WordStats/HistoryWordStatsSymbol.hpp"

#include <QPainter>
#include <cmath>
#include <utility>

#include "App/Views/Icons/SymbolImages.hpp"

namespace lumenvale {

HistoryWordStatsSymbol::HistoryWordStatsSymbol(std::string symbol, double side, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), side_(side), color_(std::move(color)) {
    // A fractional side is rounded up so the drawing is not clipped: 11.5 gives a 12 by 12 widget,
    // still painted at 11.5.
    setFixedSize(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryWordStatsSymbol::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

void HistoryWordStatsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImages::draw(painter, symbol_, QRectF(0, 0, side_, side_), color_);
}

}  // namespace lumenvale
