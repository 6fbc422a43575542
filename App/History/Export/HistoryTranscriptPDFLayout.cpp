/*
 * Computes where each piece of a transcript goes when it is drawn as a PDF, without drawing
 * anything. Pages are stacked in one tall coordinate space, page n starting n strides down, and a
 * cursor moves down through it: heading first, then the column positions, then row after row. A
 * row is measured into lines, moved or split at page ends, and stored as chunks with final
 * rectangles. The page count follows from the lowest placed content, and the page rectangles and
 * number labels follow from the count. All text sizes come from the measurer passed in.
 */
#include "App/History/Export/HistoryTranscriptPDFLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace {

constexpr double rowGap = 2;             // between two rows
constexpr double keepTogetherSlack = 8;  // a row needs this much more than its height to stay on a page
constexpr double barWidth = 2;
constexpr double barToText = 14;
constexpr double minimumTextWidth = 120;

// The length of the newline at the start of `text` (LF, VT, FF, CR, CR LF, NEL, LS, PS), or 0.
std::size_t newlineLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    // CR LF counts as one newline of two bytes.
    if (c == '\r') return text.size() > 1 && text[1] == '\n' ? 2 : 1;
    if (c >= 0x0A && c <= 0x0C) return 1;
    if (text.substr(0, 2) == "\xC2\x85") return 2;
    if (text.substr(0, 3) == "\xE2\x80\xA8" || text.substr(0, 3) == "\xE2\x80\xA9") return 3;
    return 0;
}

// The height an element takes up: a line's own height, or the gap, which is stored as a plain
// double.
double amount(const HistoryTranscriptPDFLayout::RowElement& element) {
    if (const auto* line = std::get_if<HistoryTranscriptPDFLayout::TextLine>(&element)) return line->height;
    return std::get<double>(element);
}

}  // namespace

bool HistoryTranscriptPDFLayout::Rect::intersects(const Rect& other) const {
    // An empty rectangle meets nothing, and the strict comparisons below mean that rectangles
    // which merely share an edge do not intersect.
    if (width <= 0 || height <= 0 || other.width <= 0 || other.height <= 0) return false;
    return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
}

// Joins the lines of a text into one paragraph: each piece between newlines is trimmed, blank
// pieces are dropped and the rest are joined with one space, so "a \r\n\n b" becomes "a b". Blanks
// inside a piece stay.
std::string HistoryTranscriptPDFLayout::normalized(std::string_view text) {
    std::string result;
    std::size_t pieceStart = 0;
    const auto takePiece = [&](std::size_t end) {
        const auto piece = UnicodeText::trimmed(text.substr(pieceStart, end - pieceStart));
        if (piece.empty()) return;
        if (!result.empty()) result += ' ';
        result += piece;
    };
    for (std::size_t at = 0; at < text.size();) {
        if (const auto length = newlineLength(text.substr(at))) {
            takePiece(at);
            at += length;
            pieceStart = at;
        } else {
            // Stepping by single bytes is fine in UTF-8: the lead bytes of the multi-byte newlines
            // never occur inside another character.
            ++at;
        }
    }
    takePiece(text.size());
    return result;
}

std::vector<HistoryTranscriptPDFLayout::TextLine> HistoryTranscriptPDFLayout::textLines(
    std::string_view text, Style style, double width, const HistoryTranscriptPDFTextMeasurer& measurer) {
    const auto paragraph = normalized(text);
    std::vector<TextLine> result;
    if (paragraph.empty()) return result;
    for (auto& line : measurer.lines(paragraph, style, width)) {
        // Lines without text are dropped and take no height.
        if (line.text.empty()) continue;
        // The 1 pt line spacing belongs to the line.
        result.push_back({std::move(line.text), style, width, std::max(std::ceil(line.usedHeight + 1), 1.0)});
    }
    return result;
}

double HistoryTranscriptPDFLayout::measuredHeight(std::string_view text, Style style, double width,
                                                const HistoryTranscriptPDFTextMeasurer& measurer) {
    // Rounded up and at least 1, so even an empty title has a frame with some height.
    return std::max(std::ceil(measurer.boundingHeight(text, style, width)), 1.0);
}

// Must add up the same parts as rowElements plus the two insets; placeRow decides page moves by
// this height but places those elements.
double HistoryTranscriptPDFLayout::rowHeight(const std::vector<TextLine>& sourceLines,
                                           const std::vector<TextLine>& translationLines, const Metrics& metrics) {
    double height = metrics.rowTopInset + metrics.rowBottomInset;
    for (const auto& line : sourceLines) height += line.height;
    if (!translationLines.empty()) {
        height += metrics.translationGap;
        for (const auto& line : translationLines) height += line.height;
    }
    return height;
}

