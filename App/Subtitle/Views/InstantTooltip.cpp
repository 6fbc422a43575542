/*
 * Shows a single line of help text in a capsule, inside a widget with a margin that leaves room
 * for the shadow. setText measures the text and resizes the widget, while placeCapsule and
 * capsuleTopLeft translate between the capsule's corner and the widget's position, so callers can
 * ignore the margin. Measuring and painting take their font from the same helper, which keeps the
 * capsule matched to its text.
 */
#include "App/Subtitle/Views/InstantTooltip.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

QFont instantTooltipFont() { return Theme::font(14, Theme::Weight::semibold); }

}  // namespace

QSizeF ToolbarTooltipMetrics::size(const QString& text) {
    const QFontMetricsF metrics(instantTooltipFont());
    // A text 80.3 px wide with a 17 px line height gives 117 by 33.
    return QSizeF(std::ceil(metrics.horizontalAdvance(text) + 36), std::ceil(metrics.height() + 16));
}

InstantTooltip::InstantTooltip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void InstantTooltip::setText(const QString& text) {
    text_ = text;
    // Its ideal size: never squeezed or wrapped by the room around it.
    capsule_ = ToolbarTooltipMetrics::size(text);
    const QPointF keep = capsuleTopLeft();
    setFixedSize(static_cast<int>(std::ceil(capsule_.width())) + 2 * shadowMargin,
                 static_cast<int>(std::ceil(capsule_.height())) + 2 * shadowMargin);
    placeCapsule(keep);
    update();
}

void InstantTooltip::placeCapsule(const QPointF& topLeft) {
    // The corner is rounded before the margin comes off: x = 100.6 becomes 101 and the widget
    // moves to 93. capsuleTopLeft then reports 101, not 100.6.
    move(static_cast<int>(std::lround(topLeft.x())) - shadowMargin,
         static_cast<int>(std::lround(topLeft.y())) - shadowMargin);
}

QPointF InstantTooltip::capsuleTopLeft() const { return QPointF(x() + shadowMargin, y() + shadowMargin); }

void InstantTooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF capsule(shadowMargin, shadowMargin, capsule_.width(), capsule_.height());
    const double radius = capsule.height() / 2;

    // The shadow: black at 0.45, blurred over about 4 px, 2 px down; drawn as widening rings of falling opacity.
    const QRectF shadow = capsule.translated(0, 2);
    constexpr int rings = 4;
    // The rings overlap, each filled at 0.45 / 5 = 0.09, so the shadow is four layers deep near
    // the capsule and one at its rim. The widest ring reaches 4 + 2 = 6 px below the capsule,
    // within the 8 px margin; a larger spread would be clipped.
    for (int ring = rings; ring >= 1; --ring) {
        QPainterPath path;
        const QRectF spread = shadow.adjusted(-ring, -ring, ring, ring);
        path.addRoundedRect(spread, radius + ring, radius + ring);
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, static_cast<float>(0.45 / (rings + 1))));
    }

    QPainterPath body;
    body.addRoundedRect(capsule, radius, radius);
    painter.fillPath(body, Theme::rgb(43, 43, 48));
    constexpr double borderWidth = 0.6;
    const double inset = borderWidth / 2;
    QPainterPath border;
    // Inset by half the pen width, so the stroke stays inside the body.
    border.addRoundedRect(capsule.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setPen(QPen(Theme::white(0.2), borderWidth));
    painter.drawPath(border);

    painter.setFont(instantTooltipFont());
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace lumenvale
