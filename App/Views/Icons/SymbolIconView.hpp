#pragma once
#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

// A small tinted icon centred in a fixed square frame: a symbol name drawn through SymbolImages, or a line icon.
// The rows and hints that show one only set its colour or swap what it draws.
class SymbolIconView final : public QWidget {
public:
    SymbolIconView(std::string symbol, int frame, double side, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    void setSymbol(std::string symbol);
    // Draws the line icon instead of the symbol until setSymbol is called.
    void setLineIcon(LucideIconKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    std::optional<LucideIconKind> lineIcon_;
    double side_;
    QColor color_;
};

}  // namespace lumenvale
