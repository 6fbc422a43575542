/*
 * Draws the summary card of a period and holds the range control inside it. The title, total and
 * subtitle are kept as ready strings and painted by hand in a column at the left, while the
 * control is a child widget placed again on each resize. Choices go from the control straight to
 * the callback; new content comes back through setContent.
 */
#include "App/Settings/Views/Usage/UsageHero.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"
#include "App/Settings/Views/Usage/UsageRangeControl.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

UsageHero::UsageHero(UsageRange range, std::function<void(UsageRange)> choose, QWidget* parent)
    : QWidget(parent), control_(new UsageRangeControl(range, std::move(choose), this)), total_(qt(formatMinutes(0))) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Setting the control's range does not call the choose callback, so showing new content cannot
// start another choice.
void UsageHero::setContent(UsageRange range, std::int64_t totalMinutes, const QString& title, const QString& subtitle) {
    control_->setRange(range);
    title_ = title;
    total_ = qt(formatMinutes(totalMinutes));
    subtitle_ = subtitle;
    update();
}

void UsageHero::resizeEvent(QResizeEvent*) {
    // The control is wider than its visible track by an overhang on both sides. At width 600 the
    // track must end at 582, so the widget itself ends at 582 plus the overhang.
    const double trackRight = width() - inset;
    control_->move(static_cast<int>(trackRight - control_->width() + UsageRangeControl::overhang),
                   static_cast<int>(inset));
}

void UsageHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    UsagePanelBackground::paint(painter, QRectF(rect()), 14);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double left = inset;
    // The text gives way to the visible track, not to its overhangs: at width 600 with a track of
    // 200, 600 - 36 - 16 - 200 leaves 348. A very narrow card gives 0, not a negative width.
    const double textWidth =
        std::max(0.0, width() - 2 * inset - spacing - (control_->width() - 2 * UsageRangeControl::overhang));

    const QFont titleFont = Theme::font(12, Theme::Weight::semibold);
    const QRectF titleBox = QFontMetricsF(titleFont).boundingRect(QRectF(left, inset, textWidth, height),
                                                                  Qt::TextWordWrap | Qt::AlignLeft, title_);
    painter.setFont(titleFont);
    painter.setPen(Theme::txTertiary());
    painter.drawText(QRectF(left, inset, textWidth, titleBox.height()), Qt::TextWordWrap | Qt::AlignLeft, title_);

    const QFont totalFont = Theme::font(30, Theme::Weight::bold);
    // The title may wrap, so its measured height sets where the total starts, and the subtitle
    // follows from there.
    const double totalTop = inset + titleBox.height() + 8;
    const double totalHeight = QFontMetricsF(totalFont).height();
    UsageFittedText{total_, totalFont, Theme::txPrimary(), 0.72}.draw(painter,
                                                                       QRectF(left, totalTop, textWidth, totalHeight));

    const QFont subtitleFont = Theme::font(12.5);
    UsageFittedText{subtitle_, subtitleFont, Theme::txSecondary(), 0.86}.draw(
        painter, QRectF(left, totalTop + totalHeight + 5, textWidth, QFontMetricsF(subtitleFont).height()));
}

}  // namespace lumenvale