std::vector<HistoryTranscriptPDFLayout::RowElement> HistoryTranscriptPDFLayout::Layout::rowElements(
    const std::vector<TextLine>& sourceLines, const std::vector<TextLine>& translationLines, const Metrics& metrics) {
    // The gap is added only in front of translation lines, so it is never the last element;
    // placeRow relies on this.
    std::vector<RowElement> elements(sourceLines.begin(), sourceLines.end());
    if (!translationLines.empty()) {
        elements.emplace_back(metrics.translationGap);
        elements.insert(elements.end(), translationLines.begin(), translationLines.end());
    }
    return elements;
}

HistoryTranscriptPDFLayout::Layout::Layout(const HistoryTranscriptPDFDocument& document, const Rect& contentRect,
                                         double pageStride, const HistoryTranscriptPDFTextMeasurer& measurer) {
    // The order matters: the heading gives the first row's cursor, and the columns fix the text
    // width by which rows are broken into lines.
    double cursor = placeHeading(document, contentRect, measurer);
    placeColumns(document, contentRect);
    for (const auto& row : document.rows) cursor = placeRow(row, cursor, contentRect, pageStride, measurer);
    // The bottom of what is drawn, without the gap after the last row, so that this gap cannot add
    // a page. Rows are placed downwards, so the last one is the lowest.
    visibleHeight = std::max(0.0, title.frame.maxY());
    if (note) visibleHeight = std::max(visibleHeight, note->frame.maxY());
    if (!rows.empty()) visibleHeight = std::max(visibleHeight, rows.back().frame.maxY());
    height = std::max(std::ceil(cursor), 1.0);
}

// Places title and note from the first page's content top and returns where the rows begin. With
// the top at 40 and a title 30 high, rows begin at 88 without a note; a note 14 high sits at 80
// and the rows begin at 112.
double HistoryTranscriptPDFLayout::Layout::placeHeading(const HistoryTranscriptPDFDocument& document,
                                                        const Rect& contentRect,
                                                        const HistoryTranscriptPDFTextMeasurer& measurer) {
    const double pageTop = contentRect.y;
    auto titleText = normalized(document.title);
    const double titleHeight = measuredHeight(titleText, Style::title, contentRect.width, measurer);
    title = {std::move(titleText), Style::title, {contentRect.x, pageTop, contentRect.width, titleHeight}};
    // The gap looks at the note as given: a note of blanks still gets its (empty) line.
    double cursor = pageTop + titleHeight + (document.note.empty() ? 18 : 10);

    if (!document.note.empty()) {
        auto noteText = normalized(localizedFormat(localized("备注：%@"), {document.note}));
        const double noteHeight = measuredHeight(noteText, Style::note, contentRect.width, measurer);
        note = DrawText{std::move(noteText), Style::note, {contentRect.x, cursor, contentRect.width, noteHeight}};
        cursor += noteHeight + 18;
    }
    return cursor;
}

void HistoryTranscriptPDFLayout::Layout::placeColumns(const HistoryTranscriptPDFDocument& document,
                                                      const Rect& contentRect) {
    // One timed row gives every row the column, so all texts start at the same x.
    const bool hasTimeColumn =
        std::any_of(document.rows.begin(), document.rows.end(), [](const auto& row) { return row.time.has_value(); });
    // With the content starting at x 40, a timed document has its bar at 92 and its text at 108;
    // an untimed one has them at 40 and 56.
    metrics.originX = contentRect.x;
    metrics.timeColumnWidth = hasTimeColumn ? 44 : 0;
    metrics.timeColumnGap = hasTimeColumn ? 8 : 0;
    metrics.barX = metrics.originX + metrics.timeColumnWidth + metrics.timeColumnGap;
    metrics.textX = metrics.barX + barWidth + barToText;
    // On a narrow page the minimum wins, and the text then reaches past the content's right edge.
    metrics.textWidth = std::max(contentRect.maxX() - metrics.textX, minimumTextWidth);
}

