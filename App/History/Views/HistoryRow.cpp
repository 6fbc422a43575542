/*
 * Works out the geometry of one row in a list of recordings and draws it, keeping no state between
 * calls. The rectangles build on one another: bodyRect() insets the row, durationRect() and
 * translationMarkRect() inset the body, and statusLineRect() starts from the mark. paint() places
 * its content with the same helpers, so a tooltip test or a partial repaint that uses them matches
 * the pixels drawn. Results are in the coordinates of the row rectangle passed in.
 */
#include "App/History/Views/HistoryRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "App/History/Views/RecDot.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/Look/WholeWordElision.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale::HistoryRow {

namespace {

// Also the height of the note line, whether or not a mark is drawn.
constexpr double markSide = 15;
constexpr double dotSpacing = 11;

}  // namespace

// The first match wins, so the combined case has to come before its two parts. Hover shows only on
// a row that is neither selected nor live, and only selected rows get a border.
Background background(bool selected, bool live, bool hover) {
    if (selected && live) return {Theme::rgb(0xFF, 0x3B, 0x30, 0.12), Theme::rgb(0xFF, 0x3B, 0x30, 0.35)};
    if (selected) return {Theme::rgb(33, 187, 84, 0.10), Theme::rgb(33, 187, 84, 0.16)};
    if (live) return {Theme::rgb(0xFF, 0x45, 0x3A, 0.055), std::nullopt};
    if (hover) return {Theme::bgHover(), std::nullopt};
    return {Qt::transparent, std::nullopt};
}

QString noteText(const HistoryItem& item) { return item.note.empty() ? qt(localized("无备注")) : qt(item.note); }

QString singleLine(QString text) {
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space; replacing the characters
    // singly would leave two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) {
        text.replace(lineBreak, QLatin1Char(' '));
    }
    return text;
}

double noteOpacity(const HistoryItem& item) { return item.note.empty() ? 0.55 : 0.88; }

QRectF bodyRect(const QRectF& rowRect) { return rowRect.adjusted(outerMargin, 0, -outerMargin, 0); }

// In a row 300 wide the body runs from 8 to 292, its content from 26 to 274, and the duration
// column from 208 to 274.
QRectF durationRect(const QRectF& rowRect) {
    const QRectF body = bodyRect(rowRect).adjusted(innerPadding, 0, -innerPadding, 0);
    return QRectF(body.right() - durationWidth, body.top(), durationWidth, body.height());
}

// Valid for rows without a translation too: paint() takes the text's left edge and both lines'
// heights from it.
QRectF translationMarkRect(const QRectF& rowRect) {
    const QRectF body = bodyRect(rowRect).adjusted(innerPadding, 0, -innerPadding, 0);
    const double textLeft = body.left() + RecDot::diameter + dotSpacing;
    // Two lines, 2 apart, centred: the time (13.5) over the note line (15 high with the mark).
    const double timeHeight = QFontMetricsF(Theme::font(13.5)).height();
    // With a time 18 high in a row from 0 to 54, the block is 35 high and starts at 9.5; the
    // mark's top is then 29.5.
    const double top = body.center().y() - (timeHeight + 2 + markSide) / 2 + timeHeight + 2;
    return QRectF(textLeft, top, markSide, markSide);
}

QRect statusLineRect(const QRectF& rowRect) {
    const QRectF mark = translationMarkRect(rowRect);
    const QRectF body = bodyRect(rowRect).adjusted(innerPadding, 0, -innerPadding, 0);
    // The same right edge as textRight in paint(), with a gap of 4 before the duration; the two
    // must change together.
    const double right = body.right() - durationWidth - 4;
    // The note's font is a little taller than the mark: its glyphs reach past the line's box by a pixel or two.
    return QRectF(mark.left(), mark.top(), right - mark.left(), mark.height()).adjusted(-1, -3, 1, 3).toAlignedRect();
}

QFont noteFont() { return Theme::font(11); }

QString noteLine(const HistoryItem& item, double width, const std::optional<QString>& status,
                 const std::optional<QString>& shorterStatus) {
    // One line: line breaks of the note are shown as spaces, the rest cut after a whole word with an ellipsis.
    const QFontMetricsF metrics(noteFont());
    QString note = status ? *status : singleLine(noteText(item));
    // The shorter status is not measured in its turn: if it is too wide as well, the elision below
    // cuts it.
    if (status && shorterStatus && metrics.horizontalAdvance(note) > width) note = *shorterStatus;
    return elideWholeWords(note, metrics, width);
}

void paint(QPainter& painter, const QRectF& rowRect, const HistoryItem& item, bool selected, bool hover,
           const std::optional<QString>& status, const std::optional<QString>& shorterStatus) {
    // The list draws its rows with one painter, so the pen, brush, font and antialiasing set here
    // must not carry over to the next entry.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect(rowRect);
    const Background look = background(selected, item.live, hover);
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);
    painter.fillPath(shape, look.fill);
    if (look.border) {
        QPainterPath inner;
        // A 0.5 pen straddles its path. Moving the path in by 0.25 keeps the whole stroke inside
        // the fill, and the radius shrinks from 7 to 6.75 to stay concentric.
        inner.addRoundedRect(body.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);
        painter.setPen(QPen(*look.border, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inner);
    }

    const QRectF content = body.adjusted(innerPadding, 0, -innerPadding, 0);
    RecDot::paint(painter, QPointF(content.left() + RecDot::diameter / 2, content.center().y()), item.live);

    const QRectF mark = translationMarkRect(rowRect);
    const double textLeft = mark.left();
    const double textRight = content.right() - durationWidth - 4;
    // Must be the font translationMarkRect() measures, or the time no longer sits 2 above the note
    // line.
    const QFont timeFont = Theme::font(13.5);
    const double timeHeight = QFontMetricsF(timeFont).height();
    painter.setFont(timeFont);
    painter.setPen(Theme::txPrimary());
    painter.drawText(QRectF(textLeft, mark.top() - 2 - timeHeight, textRight - textLeft, timeHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, qt(item.time));

    double noteLeft = textLeft;
    if (item.hasBilingualTranscript) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft());
        painter.drawEllipse(mark);
        const double side = 9.5;
        LucideIcon::draw(painter, LucideIconKind::languages,
                         QRectF(mark.center().x() - side / 2, mark.center().y() - side / 2, side, side),
                         Theme::accentHi());
        // The mark's 15 and the gap of 5 leave the note 20 less width.
        noteLeft = mark.right() + 5;
    }
    painter.setFont(noteFont());
    QColor noteColor = Theme::txPrimary();
    noteColor.setAlphaF(static_cast<float>(noteOpacity(item)));
    painter.setPen(status ? Theme::accentHi() : noteColor);
    // A very narrow row would otherwise give a negative width.
    const double noteWidth = std::max(0.0, textRight - noteLeft);
    painter.drawText(QRectF(noteLeft, mark.top(), noteWidth, mark.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     noteLine(item, noteWidth, status, shorterStatus));

    const QRectF duration = durationRect(rowRect);
    if (item.live) {
        painter.setFont(Theme::font(11, Theme::Weight::semibold));
        painter.setPen(Theme::danger());
        painter.drawText(duration, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("REC"));
    } else {
        painter.setFont(Theme::font(13));
        painter.setPen(Theme::txPrimary());
        painter.drawText(duration, Qt::AlignRight | Qt::AlignVCenter, qt(item.dur));
    }
    painter.restore();
}

}  // namespace lumenvale::HistoryRow
