#include "App/Views/Look/WholeWordElision.hpp"

#include <QChar>
#include <QStringView>

namespace lumenvale {

namespace {

const QChar wholeWordEllipsis(0x2026);

bool isNumberWord(QStringView word) {
    bool digit = false;
    for (const QChar c : word) {
        if (c.isDigit()) {
            digit = true;
        } else if (c != u'.' && c != u',' && c != u'%' && c != u':') {
            return false;
        }
    }
    return digit;
}

}  // namespace

QString elideWholeWords(const QString& text, const QFontMetricsF& metrics, double width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const auto fits = [&](QStringView kept) {
        return metrics.horizontalAdvance(kept.toString() + wholeWordEllipsis) <= width;
    };
    // Whole parts of a line joined with " · ", the longest first.
    static const QString joint = QStringLiteral(" · ");
    for (qsizetype at = text.lastIndexOf(joint); at > 0; at = text.lastIndexOf(joint, at - 1)) {
        if (fits(QStringView(text).first(at))) return text.first(at) + wholeWordEllipsis;
    }
    // Whole words, never a number without the word after it.
    for (qsizetype at = text.lastIndexOf(u' '); at > 0; at = text.lastIndexOf(u' ', at - 1)) {
        const QStringView kept = QStringView(text).first(at).trimmed();
        if (kept.isEmpty() || kept.endsWith(u'·')) continue;
        const qsizetype wordStart = kept.lastIndexOf(u' ') + 1;
        if (isNumberWord(kept.sliced(wordStart))) continue;
        if (fits(kept)) return kept.toString() + wholeWordEllipsis;
    }
    // One word too long for the width: cut inside it, never wider than the width (Qt's own cut may run a fraction
    // of a pixel over it).
    QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    while (cut.size() > 1 && metrics.horizontalAdvance(cut) > width) cut = cut.first(cut.size() - 2) + wholeWordEllipsis;
    return cut;
}

}  // namespace lumenvale