// Places one row and returns the cursor for the next. The row first moves to the next page if it
// would fit there whole but not here; then its elements are placed in chunks, one per page, until
// none is left.
double HistoryTranscriptPDFLayout::Layout::placeRow(const HistoryTranscriptPDFDocument::Row& row, double cursor,
                                                    const Rect& contentRect, double pageStride,
                                                    const HistoryTranscriptPDFTextMeasurer& measurer) {
    const double pageTop = contentRect.y;
    const double contentHeight = contentRect.height;
    // The top of the page that holds y: with a stride of 800, y 1700 gives 1600, and the next
    // page's content top is 2440 when the content starts at 40.
    const auto pageBaseOf = [&](double y) { return pageStride * std::floor(y / pageStride); };
    const auto nextPageTop = [&](double y) { return pageTop + pageBaseOf(y) + pageStride; };
    const double insets = metrics.rowTopInset + metrics.rowBottomInset;

    const auto sourceLines = textLines(row.source, Style::source, metrics.textWidth, measurer);
    const auto translationLines = UnicodeText::trimmed(row.translation).empty()
                                      ? std::vector<TextLine>()
                                      : textLines(row.translation, Style::translation, metrics.textWidth, measurer);
    const double height = rowHeight(sourceLines, translationLines, metrics);

    // Keep a row that fits on a page together: move it whole to the next page when the space left is short.
    // A row at its page's content top, or as tall as a page, stays where it is.
    if (contentHeight > 1 && pageStride > 1 && height > 0 && height < contentHeight) {
        const double pageBase = pageBaseOf(cursor);
        const double used = cursor - (pageBase + pageTop);
        const double remaining = contentHeight - used;
        // With a stride of 800 and content from 40 to 760, a cursor at 700 leaves 60; a row 55
        // high needs 63, so it moves to 840.
        if (used > 0 && remaining < height + keepTogetherSlack) cursor = pageBase + pageStride + pageTop;
    }

    const auto elements = rowElements(sourceLines, translationLines, metrics);
    // A row without lines stores nothing, not even its time, but still takes the gap.
    if (elements.empty()) return cursor + rowGap;
    // The shortest line of the row decides below whether it is worth starting on the rest of this
    // page.
    double smallestLine = std::numeric_limits<double>::infinity();
    for (const auto* lines : {&sourceLines, &translationLines}) {
        for (const auto& line : *lines) smallestLine = std::min(smallestLine, line.height);
    }

    std::size_t start = 0;
    bool firstChunk = true;
    while (true) {
        double available = contentHeight;
        if (pageStride > 1) {
            // A cursor in a page's top margin drops to the content top; one in the bottom margin
            // has no space left, which sends the chunk to the next page.
            cursor = std::max(cursor, pageTop + pageBaseOf(cursor));
            available = std::max(0.0, pageTop + pageBaseOf(cursor) + contentHeight - cursor);
        }
        // Counted for the elements alone, so the insets that placeChunk adds around them come off
        // first.
        double capacity = available - insets - keepTogetherSlack;
        if (capacity < smallestLine) {
            cursor = nextPageTop(cursor);
            capacity = contentHeight - insets - keepTogetherSlack;
        }

        // A chunk never starts with a gap, and always takes its first line, however tall.
        std::size_t index = start;
        while (index < elements.size() && std::holds_alternative<double>(elements[index])) ++index;
        // The index is still in range here, because a gap is always followed by a translation
        // line.
        const std::size_t chunkBegin = index;
        double total = amount(elements[index++]);
        while (index < elements.size() && total + amount(elements[index]) <= capacity) {
            total += amount(elements[index++]);
        }

        // Only the first chunk carries the time; continuations on later pages leave the column
        // blank.
        cursor = placeChunk(elements, chunkBegin, index, cursor, firstChunk && row.time ? &*row.time : nullptr,
                            measurer);

        if (index >= elements.size()) break;
        firstChunk = false;
        // Counted from below the chunk just placed, so a line taller than a page is not overlapped
        // by what follows.
        cursor = nextPageTop(cursor);
        start = index;
    }
    return cursor + rowGap;
}

