/*
 * Shows a text right-aligned in a slot of fixed width, broken into lines the widget works out
 * itself. The text, its font and the width decide the lines, the height follows from their count,
 * and painting asks for the same lines again, so the measured height fits what is drawn. No lines
 * are cached, so a new value has to go through setValue, which brings font, height and picture up
 * to date together.
 */
#include "App/Settings/Views/Translate/TranslationRowValue.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

TranslationRowValue::TranslationRowValue(const QString& text, bool isPlaceholder, double width, QWidget* parent)
    : QWidget(parent), text_(text), isPlaceholder_(isPlaceholder), width_(static_cast<int>(std::lround(width))) {
    setFixedWidth(width_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(text, isPlaceholder);
}

void TranslationRowValue::setValue(const QString& text, bool isPlaceholder) {
    text_ = text;
    isPlaceholder_ = isPlaceholder;
    setFont(Theme::font(fontSize, isPlaceholder ? Theme::Weight::regular : Theme::Weight::medium));
    // The height is measured with the font set just above. In the other order it would belong to
    // the old weight, which can wrap the text differently.
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

QStringList TranslationRowValue::lines() const {
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width_);
        // With maximumLines at 2 this holds on the second pass, when one line is already stored.
        if (lines.size() == maximumLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = text_.mid(line.textStart()).trimmed();
            lines << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width_);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize TranslationRowValue::sizeHint() const {
    const qsizetype count = std::max<qsizetype>(1, lines().size());
    const double lineHeight = QFontMetricsF(font()).height();
    return {width_, static_cast<int>(std::ceil(count * lineHeight + (count - 1) * lineSpacing))};
}

void TranslationRowValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(isPlaceholder_ ? Theme::txTertiary() : Theme::txSecondary());
    const double lineHeight = QFontMetricsF(font()).height();
    double y = 0;
    for (const QString& line : lines()) {
        painter.drawText(QRectF(0, y, width_, lineHeight), Qt::AlignRight | Qt::AlignVCenter, line);
        y += lineHeight + lineSpacing;
    }
}

}  // namespace lumenvale
