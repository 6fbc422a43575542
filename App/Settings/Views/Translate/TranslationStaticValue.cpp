/*
 * Draws one text that is set at construction and cut only while painting, so text() still returns
 * it whole.
 */
#include "App/Settings/Views/Translate/TranslationStaticValue.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

TranslationStaticValue::TranslationStaticValue(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setFont(Theme::font(fontSize, Theme::Weight::medium));
    setFixedWidth(boxWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TranslationStaticValue::sizeHint() const {
    // The constructor fixes the width alone. With the Fixed size policy a layout takes the height
    // from this hint, one line of the font rounded up.
    return {boxWidth, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

void TranslationStaticValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Theme::txSecondary());
    const QString shown = QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, boxWidth);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
}

}  // namespace lumenvale
