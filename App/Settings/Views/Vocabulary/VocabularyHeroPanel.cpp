/*
 * Paints three count tiles in a row above a wide tile with the mastery figures and a progress bar.
 * Heights come from font metrics and widths from the panel's width, through rectangle methods that
 * painting and the accessible items share, so a reported item lies where its tile is drawn.
 * setContent replaces the figures and asks for a repaint; the tiles' own sizes do not depend on
 * them.
 */
#include "App/Settings/Views/Vocabulary/VocabularyHeroPanel.hpp"

#include <QPainter>
#include <algorithm>

#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"
#include "App/Settings/Vocabulary/VocabularyPane.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace vocabulary_hero_panel {

// kPadding runs round the whole panel, kTilePadding round the content of each tile.
constexpr double kPadding = 14;
constexpr double kRowSpacing = 10;
constexpr double kTileSpacing = 8;
constexpr double kTilePadding = 10;

// Measuring and painting both take their fonts from these functions, so the height reserved for a
// line belongs to the font drawn in it.
QFont titleFont() { return Theme::font(11, Theme::Weight::semibold); }
QFont valueFont() { return Theme::font(18, Theme::Weight::bold); }
QFont percentFont() { return Theme::font(20, Theme::Weight::bold); }

void tileBackground(QPainter& painter, const QRectF& rect) {
    VocabularyPaint::box(painter, rect, 9, Theme::white(0.045), Theme::white(0.065), 0.5);
}

}  // namespace vocabulary_hero_panel

VocabularyHeroPanel::VocabularyHeroPanel(QWidget* parent) : QWidget(parent) {
    // Tiles of 61 and 64 give 14 + 61 + 10 + 64 + 14 = 163. This is set once, from the fonts as
    // they are at construction.
    setFixedHeight(static_cast<int>(vocabulary_hero_panel::kPadding + tileHeight() +
                                    vocabulary_hero_panel::kRowSpacing + progressTileHeight() +
                                    vocabulary_hero_panel::kPadding));
    // The keyboard reaches it by Tab, so a screen reader's focus can read its figures.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(qt(localized("词汇概况")));
}

QRectF VocabularyHeroPanel::tileRect(int index) const {
    // Index 3 stands for the progress tile, so accessibleItem can ask for its rectangles in one
    // way.
    if (index == 3) return progressTileRect();
    // At a width of 404, (404 - 28 - 16) / 3 gives tiles of 120 at 14, 142 and 270; the last ends
    // at 390, again 14 from the edge.
    const double tileWidth =
        (width() - 2 * vocabulary_hero_panel::kPadding - 2 * vocabulary_hero_panel::kTileSpacing) / 3;
    return {vocabulary_hero_panel::kPadding + index * (tileWidth + vocabulary_hero_panel::kTileSpacing),
            vocabulary_hero_panel::kPadding, tileWidth, tileHeight()};
}

AccessibleControl::Item VocabularyHeroPanel::accessibleItem(int index) const {
    // Stops a bad index before it reaches the titles and counts; the caller gets a default item.
    if (index < 0 || index >= accessibleItemCount()) return {};
    const QString name =
        index < 3 ? content_.titles[static_cast<std::size_t>(index)] + QLatin1Char(' ') +
                        QString::number(content_.counts[static_cast<std::size_t>(index)])
                  : content_.masteryTitle + QLatin1Char(' ') + content_.percentText + QStringLiteral("，") +
                        content_.countLine;
    return {.name = name, .role = QAccessible::StaticText, .rect = tileRect(index).toAlignedRect()};
}

void VocabularyHeroPanel::setContent(Content content) {
    content_ = std::move(content);
    update();
}

double VocabularyHeroPanel::tileHeight() const {
    // A title line of 14 and a value line of 22 give 10 + 14 + 5 + 22 + 10 = 61. The 5 is the gap
    // that paintEvent leaves between them, so the two must change together.
    return vocabulary_hero_panel::kTilePadding + VocabularyPaint::lineHeight(vocabulary_hero_panel::titleFont()) + 5 +
           VocabularyPaint::lineHeight(vocabulary_hero_panel::valueFont()) + vocabulary_hero_panel::kTilePadding;
}

double VocabularyHeroPanel::progressTileHeight() const {
    // The percentage stands beside the two text lines, so the taller side counts. Title lines of
    // 14 make 31, and with 7 above the bar, 6 for the bar and both paddings the tile is 64. The
    // floor of 58 matters only when the texts take less than 25.
    const double texts = std::max(2 * VocabularyPaint::lineHeight(vocabulary_hero_panel::titleFont()) + 3,
                                  VocabularyPaint::lineHeight(vocabulary_hero_panel::percentFont()));
    return std::max(58.0, vocabulary_hero_panel::kTilePadding + texts + 7 + 6 + vocabulary_hero_panel::kTilePadding);
}

