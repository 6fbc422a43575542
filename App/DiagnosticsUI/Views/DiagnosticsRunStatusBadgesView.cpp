/*
 * Paints up to three rows of rounded badges, each a tinted box with a symbol and a label, and
 * works out the size they need. setBadges replaces the data and asks for a new layout and repaint;
 * sizeHint and paintEvent then both derive their geometry from shownRows, rowWidth and badgeWidth,
 * so the measured and the painted widths agree. Empty rows are dropped before either step and
 * leave no gap.
 */
#include "App/DiagnosticsUI/Views/DiagnosticsRunStatusBadgesView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace {

using BadgesTone = DiagnosticsRunStatusBadges::Tone;

// Scales the alpha the colour already has instead of replacing it: a colour at alpha 0.5 faded by
// 0.1 ends at 0.05.
QColor badgesFaded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// The label keeps the secondary text colour in these tones; the tone itself shows in the symbol,
// the fill and the border.
DiagnosticsRunStatusBadgesView::Colors badgesToned(const QColor& color) {
    return {color, Theme::txSecondary(), badgesFaded(color, DiagnosticsRunStatusBadges::toneFillOpacity),
            badgesFaded(color, DiagnosticsRunStatusBadges::toneBorderOpacity)};
}

}  // namespace

DiagnosticsRunStatusBadgesView::DiagnosticsRunStatusBadgesView(DiagnosticsRunStatusBadges badges, QWidget* parent)
    : QWidget(parent), badges_(std::move(badges)) {
    // badgeWidth measures with the widget's font, so this font decides the size hint as well as
    // the drawing.
    setFont(Theme::font(labelSize, Theme::Weight::medium));
    // The hinted width is a minimum that the layout may exceed, while the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void DiagnosticsRunStatusBadgesView::setBadges(DiagnosticsRunStatusBadges badges) {
    // Equal badges cost neither a layout pass nor a repaint.
    if (badges == badges_) return;
    badges_ = std::move(badges);
    // Both calls are needed: the hint may have changed, and badges of the same size but another
    // tone still need repainting.
    updateGeometry();
    update();
}

DiagnosticsRunStatusBadgesView::Colors DiagnosticsRunStatusBadgesView::colors(BadgesTone tone) {
    switch (tone) {
        case BadgesTone::pass: return badgesToned(Theme::success());
        case BadgesTone::warning: return badgesToned(Theme::warning());
        case BadgesTone::failure: return badgesToned(Theme::danger());
        // Neutral leaves the switch for the return below, which also gives a value outside the
        // enum a result.
        case BadgesTone::neutral: break;
    }
    return {Theme::txQuat(), Theme::txQuat(), Theme::white(DiagnosticsRunStatusBadges::neutralFillOpacity),
            Theme::lineSoft()};
}

const char* DiagnosticsRunStatusBadgesView::symbolName(BadgesTone tone) {
    switch (tone) {
        case BadgesTone::pass: return "checkmark.circle.fill";
        case BadgesTone::warning: return "exclamationmark.triangle.fill";
        case BadgesTone::failure: return "xmark.circle.fill";
        case BadgesTone::neutral: break;
    }
    return "circle";
}

double DiagnosticsRunStatusBadgesView::badgeWidth(const DiagnosticsRunStatusBadges::Badge& badge) const {
    // The fixed part is 2 * 7 + 10.5 + 4 = 28.5, so a label 40 px wide makes a badge of 68.5 px.
    return 2 * horizontalPadding + symbolSize + symbolGap + QFontMetricsF(font()).horizontalAdvance(qt(badge.label));
}

double DiagnosticsRunStatusBadgesView::rowWidth(const std::vector<DiagnosticsRunStatusBadges::Badge>& row) const {
    double width = 0;
    for (const auto& badge : row) width += badgeWidth(badge);
    // The size is unsigned, so subtracting 1 for an empty row would wrap to a huge number; three
    // badges get two gaps, 12 px.
    if (!row.empty()) width += spacing * static_cast<double>(row.size() - 1);
    return width;
}

// The pointers refer into badges_, so the result must not be kept across setBadges.
std::vector<const std::vector<DiagnosticsRunStatusBadges::Badge>*> DiagnosticsRunStatusBadgesView::shownRows() const {
    std::vector<const std::vector<DiagnosticsRunStatusBadges::Badge>*> rows;
    for (const auto* row : {&badges_.coreRow, &badges_.contentRow, &badges_.eventRow}) {
        if (!row->empty()) rows.push_back(row);
    }
    return rows;
}

QSize DiagnosticsRunStatusBadgesView::sizeHint() const {
    const auto rows = shownRows();
    double width = 0;
    for (const auto* row : rows) width = std::max(width, rowWidth(*row));
    const int count = static_cast<int>(rows.size());
    // Two rows need 2 * 24 + 6 = 54 px; without the zero case an empty widget would ask for -6.
    // Rounding the width up keeps a fractional row from being cut.
    return {static_cast<int>(std::ceil(width)), count == 0 ? 0 : count * badgeHeight + (count - 1) * spacing};
}

void DiagnosticsRunStatusBadgesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double top = 0;
    for (const auto* row : shownRows()) {
        // Spare width ends up on the left. In a widget narrower than the row this is negative, and
        // the leftmost badges are cut first.
        double left = width() - rowWidth(*row);
        for (const auto& badge : *row) {
            const Colors look = colors(badge.tone);
            const QRectF box(left, top, badgeWidth(badge), badgeHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.fill);
            painter.drawRoundedRect(box, cornerRadius, cornerRadius);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(look.border, 0.5));
            // The half-pixel pen is centred on its path, so an inset of 0.25 puts the stroke's
            // outer edge on the box edge.
            painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);

            const QRectF symbol(box.left() + horizontalPadding, box.center().y() - symbolSize / 2, symbolSize,
                                symbolSize);
            // When the symbol can't be drawn, a ring in the same colour takes its place; the 0.75
            // inset exceeds half the 1.1 pen, so the ring stays inside the symbol's square.
            if (!SymbolImages::draw(painter, symbolName(badge.tone), symbol, look.symbol)) {
                painter.setPen(QPen(look.symbol, 1.1));
                painter.drawEllipse(symbol.adjusted(0.75, 0.75, -0.75, -0.75));
            }
            painter.setPen(look.label);
            const double textLeft = symbol.right() + symbolGap;
            painter.drawText(QRectF(textLeft, box.top(), box.right() - textLeft, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, qt(badge.label));
            left = box.right() + spacing;
        }
        top += badgeHeight + spacing;
    }
}

}  // namespace lumenvale
