/*
 * Draws a title that shortens itself to the width it gets, with a pencil icon right behind the
 * text. The live flag takes away the pencil and disables the button, and sizeHint and paintEvent
 * both reserve the pencil's room from that same flag. The full title stays in text(); only the
 * drawn copy is cut.
 */
#pragma once
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/WholeWordElision.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The title as a button: the text, then for a saved recording the pencil that brightens under the pointer.
class HistoryNoteTitleButton final : public QAbstractButton {
public:
    explicit HistoryNoteTitleButton(QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setFont(Theme::font(15, Theme::Weight::semibold));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setLive(bool live) {
        live_ = live;
        setEnabled(!live);
        // The pencil's 17 pixels come or go with the flag, so the layout has to ask for the size
        // again.
        updateGeometry();
        update();
    }
    // WA_Hover repaints on enter and leave.
    bool noteHover() const { return underMouse() && !live_; }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        double width = metrics.horizontalAdvance(text());
        if (!live_) width += 6 + pencilSide;
        // Rounded up, because a width cut down to whole pixels could be just too narrow for the
        // text and elide a title that should fit.
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
    }
    // A minimum width of zero lets a layout squeeze a long title, which is then elided, instead of
    // the title forcing its parent wider.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double pencil = live_ ? 0 : 6 + pencilSide;
        // Below 17 pixels the text's width stops at zero rather than going negative.
        const QRectF textRect(0, 0, std::max(0.0, width() - pencil), height());
        painter.setFont(font());
        painter.setPen(Theme::txPrimary());
        const QFontMetricsF metrics(font());
        // Cut after a whole word, as the rows cut the same note.
        const QString shown = elideWholeWords(text(), metrics, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (live_) return;
        // The pencil follows the text as drawn. In a width of 200 the text may take 183: a title
        // of 120 puts the pencil at 126, and one that fills its room puts it at 189, ending
        // exactly at the edge.
        const double x = std::min(textRect.width(), metrics.horizontalAdvance(shown)) + 6;
        SymbolImages::draw(painter, "square.and.pencil",
                           QRectF(x, (height() - pencilSide) / 2, pencilSide, pencilSide),
                           noteHover() ? Theme::txSecondary() : Theme::txQuat());
    }

private:
    static constexpr double pencilSide = 11;
    bool live_ = false;
};

}  // namespace lumenvale
