#pragma once
#include <QFontMetricsF>
#include <QString>

namespace lumenvale {

// `text` as it fits `width` on one line, cut where a reader expects a break and ended with "…": first after a whole
// part of a line joined with " · " ("已转录 37%…"), then after a whole word, never between a number and the word
// after it ("剩余约 17 …" would read as a different number); a single word too long for the width is cut inside.
QString elideWholeWords(const QString& text, const QFontMetricsF& metrics, double width);

}  // namespace lumenvale
