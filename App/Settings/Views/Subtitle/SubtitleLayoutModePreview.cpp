/*
 * Paints a miniature of a subtitle layout from plain bars, without any text. paintEvent() lays a
 * dark rounded ground, clips to it, lets lyrics() or bilingual() draw the bars, and strokes the
 * outline last. The helpers keep no state: they get the painter, the bounds and the selected flag,
 * which only switches the accent bars between the accent colour and a dim white.
 */
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePreview.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace SubtitleLayoutModePreviewPaint {

void bar(QPainter& painter, double x, double y, double width, double height, const QColor& color) {
    QPainterPath path;
    // Half the shorter side rounds the ends fully: a 52 × 4 bar gets a radius of 2.
    const double radius = std::min(width, height) / 2;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    painter.fillPath(path, color);
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has instead of replacing it: 0.5 at an opacity of 0.78
    // becomes 0.39.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor accentBarColor(bool selected, double opacity) {
    return withOpacity(selected ? Theme::accent() : Theme::white(0.38), opacity);
}

// A column of a 4 px and a 3 px bar, 4 px apart, centred in `area` at its leading edge.
void lyricsArea(QPainter& painter, const QRectF& area, double firstWidth, const QColor& first, double secondWidth,
                const QColor& second) {
    const double top = area.top() + (area.height() - (4 + 4 + 3)) / 2;
    bar(painter, area.left(), top, firstWidth, 4, first);
    // 8 is the first bar's 4 px plus the 4 px gap, matching the total of 11 used for centring.
    bar(painter, area.left(), top + 8, secondWidth, 3, second);
}

void lyrics(QPainter& painter, const QRectF& bounds, bool selected) {
    const QRectF inner = bounds.adjusted(12, 7, -12, -7);
    // An area is never shorter than its bars; taller than the inset space, the stack stays centred.
    const double areaHeight = std::max((inner.height() - 1) / 2, 4.0 + 4 + 3);
    // With bounds 40 px high the inset space is 26, each area 12.5, and the stack fills it
    // exactly. At 30 px the space is 16 but the areas stay at 11, so the stack of 23 starts 3.5 px
    // above the inset.
    const double top = inner.top() + (inner.height() - (2 * areaHeight + 1)) / 2;
    const QRectF upper(inner.left(), top, inner.width(), areaHeight);
    const QRectF seam(inner.left(), upper.bottom(), inner.width(), 1);
    const QRectF lower(inner.left(), seam.bottom(), inner.width(), areaHeight);
    lyricsArea(painter, upper, 52, Theme::white(0.62), 36, Theme::white(0.34));
    painter.fillRect(seam, Theme::white(0.12));
    lyricsArea(painter, lower, 46, accentBarColor(selected, 0.78), 30, Theme::white(0.32));
}

struct Group {
    double sourceWidth;
    double translationWidth;
    double accentOpacity;
    double sourceOpacity;
    double translationOpacity;
};

// Draws two groups of a source and a translation bar beside an upright accent bar, the second
// group shorter and fainter. They take 2 × 12 + 5 = 29 px: with bounds 36 px high the inset area
// is 24, so the first group starts 2.5 px above it.
void bilingual(QPainter& painter, const QRectF& bounds, bool selected) {
    constexpr Group groups[] = {{54, 38, 0.78, 0.68, 0.36}, {44, 30, 0.48, 0.5, 0.28}};
    constexpr double groupHeight = 12;
    constexpr double groupSpacing = 5;
    const QRectF inner = bounds.adjusted(12, 6, -12, -6);
    // Taller than the inset area: centred, the groups reach into the insets.
    double top = inner.top() + (inner.height() - (2 * groupHeight + groupSpacing)) / 2;
    for (const Group& group : groups) {
        QPainterPath accent;
        accent.addRoundedRect(QRectF(inner.left(), top, 3, groupHeight), 1.5, 1.5);
        painter.fillPath(accent, accentBarColor(selected, group.accentOpacity));
        const double x = inner.left() + 3 + 6;
        // The bars and their gap take 4 + 3 + 3 = 10 of the group's 12 px, which leaves 1 px above
        // and below; the second bar starts 4 + 3 = 7 below the first.
        const double barsTop = top + (groupHeight - (4 + 3 + 3)) / 2;
        bar(painter, x, barsTop, group.sourceWidth, 4, Theme::white(group.sourceOpacity));
        bar(painter, x, barsTop + 7, group.translationWidth, 3, Theme::white(group.translationOpacity));
        top += groupHeight + groupSpacing;
    }
}

}  // namespace SubtitleLayoutModePreviewPaint

SubtitleLayoutModePreview::SubtitleLayoutModePreview(SubtitleLayoutMode mode, bool isSelected, QWidget* parent)
    : QWidget(parent), mode_(mode), isSelected_(isSelected) {
    setFixedHeight(height);
    setMinimumWidth(0);
    // The width hint is ignored so the miniature follows its card, however narrow.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SubtitleLayoutModePreview::setSelected(bool selected) {
    if (selected == isSelected_) return;
    isSelected_ = selected;
    update();
}

void SubtitleLayoutModePreview::paintEvent(QPaintEvent*) {
    namespace paint = SubtitleLayoutModePreviewPaint;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath frame;
    frame.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(frame, QColor::fromRgbF(0, 0, 0, 0.16f));
    // The bars have fixed widths, so in a narrow miniature they can run past the edge; the clip
    // cuts them at the rounded frame.
    painter.setClipPath(frame);
    if (mode_ == SubtitleLayoutMode::lyrics) {
        paint::lyrics(painter, bounds, isSelected_);
    } else {
        paint::bilingual(painter, bounds, isSelected_);
    }
    // The clip has to go before the outline, or its edge would also cut into the stroke's
    // antialiased pixels.
    painter.setClipping(false);
    painter.setPen(QPen(Theme::white(0.08), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);
}

}  // namespace lumenvale
