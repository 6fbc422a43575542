/*
 * Draws a caption made of coloured runs and reports a height that follows its width. Setters that
 * can move lines go through textGeometryChanged, which drops the cached heights and asks the
 * parent layout to measure again, while a change of colour alone just repaints. Measuring
 * (bandsAt, firstKept, layoutHeight) and painting lay the text out separately with the same font,
 * wrap mode and line spacing, so a change to one loop has to be made in the other, or the drawn
 * lines no longer fit the reported height.
 */
#include "App/Subtitle/Views/CaptionTextView.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace lumenvale {

namespace caption_text_view {

struct Laid {
    QList<QTextLayout::FormatRange> formats;
    QString text;
};

// Joins the runs into one string so that wrapping ignores run borders, and records each run's
// colour as a range over it: runs "ab" and "cde" give "abcde" with ranges 0+2 and 2+3.
Laid laidText(const std::vector<CaptionTextView::Run>& runs) {
    Laid laid;
    for (const CaptionTextView::Run& run : runs) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(laid.text.size());
        range.length = static_cast<int>(run.text.size());
        range.format.setForeground(run.color);
        laid.formats.push_back(range);
        laid.text += run.text;
    }
    return laid;
}

}  // namespace caption_text_view

CaptionTextView::CaptionTextView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CaptionTextView::setRuns(std::vector<Run> runs) {
    if (runs == runs_) return;
    // Compared before runs_ is replaced, since plainText() reads runs_. Runs that differ only in
    // colour or in where they split leave the wrapping alone and need no new layout pass.
    const bool textChanged = plainText() != caption_text_view::laidText(runs).text;
    runs_ = std::move(runs);
    if (textChanged) textGeometryChanged();
    update();
}

void CaptionTextView::textGeometryChanged() {
    // An emptied slot has width -1, which the lookup in heightForWidth never searches for.
    knownHeights_.fill({});
    updateGeometry();
}

void CaptionTextView::changeEvent(QEvent* event) {
    // The font can also change without setTextFont, for example when it is inherited from a
    // parent, and the cached heights would then belong to the old font.
    if (event->type() == QEvent::FontChange) knownHeights_.fill({});
    QWidget::changeEvent(event);
}

QString CaptionTextView::plainText() const { return caption_text_view::laidText(runs_).text; }

void CaptionTextView::setLineSpacing(double spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    textGeometryChanged();
    update();
}

void CaptionTextView::setSingleLine(bool singleLine) {
    singleLine_ = singleLine;
    textGeometryChanged();
}

void CaptionTextView::setTextFont(const QFont& font) {
    if (font == this->font()) return;
    setFont(font);
    textGeometryChanged();
}

void CaptionTextView::setTailHeight(double height) {
    if (height == tailHeight_) return;
    tailHeight_ = height;
    textGeometryChanged();
    update();
}

std::vector<std::pair<double, double>> CaptionTextView::bandsAt(double width) const {
    QTextLayout layout(plainText(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<double, double>> bands;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less is laid out as 1 px, so each line still gets a positive width.
        line.setLineWidth(std::max(width, 1.0));
        bands.emplace_back(y, y + line.height());
        // The spacing goes between lines only: two 20 px lines with spacing 4 give bands 0–20 and
        // 24–44, and the text ends at 44, not 48.
        y += line.height() + lineSpacing_;
    }
    layout.endLayout();
    return bands;
}

// Drops lines from the top until the rest fits. With bands 0–20, 24–44, 48–68 and a tail height of
// 50, all three need 68, the last two need 44, so the result is 1. The loop stops at the last
// line, which stays even if it is taller than the limit.
std::size_t CaptionTextView::firstKept(const std::vector<std::pair<double, double>>& bands) const {
    std::size_t first = 0;
    if (tailHeight_ <= 0 || bands.empty()) return first;
    while (first + 1 < bands.size() && bands.back().second - bands[first].first > tailHeight_) ++first;
    return first;
}

double CaptionTextView::layoutHeight(double width) const {
    const QFontMetricsF metrics(font());
    if (singleLine_) return metrics.height();
    const auto bands = bandsAt(width);
    if (bands.empty()) return metrics.height();
    return bands.back().second - bands[firstKept(bands)].first;
}

int CaptionTextView::heightForWidth(int width) const {
    // Negative widths bypass the cache: -1 would match an empty slot and return its height of 0.
    if (width < 0) return static_cast<int>(std::ceil(layoutHeight(width)));
    for (const KnownHeight& known : knownHeights_) {
        if (known.width == width) return known.height;
    }
    // The slots are reused in turn, so a fifth distinct width overwrites the oldest entry.
    KnownHeight& known = knownHeights_[nextKnownHeight_];
    nextKnownHeight_ = (nextKnownHeight_ + 1) % knownHeights_.size();
    known = {width, static_cast<int>(std::ceil(layoutHeight(width)))};
    return known.height;
}

// The hints say one line at the text's natural width; the layout asks heightForWidth for the wrapped height, so a
// hint measured at some narrow width never inflates the list.
QSize CaptionTextView::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(plainText()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

// The zero width lets a layout make the view narrower than its text, which then wraps or is
// elided.
QSize CaptionTextView::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))}; }

std::vector<std::pair<double, double>> CaptionTextView::lineBands() const {
    if (singleLine_) return {{0.0, QFontMetricsF(font()).height()}};
    const auto bands = bandsAt(width());
    if (bands.empty()) return bands;
    const std::size_t first = firstKept(bands);
    // Moves the first kept line to 0, the same shift paintEvent applies, so these bands match what
    // is drawn: 24–44 and 48–68 become 0–20 and 24–44.
    const double offset = bands[first].first;
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = first; i < bands.size(); ++i) {
        kept.emplace_back(bands[i].first - offset, bands[i].second - offset);
    }
    return kept;
}

void CaptionTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (singleLine_) {
        // One colour is enough for a single-line status; cut at the tail when it does not fit.
        const QFontMetricsF metrics(font());
        const QString text = metrics.elidedText(plainText(), Qt::ElideRight, width());
        painter.setFont(font());
        painter.setPen(runs_.empty() ? QColor(Qt::white) : runs_.front().color);
        // drawText takes the baseline here, so the ascent puts the top of the line at the top of
        // the view.
        painter.drawText(QPointF(0, metrics.ascent()), text);
        return;
    }
    const caption_text_view::Laid laid = caption_text_view::laidText(runs_);
    QTextLayout layout(laid.text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(laid.formats);
    layout.beginLayout();
    std::vector<std::pair<double, double>> bands;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width(), 1));
        line.setPosition(QPointF(0, y));
        bands.emplace_back(y, y + line.height());
        y += line.height() + lineSpacing_;
    }
    layout.endLayout();
    painter.setPen(runs_.empty() ? QColor(Qt::white) : runs_.front().color);
    // The lines the tail height leaves out lie above the view, clipped away.
    const double offset = bands.empty() ? 0.0 : bands[firstKept(bands)].first;
    layout.draw(&painter, QPointF(0, -offset));
}

}  // namespace lumenvale
