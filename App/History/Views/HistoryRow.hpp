#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

#include "App/History/Shared/HistoryItem.hpp"

class QPainter;

namespace lumenvale {


// One recording in the sidebar, live row included: dot, start time, translation mark and note on the left, the
// duration or "REC" in a 66-point column on the right, over a rounded highlight 8 points in from the sidebar's
// edges. Drawn by the list for the rows in sight only; texts of the recording are drawn as plain text.
namespace HistoryRow {

inline constexpr double height = 54;
inline constexpr double outerMargin = 8;
inline constexpr double innerPadding = 18;
inline constexpr double durationWidth = 66;
inline constexpr double cornerRadius = 7;

struct Background {
    QColor fill;
    std::optional<QColor> border;  // 0.5 wide, inside
};
Background background(bool selected, bool live, bool hover);

// The text under the note line: the note as stored, or "无备注" for an empty one.
QString noteText(const HistoryItem& item);
double noteOpacity(const HistoryItem& item);
// A note on one line, as the row and the detail's title show it: each line break becomes a space.
QString singleLine(QString text);

// The highlight's rectangle inside a row's full-width rectangle.
QRectF bodyRect(const QRectF& rowRect);
// Where the translation mark sits, for its tooltip.
QRectF translationMarkRect(const QRectF& rowRect);
QRectF durationRect(const QRectF& rowRect);
// The pixels the note line (or the status in its place) may touch, the translation mark's beside it: what a change
// of the status alone repaints.
QRect statusLineRect(const QRectF& rowRect);

QFont noteFont();
// The note line as a row of `width` shows it: `status` in the note's place when given, `shorterStatus` where
// `status` does not fit whole; cut after a whole word.
QString noteLine(const HistoryItem& item, double width, const std::optional<QString>& status,
                 const std::optional<QString>& shorterStatus);

// `status`, when given, takes the note line's place in the accent colour: how far the recording's transcription in
// flight has got. Where it does not fit whole (a row with the translation mark is narrower), `shorterStatus` is
// drawn instead, so the time left stays in view.
void paint(QPainter& painter, const QRectF& rowRect, const HistoryItem& item, bool selected, bool hover,
           const std::optional<QString>& status = std::nullopt,
           const std::optional<QString>& shorterStatus = std::nullopt);

}  // namespace HistoryRow

}  // namespace lumenvale
