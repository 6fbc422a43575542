/*
 * Paints one metric as two fitted lines on a card background. The constructor and later updates
 * both go through setMetric, which keeps the metric, its tooltip and the picture in step.
 */
#include "App/Settings/Views/Usage/UsageMetricCard.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

UsageMetricCard::UsageMetricCard(UsageMetric metric, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMetric(std::move(metric));
}

void UsageMetricCard::setMetric(UsageMetric metric) {
    metric_ = std::move(metric);
    // Reads metric_, as the parameter has been moved from by now.
    setToolTip(qt(metric_.detail.value_or(metric_.value)));
    update();
}

void UsageMetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    UsagePanelBackground::paint(painter, QRectF(rect()), 12);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // At the minimum width hint of 24 the two insets use up the whole card and the text gets 0;
    // below that the bound keeps it from going negative.
    const double width = std::max(0.0, this->width() - 2 * inset);
    const QFont labelFont = Theme::font(11.5, Theme::Weight::semibold);
    const double labelHeight = QFontMetricsF(labelFont).height();
    UsageFittedText{qt(metric_.label), labelFont, Theme::txTertiary(), 0.78}.draw(
        painter, QRectF(inset, inset, width, labelHeight));
    const QFont valueFont = Theme::font(17, Theme::Weight::bold);
    // The value hangs from the label's measured height, so a card stretched taller keeps both
    // lines at its top.
    UsageFittedText{qt(metric_.value), valueFont, Theme::txPrimary(), 0.78}.draw(
        painter, QRectF(inset, inset + labelHeight + spacing, width, QFontMetricsF(valueFont).height()));
}

}  // namespace lumenvale
