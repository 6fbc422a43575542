/*
 * Paints a tinted rounded square with a thin border, and on it an icon above a caption. The layout
 * comes from HistoryEmpty::side rather than from the widget's current size, so the button has to
 * be kept at that side for the picture to fit.
 */
#pragma once
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include "App/History/Views/HistoryEmpty.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// The start button of the empty history: the microphone over "开始录音".
class HistoryEmptyStartButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override { return QSize(HistoryEmpty::side, HistoryEmpty::side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, HistoryEmpty::side, HistoryEmpty::side);
        QPainterPath shape;
        shape.addRoundedRect(square, 24, 24);
        painter.fillPath(shape, Theme::rgb(33, 187, 84, 0.1));
        // Half a pixel in on each side, with the radius reduced to match, the one-pixel border
        // lies wholly inside the square and isn't clipped at the widget's edge.
        QPainterPath inner;
        inner.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 23.5, 23.5);
        painter.setPen(QPen(Theme::rgb(33, 187, 84, 0.25), 1));
        painter.drawPath(inner);
        const QFont font = Theme::font(14, Theme::Weight::bold);
        const double textHeight = QFontMetricsF(font).height();
        // Centres icon, gap and caption as one block: with a text height of 20 the block is 68,
        // top is 32 and the caption starts at 80.
        const double top = (HistoryEmpty::side - (36 + 12 + textHeight)) / 2;
        SymbolImages::draw(painter, "mic.fill", QRectF((HistoryEmpty::side - 36) / 2, top, 36, 36), Theme::accent());
        painter.setFont(font);
        painter.setPen(Theme::accent());
        painter.drawText(QRectF(0, top + 48, HistoryEmpty::side, textHeight), Qt::AlignCenter,
                         QString::fromStdString(localized("开始录音")));
    }
};

}  // namespace lumenvale
