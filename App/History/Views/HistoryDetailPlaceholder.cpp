/*
 * Paints a symbol, a title and a hint as one stack, centred in the widget both ways. Everything is
 * measured and fetched again in each paint, so a resize needs no handling of its own and the
 * widget keeps no state.
 */
#include "App/History/Views/HistoryDetailPlaceholder.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryDetailPlaceholder::HistoryDetailPlaceholder(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void HistoryDetailPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString title = QString::fromStdString(localized("选择一条录音"));
    const QString hint = QString::fromStdString(localized("从左侧列表挑一条查看转录"));
    const QFont titleFont = Theme::font(13, Theme::Weight::semibold);
    const QFont hintFont = Theme::font(11.5, Theme::Weight::medium);
    constexpr double symbol = 26;
    constexpr double spacing = 9;
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double hintHeight = QFontMetricsF(hintFont).height();
    const double total = symbol + spacing + titleHeight + spacing + hintHeight;
    // The stack is centred as a whole, then y moves down past each part. In a 400-high widget with
    // text heights of 16 and 14, the total is 74, so the symbol starts at 163, the title at 198
    // and the hint at 223.
    double y = (height() - total) / 2;
    SymbolImages::draw(painter, "waveform", QRectF((width() - symbol) / 2, y, symbol, symbol), Theme::txQuat());
    y += symbol + spacing;
    painter.setFont(titleFont);
    painter.setPen(Theme::txSecondary());
    painter.drawText(QRectF(0, y, width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += titleHeight + spacing;
    painter.setFont(hintFont);
    painter.setPen(Theme::txTertiary());
    painter.drawText(QRectF(0, y, width(), hintHeight), Qt::AlignHCenter | Qt::AlignVCenter, hint);
}

}  // namespace lumenvale
