#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <string_view>

class QHelpEvent;
class QLineEdit;
class QWidget;
class QPainter;

namespace lumenvale {

// Drawing helpers shared by the vocabulary pane's views. Every text is drawn as plain text: words are outside
// input, and nothing here reads markup.
namespace VocabularyPaint {

// A rounded rectangle filled with `fill`, its outline `lineWidth` wide drawn inside the edge (none when zero).
void box(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline = {},
         double lineWidth = 0);
// One line of text in `rect`, elided at the end when too long.
void line(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The colour with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);
double textWidth(const QString& text, const QFont& font);
double lineHeight(const QFont& font);
// A symbol of the given point size, centred in `rect`.
void symbol(QPainter& painter, std::string_view name, const QRectF& rect, double size, const QColor& color);

// A borderless one-line field on the panel's own background.
void styleField(QLineEdit& field, const QFont& font);

// Shows `tip` for a tooltip event as plain text, or hides the tooltip when it is empty.
void showToolTip(const QHelpEvent& event, const QString& tip, QWidget* widget);

}  // namespace VocabularyPaint

}  // namespace lumenvale
