#include "App/History/Views/TimestampPlaybackChip.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

constexpr int timestampChipSymbolSide = 22;

QFont timestampChipFont() { return Theme::font(11, Theme::Weight::semibold); }

}  // namespace

TimestampPlaybackChip::TimestampPlaybackChip(const QString& timeText, int width, QWidget* parent)
    : QAbstractButton(parent), timeText_(timeText) {
    setFont(timestampChipFont());
    // Never narrower than the time at its natural width: the row aligns the trailing edges, so "1:00:00" reaches
    // into the padding rather than being cut.
    const auto natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(timeText_)));
    setFixedWidth(std::max(width, natural));
    setAttribute(Qt::WA_Hover);
    // Kept out of the window's focus chain: the transcript hands Tab from chip to chip in reading order, as its
    // rows come and go while it scrolls. Named with its time, as every chip plays another sentence.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(qt(localized("播放这一句")));
    Accessibility::name(this, toolTip() + QStringLiteral("，") + timeText_);
    setFixedHeight(timestampChipSymbolSide);
}

bool TimestampPlaybackChip::showsPlaySymbol() const {
    return isEnabled() && (underMouse() || KeyboardFocusRing::surrounds(this));
}

void TimestampPlaybackChip::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void TimestampPlaybackChip::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

QSize TimestampPlaybackChip::sizeHint() const { return {width(), timestampChipSymbolSide}; }

void TimestampPlaybackChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsPlaySymbol()) {
        const QRectF circle(width() - timestampChipSymbolSide, 0, timestampChipSymbolSide, timestampChipSymbolSide);
        QColor fill = Theme::accent();
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        const double glyph = 10.5;
        SymbolImages::draw(painter, "play.fill",
                           QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                           Theme::accent());
        return;
    }
    painter.setPen(Theme::txTertiary());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(timeText_);
    painter.drawText(QPointF(width() - textWidth, metrics.ascent()), timeText_);
}

}  // namespace lumenvale
