/*
 * Paints a small capsule with a symbol and one line of localized text, and sizes itself to fit.
 * sizeHint() and paintEvent() share the same font, paddings and icon side, so a change to one of
 * these values moves the measured width and the drawing together.
 */
#include "App/Subtitle/Views/SubtitleStoppingPill.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {
constexpr double stoppingPillIconSide = 11;
constexpr double stoppingPillSpacing = 6;
constexpr double stoppingPillPadding = 10;
QFont stoppingPillFont() { return Theme::font(11.5, Theme::Weight::semibold); }
}  // namespace

SubtitleStoppingPill::SubtitleStoppingPill(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The width is measured once, here; a text that changes later needs the size set again.
    setFixedSize(sizeHint());
}

QString SubtitleStoppingPill::text() const { return qt(localized("收尾保存中")); }

QSize SubtitleStoppingPill::sizeHint() const {
    const double textWidth = QFontMetricsF(stoppingPillFont()).horizontalAdvance(text());
    // The fixed parts take 20 + 11 + 6 = 37. Rounding up keeps the end of the text inside: a text
    // 57.3 wide gives 94.3, so 95.
    const double width = stoppingPillPadding * 2 + stoppingPillIconSide + stoppingPillSpacing + textWidth;
    return {static_cast<int>(std::ceil(width)), height};
}

void SubtitleStoppingPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The inset is half the 0.5 wide outline, which keeps the whole stroke inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.34f));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(QPen(Theme::white(0.1), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, radius, radius);

    const QColor ink = Theme::rgb(235, 235, 245, 0.78);
    // height is the class constant 26, so the icon starts at (26 - 11) / 2 = 7.5.
    const double iconY = (height - stoppingPillIconSide) / 2.0;
    SymbolImages::draw(painter, "tray.and.arrow.down",
                       QRectF(stoppingPillPadding, iconY, stoppingPillIconSide, stoppingPillIconSide), ink);
    painter.setFont(stoppingPillFont());
    painter.setPen(ink);
    const double textX = stoppingPillPadding + stoppingPillIconSide + stoppingPillSpacing;
    painter.drawText(QRectF(textX, 0, width() - textX, height), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace lumenvale
