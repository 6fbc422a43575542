/*
 * Sizes and paints a rounded text button with an optional symbol before its title. The size hints
 * and the painting use the same padding, icon width and font metrics, so a button at its hinted
 * width shows the whole title at full scale. When it gets less room, fitTitle decides how far the
 * title shrinks and whether it is cut. The enter and leave events only record the hover and ask
 * for a repaint, which turns kind and hover into colours.
 */
#include "App/Views/Controls/PushButton.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

PushButton::PushButton(const QString& title, Kind kind, Shape shape, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), shape_(std::move(shape)) {
    setText(title);
    setFont(Theme::font(titleSize, Theme::Weight::medium));
    setAttribute(Qt::WA_Hover);
    // Each button acts once: a click never gives it the keyboard, so Space after a click cannot repeat the act;
    // Tab reaches it.
    setFocusPolicy(Qt::TabFocus);
    // A Fixed width stays at sizeHint, so in a layout only a full-width button stretches, or
    // shrinks as far as minimumSizeHint.
    setSizePolicy(shape_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    const int height = static_cast<int>(std::lround(frameHeight(shape_.height)));
    setFixedHeight(height);
    if (shape_.minWidth) setMinimumWidth(static_cast<int>(std::ceil(*shape_.minWidth)));
    // An empty action is left unconnected, since calling an empty std::function throws. The
    // connection owns the moved action.
    if (action) QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Hover changes the fill alone, and not at all for the tinted kind. A transparent border makes
// paintEvent skip the outline.
PushButton::Colors PushButton::colors(Kind kind, bool hovered) {
    switch (kind) {
        case Kind::normal:
            return {Theme::txPrimary(), Theme::white(hovered ? 0.08 : 0.03), Theme::white(0.08)};
        case Kind::primary:
            return {QColor(Qt::white), hovered ? Theme::accentHi() : Theme::accent(), QColor(Qt::transparent)};
        case Kind::tinted: return {Theme::accentHi(), Theme::accentSoft(), QColor(Qt::transparent)};
        case Kind::danger: {
            QColor background = Theme::danger();
            background.setAlphaF(hovered ? 0.15f : 0.08f);
            QColor border = Theme::danger();
            border.setAlphaF(0.15f);
            return {Theme::danger(), background, border};
        }
    }
    // Each kind returns above; this is reached only by a value outside the enum.
    return {};
}

// A title 100 wide gets scale 0.9 in a space of 90. In 80 it would need 0.8, which is under the
// floor, so it is drawn at 0.88 and elided.
PushButton::TitleFit PushButton::fitTitle(double textWidth, double available) {
    if (textWidth <= available || textWidth <= 0) return {1, false};
    const double scale = available / textWidth;
    if (scale >= minimumTitleScale) return {scale, false};
    return {minimumTitleScale, true};
}

double PushButton::leadingWidth() const { return shape_.leadingSystemImage ? iconSize + iconSpacing : 0; }

QSize PushButton::sizeHint() const {
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    double width = horizontalPadding * 2 + leadingWidth() + textWidth;
    if (shape_.minWidth) width = std::max(width, *shape_.minWidth);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::lround(frameHeight(shape_.height)))};
}

// Leaves no room for the title: 13 × 2 = 26, or 45 with an icon (12 + 7 more), unless minWidth
// asks for more. Painting copes with the squeeze by shrinking and eliding.
QSize PushButton::minimumSizeHint() const {
    const int minimum = static_cast<int>(std::ceil(horizontalPadding * 2 + leadingWidth()));
    return {shape_.minWidth ? std::max(minimum, static_cast<int>(std::ceil(*shape_.minWidth))) : minimum, height()};
}

void PushButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_ = true;
    update();
}

void PushButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    update();
}

void PushButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button keeps no hover: the pointer may have been over it when it was disabled.
    const Colors look = colors(kind_, hover_ && isEnabled());
    // The opacity applies to what is drawn after it, so it is set before the first fill.
    if (!isEnabled()) painter.setOpacity(Theme::disabledOpacity);
    const QRectF frame(rect());
    QPainterPath background;
    background.addRoundedRect(frame, 6, 6);
    painter.fillPath(background, look.background);
    if (look.border.alpha() > 0) {
        QPainterPath border;
        // Inset by half the pen's width, so the 1 wide line stays inside the widget's edge.
        border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        painter.setPen(QPen(look.border, 1));
        painter.drawPath(border);
    }

    const QRectF content = frame.adjusted(horizontalPadding, verticalPadding(shape_.height), -horizontalPadding,
                                          -verticalPadding(shape_.height));
    QFont titleFont = font();
    const double textWidth = QFontMetricsF(titleFont).horizontalAdvance(text());
    const TitleFit fit = fitTitle(textWidth, std::max(0.0, content.width() - leadingWidth()));
    // Pixel sizes are whole, so the size is rounded down to keep the title within its space: 13 at
    // 0.9 is 11.7 and becomes 11. Qt does not accept a size below 1.
    if (fit.scale < 1) titleFont.setPixelSize(std::max(1, static_cast<int>(std::floor(titleFont.pixelSize() * fit.scale))));
    // Measured again, because eliding and centring need the widths of the shrunk font.
    const QFontMetricsF metrics(titleFont);
    const QString shown = fit.elided ? metrics.elidedText(text(), Qt::ElideRight, content.width() - leadingWidth())
                                     : text();
    // Icon and title are centred together as one group.
    const double labelWidth = leadingWidth() + metrics.horizontalAdvance(shown);
    double x = content.center().x() - labelWidth / 2;
    painter.setPen(look.foreground);
    if (shape_.leadingSystemImage) {
        SymbolImages::draw(painter, *shape_.leadingSystemImage,
                           QRectF(x, content.center().y() - iconSize / 2, iconSize, iconSize), look.foreground);
        x += iconSize + iconSpacing;
    }
    painter.setFont(titleFont);
    // The spare unit of width keeps a rounding difference from clipping the last letter.
    painter.drawText(QRectF(x, frame.top(), labelWidth - leadingWidth() + 1, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace lumenvale