// Stores the elements from begin up to, not including, end as one drawn row at the cursor and
// returns its lower edge. A null time draws none; an empty one still gets an entry.
double HistoryTranscriptPDFLayout::Layout::placeChunk(const std::vector<RowElement>& elements, std::size_t begin,
                                                      std::size_t end, double cursor, const std::string* time,
                                                      const HistoryTranscriptPDFTextMeasurer& measurer) {
    DrawRow chunk;
    const double top = cursor + metrics.rowTopInset;
    double y = top;
    for (std::size_t i = begin; i < end; ++i) {
        if (const auto* line = std::get_if<TextLine>(&elements[i])) {
            chunk.lines.push_back({line->text, line->style, {metrics.textX, y, line->width, line->height}});
            y += line->height;
        } else {
            // A gap draws nothing and only pushes the following lines down.
            y += std::get<double>(elements[i]);
        }
    }
    const double contentExtent = std::max(y - top, 0.0);
    if (time != nullptr) {
        auto timeText = normalized(*time);
        const double timeHeight = measuredHeight(timeText, Style::time, metrics.timeColumnWidth, measurer);
        chunk.time = DrawText{
            std::move(timeText), Style::time, {metrics.originX, top + 3, metrics.timeColumnWidth, timeHeight}};
    }
    // The bar is as long as the chunk's content, gaps included, but at least 8.
    chunk.barRect = {metrics.barX, top, barWidth, std::max(contentExtent, 8.0)};
    const double insets = metrics.rowTopInset + metrics.rowBottomInset;
    // The frame starts at x 0, not at the content's left edge, and runs to the right end of the
    // text column.
    chunk.frame = {0, cursor, metrics.textX + metrics.textWidth, insets + contentExtent};
    chunk.height = chunk.frame.height;
    const double below = chunk.frame.maxY();
    rows.push_back(std::move(chunk));
    return below;
}

int HistoryTranscriptPDFLayout::Layout::contentPageCount(double pageStride) const {
    if (pageStride <= 1) return 1;
    // The half point keeps content that ends on a page boundary from opening another page: with a
    // stride of 800, a height of 1600 gives 2 pages and 1601 gives 3.
    return std::max(1, static_cast<int>(std::floor(std::max(visibleHeight - 0.5, 0.0) / pageStride)) + 1);
}

// Each derived member uses the ones before it: the layout needs the stride, the page count needs
// the layout, and the frame height needs both. Members are initialised in the order of their
// declaration, so that order must stay. The frame reaches at least to the last page's content
// bottom, even when its rows end higher.
HistoryTranscriptPDFLayout::HistoryTranscriptPDFLayout(const HistoryTranscriptPDFDocument& document, double pageWidth,
                                                   double pageHeight, const Rect& contentRect,
                                                   const HistoryTranscriptPDFTextMeasurer& measurer)
    : pageWidth(pageWidth),
      pageHeight(pageHeight),
      contentRect(contentRect),
      pageStride(std::max(pageHeight, 1.0)),
      layout(document, contentRect, pageStride, measurer),
      totalPages(layout.contentPageCount(pageStride)),
      frameHeight(std::max(1.0, std::max(layout.visibleHeight, pageStride * (totalPages - 1) + contentRect.maxY()))) {}

HistoryTranscriptPDFLayout::Rect HistoryTranscriptPDFLayout::rectForPage(int page) const {
    // Pages count from 1 here, unlike in the page number methods; 0 and below give the first page.
    return {0, pageStride * std::max(page - 1, 0), pageWidth, pageHeight};
}

std::vector<int> HistoryTranscriptPDFLayout::pageNumberPages(const Rect& dirty) const {
    std::vector<int> pages;
    // A dirty rectangle that reaches exactly to a page boundary does not draw the next page's number.
    const double first = std::floor(std::max(dirty.y, 0.0) / pageStride);
    // With a stride of 800, a rectangle from 0 to 800 gives only page 0, and one from 700 to 900
    // gives pages 0 and 1.
    const double last = std::floor(std::max(dirty.maxY() - 0.001, 0.0) / pageStride);
    // Returning here and capping the loop at the last page keep both conversions to int within the
    // page range.
    if (first > totalPages - 1) return pages;
    for (int page = static_cast<int>(first); page <= std::min<double>(totalPages - 1, last); ++page) {
        // Also drops a page when the rectangle is empty or lies beside it; page counts from 0,
        // hence the + 1.
        if (rectForPage(page + 1).intersects(dirty)) pages.push_back(page);
    }
    return pages;
}

std::string HistoryTranscriptPDFLayout::pageNumberLabel(int page) const {
    return std::to_string(page + 1) + " / " + std::to_string(totalPages);
}

// Centres the label in a band as high as contentRect.y at the page's bottom: with a page height of
// 842, a content top of 48 and a label 12 high, the first label starts at 812, 18 below the band's
// top and 18 above the page's end.
HistoryTranscriptPDFLayout::Rect HistoryTranscriptPDFLayout::pageNumberRect(int page, double labelHeight) const {
    return {contentRect.x, page * pageStride + pageHeight - (labelHeight + contentRect.y) / 2, contentRect.width,
            labelHeight};
}

}  // namespace lumenvale
