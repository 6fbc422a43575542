#pragma once
#include <QColor>
#include <QFont>
#include <QTextLayout>

#include "App/History/Export/HistoryTranscriptPDFTextMeasurer.hpp"

class QPaintDevice;
class QPainter;

namespace lumenvale {

// The PDF layout's text engine over Qt's: QTextLayout breaks lines (word wrapping, anywhere inside a word longer
// than the line) and measures, on the paint device the pages are drawn on, so that measuring and drawing agree.
// The families are pinned: WenQuanYi Micro Hei reads back from Qt's PDFs character for character, Chinese and
// digits included, and its Mono face gives times and page numbers equal-width digits.
class QtHistoryTranscriptPDFTextMeasurer final : public HistoryTranscriptPDFTextMeasurer {
public:
    // `device` must outlive the measurer.
    explicit QtHistoryTranscriptPDFTextMeasurer(QPaintDevice& device);

    double boundingHeight(std::string_view text, Style style, double width) const override;
    std::vector<Line> lines(std::string_view text, Style style, double width) const override;

    // Draws the text wrapped at the rectangle's width from its top-left corner, in the style's font, colour and
    // alignment, with the line placing used for measuring.
    void draw(QPainter& painter, std::string_view text, Style style, double x, double y, double width) const;

    static QFont font(Style style);
    static QColor color(Style style);

private:
    QPaintDevice& device_;

    // Lays the text out in lines of `width`, one below the other with the 1 pt line spacing; returns the height.
    double layOut(QTextLayout& layout, Style style, double width) const;
};

}  // namespace lumenvale
