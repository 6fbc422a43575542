/*
 * Fixes its size once, at construction, from the measured title, then paints a pale capsule with
 * the symbol and the title at the same offsets that the measurement added up.
 */
#include "App/Settings/Views/General/PermissionStatusBadge.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

PermissionStatusBadge::PermissionStatusBadge(const QString& title, std::string systemImage, const QColor& tint,
                                             QWidget* parent)
    : QWidget(parent), title_(title), systemImage_(std::move(systemImage)), tint_(tint) {
    // The font must be set before the size is fixed: sizeHint() measures the title with font(),
    // and nothing measures it again later.
    setFont(Theme::font(fontSize, Theme::Weight::medium));
    setToolTip(title_);
    setFixedSize(sizeHint());
}

QSize PermissionStatusBadge::sizeHint() const {
    const double text = QFontMetricsF(font()).horizontalAdvance(title_);
    // The parts around the text take 2 × 7 + 12 + 4 = 30 px, so a title 40.3 px wide gives 71.
    // Rounding down would leave the text rectangle narrower than the text.
    return {static_cast<int>(std::ceil(2 * horizontalPadding + symbolSize + spacing + text)), badgeHeight};
}

void PermissionStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    QColor fill = tint_;
    // Scales the tint's own alpha instead of replacing it: an opaque tint fills at 0.12, a
    // half-transparent one at 0.06.
    fill.setAlphaF(tint_.alphaF() * 0.12f);
    painter.fillPath(capsule, fill);

    const double symbolTop = (frame.height() - symbolSize) / 2;
    SymbolImages::draw(painter, systemImage_, QRectF(horizontalPadding, symbolTop, symbolSize, symbolSize), tint_);
    painter.setFont(font());
    painter.setPen(tint_);
    const double textLeft = horizontalPadding + symbolSize + spacing;
    painter.drawText(QRectF(textLeft, 0, frame.width() - textLeft - horizontalPadding, frame.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, title_);
}

}  // namespace lumenvale
