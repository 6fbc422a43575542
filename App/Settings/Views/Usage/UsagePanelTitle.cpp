/*
 * Paints a title and a subtitle as two fitted lines. The height comes from the fonts alone, so new
 * text never needs a new layout.
 */
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

UsagePanelTitle::UsagePanelTitle(const QString& title, double subtitleMinimumScale, QWidget* parent)
    : QWidget(parent), title_(title), subtitleMinimumScale_(subtitleMinimumScale) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsagePanelTitle::setSubtitle(const QString& subtitle) {
    if (subtitle == subtitle_) return;
    subtitle_ = subtitle;
    // A repaint is enough, since sizeHint does not look at the text.
    update();
}

QSize UsagePanelTitle::sizeHint() const {
    // Uses the same fonts and gap as paintEvent; a change there must be made here too. Rounded up
    // so that the last line is not cut: 16.3 + 3 + 13.9 = 33.2 gives 34. Width 0 leaves the width
    // to the surrounding layout, and the text is fitted to what it gets.
    const double height = QFontMetricsF(Theme::font(titleSize, Theme::Weight::semibold)).height() + spacing +
                          QFontMetricsF(Theme::font(subtitleSize)).height();
    return {0, static_cast<int>(std::ceil(height))};
}

QSize UsagePanelTitle::minimumSizeHint() const { return sizeHint(); }

void UsagePanelTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont titleFont = Theme::font(titleSize, Theme::Weight::semibold);
    const double titleHeight = QFontMetricsF(titleFont).height();
    UsageFittedText{title_, titleFont, Theme::txPrimary()}.draw(painter, QRectF(0, 0, width(), titleHeight));
    const QFont subtitleFont = Theme::font(subtitleSize);
    UsageFittedText{subtitle_, subtitleFont, Theme::txTertiary(), subtitleMinimumScale_}.draw(
        painter, QRectF(0, titleHeight + spacing, width(), QFontMetricsF(subtitleFont).height()));
}

}  // namespace lumenvale
