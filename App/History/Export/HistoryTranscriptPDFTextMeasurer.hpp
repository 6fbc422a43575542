#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// The text engine behind the PDF layout: measures labels and breaks paragraphs into lines in one of the export's
// text styles. Lengths are points. The layout rounds what it is given, so an engine reports raw heights.
class HistoryTranscriptPDFTextMeasurer {
public:
    enum class Style {
        title,        // 22 pt semibold, #111827
        note,         // 11.5 pt regular, #5F6673
        source,       // 13.5 pt regular, #111827
        translation,  // 11.5 pt regular, #5F6673
        time,         // 9.5 pt semibold, equal-width digits, #98A2B3, right-aligned
        pageNumber,   // 9 pt medium, equal-width digits, #98A2B3, right-aligned
    };

    struct Line {
        std::string text;   // the characters of this line, in order; joined, the lines give the whole text
        double usedHeight;  // the height the line's glyphs use
    };

    virtual ~HistoryTranscriptPDFTextMeasurer() = default;
    // The height of the text's bounding box when wrapped at `width`.
    virtual double boundingHeight(std::string_view text, Style style, double width) const = 0;
    // The text broken into lines by word wrapping at `width`; no lines for an empty text.
    virtual std::vector<Line> lines(std::string_view text, Style style, double width) const = 0;
};

}  // namespace lumenvale
