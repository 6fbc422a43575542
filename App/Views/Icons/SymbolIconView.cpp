/*
 * Keeps what to draw, its size and its colour, and hands the painting to one of two drawing
 * helpers. Setters store a value and schedule a repaint only when something changes. An engaged
 * lineIcon_ takes precedence over symbol_, which stays stored meanwhile.
 */
#include "App/Views/Icons/SymbolIconView.hpp"

#include <QPainter>

#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"

namespace lumenvale {

SymbolIconView::SymbolIconView(std::string symbol, int frame, double side, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), side_(side) {
    setFixedSize(frame, frame);
}

void SymbolIconView::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void SymbolIconView::setSymbol(std::string symbol) {
    // The same symbol still counts as a change while a line icon covers it, since the line icon
    // has to go.
    if (symbol == symbol_ && !lineIcon_) return;
    symbol_ = std::move(symbol);
    lineIcon_.reset();
    update();
}

void SymbolIconView::setLineIcon(LucideIconKind kind) {
    if (lineIcon_ == kind) return;
    lineIcon_ = kind;
    update();
}

void SymbolIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the icon: a frame of 24 with a side of 14 leaves 5 pixels on each edge.
    const QRectF target((width() - side_) / 2, (height() - side_) / 2, side_, side_);
    if (lineIcon_)
        LucideIcon::draw(painter, *lineIcon_, target, color_);
    else
        SymbolImages::draw(painter, symbol_, target, color_);
}

}  // namespace lumenvale