QRectF VocabularyHeroPanel::progressTileRect() const {
    return {vocabulary_hero_panel::kPadding,
            vocabulary_hero_panel::kPadding + tileHeight() + vocabulary_hero_panel::kRowSpacing,
            width() - 2 * vocabulary_hero_panel::kPadding, progressTileHeight()};
}

QRectF VocabularyHeroPanel::progressTrackRect() const {
    const QRectF tile = progressTileRect();
    // Measured up from the tile's bottom, so any height added by the floor of 58 falls between the
    // texts and the bar.
    return {tile.left() + vocabulary_hero_panel::kTilePadding, tile.bottom() - vocabulary_hero_panel::kTilePadding - 6,
            tile.width() - 2 * vocabulary_hero_panel::kTilePadding, 6};
}

QRectF VocabularyHeroPanel::progressFillRect() const {
    const QRectF track = progressTrackRect();
    // Derived from the track's current width on each call, so the fill follows a resize without
    // being stored.
    const double fill = VocabularyPane::progressFillWidth(track.width(), content_.fraction);
    return {track.left(), track.top(), fill, track.height()};
}

void VocabularyHeroPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    UsagePanelBackground::paint(painter, QRectF(rect()), 14);

    const double titleHeight = VocabularyPaint::lineHeight(vocabulary_hero_panel::titleFont());
    for (int i = 0; i < 3; ++i) {
        const QRectF tile = tileRect(i);
        vocabulary_hero_panel::tileBackground(painter, tile);
        const QRectF inner = tile.adjusted(vocabulary_hero_panel::kTilePadding, vocabulary_hero_panel::kTilePadding,
                                           -vocabulary_hero_panel::kTilePadding, -vocabulary_hero_panel::kTilePadding);
        VocabularyPaint::line(painter, QRectF(inner.left(), inner.top(), inner.width(), titleHeight),
                              content_.titles[static_cast<std::size_t>(i)], vocabulary_hero_panel::titleFont(),
                              Theme::txTertiary());
        VocabularyPaint::line(painter,
                              QRectF(inner.left(), inner.top() + titleHeight + 5, inner.width(),
                                     VocabularyPaint::lineHeight(vocabulary_hero_panel::valueFont())),
                              QString::number(content_.counts[static_cast<std::size_t>(i)]),
                              vocabulary_hero_panel::valueFont(), Theme::txPrimary());
    }

    const QRectF tile = progressTileRect();
    vocabulary_hero_panel::tileBackground(painter, tile);
    const QRectF inner = tile.adjusted(vocabulary_hero_panel::kTilePadding, vocabulary_hero_panel::kTilePadding,
                                       -vocabulary_hero_panel::kTilePadding, -vocabulary_hero_panel::kTilePadding);
    const double percentWidth = VocabularyPaint::textWidth(content_.percentText, vocabulary_hero_panel::percentFont());
    // The percentage keeps its natural width and the texts get the rest less a gap of 8: an inner
    // width of 356 and a percentage of 44 leave 304.
    const double textsWidth = std::max(0.0, inner.width() - percentWidth - 8);
    VocabularyPaint::line(painter, QRectF(inner.left(), inner.top(), textsWidth, titleHeight), content_.masteryTitle,
                          vocabulary_hero_panel::titleFont(), Theme::txTertiary());
    VocabularyPaint::line(painter, QRectF(inner.left(), inner.top() + titleHeight + 3, textsWidth, titleHeight),
                          content_.countLine, vocabulary_hero_panel::titleFont(), Theme::accentHi());
    // The percentage shares the first line's baseline.
    const QFontMetricsF small(vocabulary_hero_panel::titleFont());
    const QFontMetricsF large(vocabulary_hero_panel::percentFont());
    const double baseline = inner.top() + small.ascent();
    painter.setFont(vocabulary_hero_panel::percentFont());
    painter.setPen(Theme::txPrimary());
    // Drawing at a point places the baseline there, hence the ascents. The second value lets the
    // large font's ascent reach at most 4 above the inner top, and it wins when the ascents differ
    // by more than 4: with 11 and 19 the baseline lies 15 down instead of 11.
    painter.drawText(QPointF(inner.right() - percentWidth, std::max(baseline, inner.top() + large.ascent() - 4)),
                     content_.percentText);

    const QRectF track = progressTrackRect();
    VocabularyPaint::box(painter, track, 3, Theme::white(0.065));
    const QRectF fill = progressFillRect();
    // With nothing to fill, the bare track stays as it is.
    if (fill.width() > 0) VocabularyPaint::box(painter, fill, 3, Theme::accentHi());
}

}  // namespace lumenvale
