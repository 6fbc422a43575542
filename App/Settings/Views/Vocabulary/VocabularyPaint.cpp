/*
 * Small painting and styling helpers that keep no state between calls. Those that draw save the
 * painter and restore it, so a caller's pen, font and clip survive. Measurements are rounded up to
 * whole units, which lets layout code add them up and hand the result back to line() as a
 * rectangle.
 */
#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>
#include <cmath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

void VocabularyPaint::box(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                          const QColor& outline, double lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    // A transparent fill is skipped, which lets a caller draw an outline alone.
    if (fill.alpha() > 0) painter.fillPath(path, fill);
    if (lineWidth > 0 && outline.isValid() && outline.alpha() > 0) {
        // A pen straddles its path, so the path moves in by half the width to keep the stroke
        // inside the rectangle. For a width of 0.5 and radius 13, the inset is 0.25 and the radius
        // 12.75.
        const double inset = lineWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                            std::max(0.0, radius - inset));
        painter.setPen(QPen(outline, lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
    painter.restore();
}

void VocabularyPaint::line(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                           const QColor& color, Qt::Alignment alignment) {
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Elided with the metrics of the font being drawn, so the shortened text fits; the single-line
    // flag turns line breaks into spaces.
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
    painter.restore();
}

// Scales the existing opacity rather than replacing it: 0.5 times 0.82 gives 0.41.
QColor VocabularyPaint::withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Rounding up, say 41.2 to 42, keeps a rectangle of this width from eliding the very text it was
// measured for.
double VocabularyPaint::textWidth(const QString& text, const QFont& font) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

double VocabularyPaint::lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

void VocabularyPaint::symbol(QPainter& painter, std::string_view name, const QRectF& rect, double size,
                             const QColor& color) {
    // `size` alone sets the drawn square; the rectangle gives just its centre.
    const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImages::draw(painter, name, target, color);
    painter.restore();
}

void VocabularyPaint::styleField(QLineEdit& field, const QFont& font) {
    field.setFrame(false);
    field.setFont(font);
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::txPrimary());
    palette.setColor(QPalette::Highlight, Theme::selectedTextBackground());
    palette.setColor(QPalette::PlaceholderText, Theme::txTertiary());
    field.setPalette(palette);
    // Without the zero padding the text would start further in than the field's left edge, where
    // callers line it up.
    field.setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
}

void VocabularyPaint::showToolTip(const QHelpEvent& event, const QString& tip, QWidget* widget) {
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // A tooltip reads text that looks like markup as rich text.
    QToolTip::showText(event.globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), widget);
}

}  // namespace lumenvale
