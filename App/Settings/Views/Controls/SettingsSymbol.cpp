/*
 * Paints one named symbol at its exact size, centred in a fixed square whose side is rounded up to
 * whole pixels.
 */
#include "App/Settings/Views/Controls/SettingsSymbol.hpp"

#include <QPainter>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"

namespace lumenvale {

SettingsSymbol::SettingsSymbol(std::string symbol, double size, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
    setFixedSize(sizeHint());
    // Mouse events pass through to what lies beneath, so the symbol takes no clicks from its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSymbol::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

QSize SettingsSymbol::sizeHint() const {
    // A size of 13.5 gives a 14 px square, in which paintEvent leaves 0.25 px on each side.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SettingsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImages::draw(painter, symbol_, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_), color_);
}

}  // namespace lumenvale
