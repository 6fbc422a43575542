#pragma once
#include <QColor>
#include <QWidget>
#include <string>

namespace lumenvale {

// One symbol drawn in a square of `size` px in one colour, as a row's trailing mark or a disclosure chevron.
class SettingsSymbol final : public QWidget {
public:
    SettingsSymbol(std::string symbol, double size, QColor color, QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    const QColor& color() const { return color_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double size_;
    QColor color_;
};

}  // namespace lumenvale
