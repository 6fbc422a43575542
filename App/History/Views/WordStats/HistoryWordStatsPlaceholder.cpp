/*
 * A centred column of a symbol, a title and a wrapped subtitle; the constructor builds the three
 * widgets empty of text, and show() fills them from a model placeholder.
 */
#include "App/History/Views/WordStats/HistoryWordStatsPlaceholder.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsSymbol.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace wspv = word_stats_panel_view;

HistoryWordStatsPlaceholder::HistoryWordStatsPlaceholder(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(9);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    column->addStretch(1);
    symbol_ = new HistoryWordStatsSymbol("waveform", 20, Theme::txTertiary(), this);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = wspv::plainLabel({}, Theme::font(13, wspv::W::semibold), Theme::txSecondary(), this);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    subtitle_ = wspv::plainLabel({}, Theme::font(11.5, wspv::W::medium), Theme::txTertiary(), this);
    subtitle_->setWordWrap(true);
    subtitle_->setAlignment(Qt::AlignHCenter);
    // The same 190 is passed to heightForWidth() in show(); the two must change together, or the
    // reserved height no longer fits the wrapped text.
    subtitle_->setFixedWidth(190);
    column->addWidget(subtitle_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Hides QWidget::show(): it replaces the contents and leaves the widget's visibility alone.
void HistoryWordStatsPlaceholder::show(const HistoryWordStatsPanelModel::Placeholder& placeholder) {
    symbol_->setSymbol(placeholder.systemImage);
    title_->setText(qt(placeholder.title));
    subtitle_->setText(qt(placeholder.subtitle));
    // Centred in the column, the label would get its one-line height: give it the wrapped one.
    subtitle_->setMinimumHeight(subtitle_->heightForWidth(190));
}

}  // namespace lumenvale
