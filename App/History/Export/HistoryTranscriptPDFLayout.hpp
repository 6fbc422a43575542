#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "App/History/Export/HistoryTranscriptPDFDocument.hpp"
#include "App/History/Export/HistoryTranscriptPDFTextMeasurer.hpp"

namespace lumenvale {

// The pages of a PDF transcript, laid out once: where the title, the note line and every row chunk (time label,
// accent bar, wrapped source and translation lines) go on one tall canvas whose y axis grows downward, page k
// covering k·pageStride to k·pageStride + page height. Drawing only replays it; only the page-number labels are
// measured while a page is drawn.
struct HistoryTranscriptPDFLayout {
    using Style = HistoryTranscriptPDFTextMeasurer::Style;

    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        double maxX() const { return x + width; }
        double maxY() const { return y + height; }
        // Open overlap, as two rectangles that only touch do not intersect.
        bool intersects(const Rect& other) const;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    struct DrawText {
        std::string text;
        Style style = Style::title;
        Rect frame;
    };

    // One visual line of a wrapped paragraph.
    struct TextLine {
        std::string text;
        Style style = Style::source;
        double width = 0;   // the wrap width it was broken at
        double height = 0;  // its line height
    };

    struct PlacedTextLine {
        std::string text;
        Style style = Style::source;
        Rect frame;
    };

    // A line, or a vertical gap in points.
    using RowElement = std::variant<TextLine, double>;

    // The part of one transcript row placed on one page.
    struct DrawRow {
        std::optional<DrawText> time;  // on a row's first chunk only
        std::vector<PlacedTextLine> lines;
        Rect barRect;
        Rect frame;
        double height = 0;
    };

    struct Metrics {
        double originX = 0;
        double timeColumnWidth = 0;
        double timeColumnGap = 0;
        double barX = 0;
        double textX = 0;
        double textWidth = 0;
        double rowTopInset = 5;
        double rowBottomInset = 5;
        double translationGap = 5;
    };

    struct Layout {
        DrawText title;
        std::optional<DrawText> note;
        std::vector<DrawRow> rows;  // in document order; a row split across pages gives several
        Metrics metrics;
        double visibleHeight = 0;  // the bottom of the last drawn block
        double height = 1;         // the final cursor, rounded up

        Layout(const HistoryTranscriptPDFDocument& document, const Rect& contentRect, double pageStride,
               const HistoryTranscriptPDFTextMeasurer& measurer);

        // At least 1; a block that ends up to half a point into the next page does not open it.
        int contentPageCount(double pageStride) const;

        static std::vector<RowElement> rowElements(const std::vector<TextLine>& sourceLines,
                                                   const std::vector<TextLine>& translationLines,
                                                   const Metrics& metrics);

    private:
        // The steps of the constructor: the title and note, the columns, each row; the placing ones answer the
        // cursor after what they placed.
        double placeHeading(const HistoryTranscriptPDFDocument& document, const Rect& contentRect,
                            const HistoryTranscriptPDFTextMeasurer& measurer);
        void placeColumns(const HistoryTranscriptPDFDocument& document, const Rect& contentRect);
        // One row, in as many chunks as the pages it crosses need, then the gap after it.
        double placeRow(const HistoryTranscriptPDFDocument::Row& row, double cursor, const Rect& contentRect,
                        double pageStride, const HistoryTranscriptPDFTextMeasurer& measurer);
        // Elements [begin, end) of a row as one chunk from `cursor`, with `time` (none after a row's first chunk)
        // beside it; answers the cursor below the chunk.
        double placeChunk(const std::vector<RowElement>& elements, std::size_t begin, std::size_t end, double cursor,
                          const std::string* time, const HistoryTranscriptPDFTextMeasurer& measurer);
    };

    // Paragraphs joined into one with single blanks; blank lines and surrounding white space dropped.
    static std::string normalized(std::string_view text);
    // The lines of one text: normalised, then wrapped at `width`; each line's height is its used height plus the
    // 1 pt line spacing, rounded up, at least 1.
    static std::vector<TextLine> textLines(std::string_view text, Style style, double width,
                                           const HistoryTranscriptPDFTextMeasurer& measurer);
    // The height of a row kept in one piece.
    static double rowHeight(const std::vector<TextLine>& sourceLines, const std::vector<TextLine>& translationLines,
                            const Metrics& metrics);
    // The bounding height of a label, rounded up to a whole point, at least 1.
    static double measuredHeight(std::string_view text, Style style, double width,
                                 const HistoryTranscriptPDFTextMeasurer& measurer);

    HistoryTranscriptPDFLayout(const HistoryTranscriptPDFDocument& document, double pageWidth, double pageHeight,
                             const Rect& contentRect, const HistoryTranscriptPDFTextMeasurer& measurer);

    // Page n counted from 1; 0 and below give page 1.
    Rect rectForPage(int page) const;
    // The pages (from 0) whose numbers a drawing of `dirty` shows.
    std::vector<int> pageNumberPages(const Rect& dirty) const;
    // "2 / 5" for the page index 1 of five.
    std::string pageNumberLabel(int page) const;
    // Where a page number of that bounding height goes: right-aligned in the content width, centred in the
    // bottom margin.
    Rect pageNumberRect(int page, double labelHeight) const;

    double pageWidth;
    double pageHeight;
    Rect contentRect;
    double pageStride;
    Layout layout;
    int totalPages;
    double frameHeight;  // the canvas, at least as tall as every page's content area
};

}  // namespace lumenvale
