/*
 * Paints one recording in three columns around the row's vertical centre: date over time, title
 * over source, and the minutes at the right edge. The constructor composes the spoken name once,
 * which is enough because the record has no setter. In paintEvent the date column has a fixed
 * width and the minutes are measured, so the title column takes what is left.
 */
#include "App/Settings/Views/Usage/UsageRecordRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UsageRecordRow::UsageRecordRow(UsageStatsRecord record, QString dateText, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), dateText_(std::move(dateText)) {
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QStringList said{dateText_ + QLatin1Char(' ') + qt(record_.start), qt(record_.title), qt(record_.source)};
    if (record_.bilingual) said << qt(localized("已保存译文"));
    said << qt(formatMinutes(record_.minutes));
    Accessibility::name(this, said.join(QStringLiteral("，")));
}

void UsageRecordRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double centre = height() / 2.0;

    // Date column.
    const QFont dateFont = Theme::font(13, Theme::Weight::bold);
    const QFont timeFont = Theme::font(12);
    const double dateHeight = QFontMetricsF(dateFont).height();
    const double timeHeight = QFontMetricsF(timeFont).height();
    // Both lines and the 4 between them are centred as one block: heights of 16 and 15 in a row of
    // 72 make a block of 35 that starts at 36 - 17.5 = 18.5.
    double top = centre - (dateHeight + 4 + timeHeight) / 2;
    UsageFittedText{dateText_, dateFont, Theme::txPrimary()}.draw(painter,
                                                                   QRectF(horizontalInset, top, dateWidth, dateHeight));
    UsageFittedText{qt(record_.start), timeFont, Theme::txTertiary()}.draw(
        painter, QRectF(horizontalInset, top + dateHeight + 4, dateWidth, timeHeight));

    // Minutes at the right, at their natural width (shrunk only when the row is too narrow).
    const QFont minutesFont = Theme::font(13, Theme::Weight::bold);
    const QString minutes = qt(formatMinutes(record_.minutes));
    const double right = width() - horizontalInset;
    const double titleLeft = horizontalInset + dateWidth + spacing;
    // The flexible space of at least 8 between the title column and the minutes, with the row's spacing each side.
    constexpr double minutesGap = 2 * spacing + 8;
    // At a width of 400 the content ends at 376 and the title starts at 138, so 376 - 138 - 44
    // leaves 194 for title and minutes together. The floor of zero keeps a very narrow row from
    // producing a negative width.
    const double room = std::max(0.0, right - titleLeft - minutesGap);
    const double minutesWidth = std::min(QFontMetricsF(minutesFont).horizontalAdvance(minutes), room);
    UsageFittedText{minutes, minutesFont, Theme::txSecondary(), 0.84, Qt::AlignRight | Qt::AlignVCenter}.draw(
        painter, QRectF(right - minutesWidth, 0, minutesWidth, height()));

    // Minutes 40 wide leave the title 376 - 40 - 44 - 138 = 154; minutes that use up the room
    // leave it zero.
    const double titleWidth = std::max(0.0, right - minutesWidth - minutesGap - titleLeft);
    const QFont titleFont = Theme::font(13.5, Theme::Weight::semibold);
    const QFont sourceFont = Theme::font(12);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double infoHeight = QFontMetricsF(sourceFont).height();
    top = centre - (titleHeight + 5 + infoHeight) / 2;
    UsageFittedText{qt(record_.title), titleFont, Theme::txPrimary()}.draw(
        painter, QRectF(titleLeft, top, titleWidth, titleHeight));
    const QString source = qt(record_.source);
    // Capped at the title column, so a long source cannot run into the minutes. A shorter one
    // keeps its natural width, which lets the mark follow directly after it.
    const double sourceWidth = std::min(QFontMetricsF(sourceFont).horizontalAdvance(source), titleWidth);
    const double infoTop = top + titleHeight + 5;
    UsageFittedText{source, sourceFont, Theme::txTertiary()}.draw(painter,
                                                                  QRectF(titleLeft, infoTop, sourceWidth, infoHeight));
    if (record_.bilingual) {
        const double markLeft = titleLeft + sourceWidth + 8;
        // The mark gets what the source leaves of the title column: of 154, a source 60 wide
        // leaves 86. A source that fills the column would leave -8, which becomes zero.
        UsageFittedText{qt(localized("已保存译文")), Theme::font(12, Theme::Weight::medium), Theme::success()}.draw(
            painter, QRectF(markLeft, infoTop, std::max(0.0, titleLeft + titleWidth - markLeft), infoHeight));
    }
}

}  // namespace lumenvale
