/*
 * Turns the statistics and the panel model into display strings, then paints them as two rows of
 * two metric tiles above a wide tile with a progress bar. The strings are made once in content()
 * and kept by setContent(); painting formats only the hit figures again. The size hint and the
 * paint handler add up the same row heights and gaps, so a change to one needs the same change in
 * the other.
 */
#include "App/History/Views/WordStats/HistoryWordStatsOverview.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace wspv = word_stats_panel_view;

HistoryWordStatsOverview::HistoryWordStatsOverview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The unique tile takes the size of the model's pending list, while tokens and sentences come
// straight from the statistics. The rate is worked out once, so its text and its band caption
// describe the same value.
HistoryWordStatsOverview::Content HistoryWordStatsOverview::content(const HistoryWordStats& stats,
                                                                    const HistoryWordStatsPanelModel& model) {
    using M = HistoryWordStatsPanelModel;
    const auto rate = M::speechRate(stats);
    const auto hits = model.hitSummary();
    return {
        .tokens = {localized("总词次"), std::to_string(stats.tokenCount), localized("未过滤 token")},
        .unique = {localized("唯一词"), std::to_string(model.pending().size()), localized("已排除已掌握")},
        .rate = {localized("语速"), M::speechRateText(rate), M::speechRateBandText(rate)},
        .sentences = {localized("句子"), std::to_string(stats.sentenceCount),
                      M::averageTokensText(stats.averageTokensPerSentence)},
        .hitTitle = model.hitTitle(),
        .hitCount = hits.hitCount,
        .totalCount = hits.totalCount,
    };
}

void HistoryWordStatsOverview::setContent(Content content) {
    content_ = std::move(content);
    // The size hint depends on which tiles have captions, so the layout has to ask again; the
    // repaint is requested separately because new text may leave the size unchanged.
    updateGeometry();
    update();
}

// On a bar 200 wide, a ratio of 0.5 fills 100 and a ratio of 0.01 fills 5 rather than 2. Five is
// also the bar's height, so the smallest fill is still a full round dot. The ratio is not capped
// here: it must be at most 1 for the fill to stay within the bar.
double HistoryWordStatsOverview::barFillWidth(double width, double ratio) {
    return ratio > 0 ? std::max(width * ratio, 5.0) : 0.0;
}

double HistoryWordStatsOverview::progressTileHeight() const {
    const QFontMetricsF title(Theme::font(10.5, wspv::W::medium));
    const QFontMetricsF detail(Theme::font(10, wspv::W::semibold));
    const QFontMetricsF percent(Theme::font(17, wspv::W::semibold));
    // The larger percent and the small title share a baseline, so the title moves down by the
    // difference in ascent. With ascents of 16 and 10 the lift is 6 and both baselines lie 16
    // below the padding.
    const double lift = std::max(0.0, percent.ascent() - title.ascent());
    const double top = std::max(lift + title.height() + 3 + detail.height(), lift + title.ascent() - percent.ascent() + percent.height());
    // Padding 9, text, gap 7, bar 5, padding 9. With a lift of 6, a title 13 high and a detail 12
    // high, the left column is 6 + 13 + 3 + 12 = 34 and the tile 64. The floor of 58 matches a
    // metric tile without a caption.
    return std::max(58.0, std::ceil(9 + top + 7 + 5 + 9));
}

QSize HistoryWordStatsOverview::sizeHint() const {
    const double first = std::max(tileHeight(content_.tokens), tileHeight(content_.unique));
    const double second = std::max(tileHeight(content_.rate), tileHeight(content_.sentences));
    // With captions in both rows and a progress tile of 64, this is 66 + 12 + 66 + 12 + 64 = 220.
    // The width is only a hint, as the horizontal policy expands.
    return {200, static_cast<int>(std::ceil(first + 12 + second + 12 + progressTileHeight()))};
}

void HistoryWordStatsOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    // Two columns with a gap of 8: a width of 300 gives tiles of 146, the second starting at 154.
    const double tileWidth = (width - 8) / 2;
    const QFont titleFont = Theme::font(10.5, wspv::W::medium);
    const QFont valueFont = Theme::font(16, wspv::W::semibold);
    const QFont captionFont = Theme::font(9.5, wspv::W::semibold);

    const auto drawTile = [&](const Tile& tile, double x, double rowTop, double rowHeight) {
        const double height = tileHeight(tile);
        // A tile shorter than its row is centred in it: one of 58 in a row of 66 starts 4 lower.
        const QRectF frame(x, rowTop + (rowHeight - height) / 2, tileWidth, height);
        wspv::drawTileBackground(painter, frame, 8);
        // The text block is measured first so it can be centred in the tile; the caption and its
        // gap count only when there is one.
        const double stack = wspv::textHeight(titleFont) + 4 + wspv::textHeight(valueFont) +
                             (tile.caption ? 4 + wspv::textHeight(captionFont) : 0);
        double y = frame.top() + (height - stack) / 2;
        const double inner = frame.width() - 18;
        wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(titleFont)), qt(tile.title),
                       titleFont, Theme::txTertiary());
        y += wspv::textHeight(titleFont) + 4;
        wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(valueFont)), qt(tile.value),
                       valueFont, Theme::txPrimary());
        y += wspv::textHeight(valueFont) + 4;
        if (tile.caption) {
            wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(captionFont)),
                           qt(*tile.caption), captionFont, Theme::txTertiary());
        }
    };
    double y = 0;
    const double first = std::max(tileHeight(content_.tokens), tileHeight(content_.unique));
    drawTile(content_.tokens, 0, y, first);
    drawTile(content_.unique, tileWidth + 8, y, first);
    y += first + 12;
    const double second = std::max(tileHeight(content_.rate), tileHeight(content_.sentences));
    drawTile(content_.rate, 0, y, second);
    drawTile(content_.sentences, tileWidth + 8, y, second);
    y += second + 12;

    // The library tile: title and detail, the percent at the right, the bar below.
    const QRectF frame(0, y, width, progressTileHeight());
    wspv::drawTileBackground(painter, frame, 8);
    const double ratio = HistoryWordStatsPanelModel::hitRatio(content_.hitCount, content_.totalCount);
    const QFont detailFont = Theme::font(10, wspv::W::semibold);
    const QFont percentFont = Theme::font(17, wspv::W::semibold);
    const QFontMetricsF title(titleFont);
    const QFontMetricsF percent(percentFont);
    // The same lift as in progressTileHeight(), which has already reserved room for it.
    const double lift = std::max(0.0, percent.ascent() - title.ascent());
    const double top = frame.top() + 9;
    const QString percentText = qt(HistoryWordStatsPanelModel::percentText(ratio));
    const double percentWidth = wspv::textWidth(percentFont, percentText);
    const double inner = frame.width() - 18;
    // The percent keeps its full width and the title and detail give way, eliding 8 before it; on
    // a very narrow widget they shrink to nothing rather than to a negative width.
    const double leftWidth = std::max(0.0, inner - percentWidth - 8);
    wspv::drawText(painter, QRectF(9, top + lift, leftWidth, title.height()), qt(content_.hitTitle), titleFont,
                   Theme::txTertiary());
    wspv::drawText(painter, QRectF(9, top + lift + title.height() + 3, leftWidth, wspv::textHeight(detailFont)),
                   qt(HistoryWordStatsPanelModel::hitDetailText(content_.hitCount, content_.totalCount)), detailFont,
                   Theme::txSecondary());
    wspv::drawText(painter,
                   QRectF(9 + inner - percentWidth, top + lift + title.ascent() - percent.ascent(), percentWidth,
                          percent.height()),
                   percentText, percentFont, Theme::txPrimary(), Qt::AlignRight | Qt::AlignVCenter);
    // The bar is placed from the bottom edge, so it stays put when the 58 floor makes the tile
    // taller than its contents.
    const QRectF bar(9, frame.bottom() - 9 - 5, inner, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::white(0.065));
    painter.drawRoundedRect(bar, 2.5, 2.5);
    if (const double fill = barFillWidth(bar.width(), ratio); fill > 0) {
        painter.setBrush(Theme::accentHi());
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, 5), 2.5, 2.5);
    }
}

}  // namespace lumenvale
