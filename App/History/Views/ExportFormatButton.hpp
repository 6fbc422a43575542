/*
 * Provides a checkable button that draws itself, takes its size from fixed paddings and the font,
 * and offers its checked state and its press to a screen reader. The same constants serve
 * sizeHint() and paintEvent(), so the symbol and the label fit the height asked for.
 */
#pragma once
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <string>
#include <utility>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// One of the three format buttons: the symbol above the label, a tinted rounded box when selected. One of them is
// always chosen, so a screen reader reads them as radio buttons, and the arrow keys move the choice.
class ExportFormatButton final : public QAbstractButton, public AccessibleControl {
public:
    ExportFormatButton(const QString& label, std::string symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setText(label);
        setCheckable(true);
        // Exclusivity works by parent: the buttons of one choice need the same parent widget, and
        // a click on the checked one leaves it checked.
        setAutoExclusive(true);
        setFont(Theme::font(11.5, Theme::Weight::medium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The fixed parts come to 9 + 15 + 5 + 9 = 38, so a font line of 14 gives a height of 52.
        const double height = verticalPadding + symbolSide + spacing + metrics.height() + verticalPadding;
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 8,
                static_cast<int>(std::ceil(height))};
    }
    // A minimum width of 0 lets a layout make the button narrower than its label, while the height
    // stays that of the symbol and label.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleStates(QAccessible::State& state) const override {
        state.checkable = true;
        state.checked = isChecked();
    }
    bool hasAccessiblePress() const override { return isEnabled(); }
    // click() emits clicked() as the mouse does, so the connected handlers run; setChecked() would
    // change the mark without them.
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        // The border is stroked inside the box.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, selected ? Theme::accentSoft() : Theme::white(0.05));
        if (selected) painter.strokePath(path, QPen(Theme::accent(), 1));
        const QColor foreground = selected ? Theme::accentHi() : Theme::txSecondary();
        SymbolImages::draw(painter, symbol_, QRectF((width() - symbolSide) / 2, verticalPadding, symbolSide, symbolSide),
                           foreground);
        painter.setFont(font());
        painter.setPen(foreground);
        const QFontMetricsF metrics(font());
        // The label's top is at 9 + 15 + 5 = 29, with the bottom padding of 9 left below it.
        painter.drawText(QRectF(0, verticalPadding + symbolSide + spacing, width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, text());
    }

private:
    static constexpr double verticalPadding = 9;
    static constexpr double symbolSide = 15;
    static constexpr double spacing = 5;
    std::string symbol_;
};

}  // namespace lumenvale
