/*
 * Keeps the whole text apart from what the label displays: setFullText stores it, and refit picks
 * and cuts the string that suits the current width. Refit runs again after a resize or font
 * change.
 */
#include "App/Views/Controls/ElidedLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

namespace lumenvale {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text, const QString& shorter) {
    // Equal texts alone do not end the call: if the label shows nothing for a non-empty text, it
    // is fitted again.
    if (text == full_ && shorter == shorter_ && !QLabel::text().isEmpty() == !text.isEmpty()) return;
    full_ = text;
    shorter_ = shorter;
    setAccessibleName(text);
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Measured from the whole text; a hint taken from the cut one would never ask for the room
    // back.
    return {fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refit();
}

void ElidedLabel::refit() {
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QString& fitting = shorter_.isEmpty() || fontMetrics().horizontalAdvance(full_) <= room ? full_ : shorter_;
    const QString shown = fontMetrics().elidedText(fitting, Qt::ElideRight, room);
    if (shown != text()) setText(shown);
}

}  // namespace lumenvale
