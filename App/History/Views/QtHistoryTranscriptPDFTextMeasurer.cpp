/*
 * Turns a string, a style and a width into wrapped lines, their heights and finally drawing on a
 * page. Measuring, listing and drawing each build their own QTextLayout with the same font and
 * device and pass it through layOut, so text takes the height that was measured for it. Only the
 * device reference is kept between calls. Empty text is answered before any layout: it has the
 * height of one font line, gives no lines and draws nothing.
 */
#include "App/History/Views/QtHistoryTranscriptPDFTextMeasurer.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace lumenvale {

namespace {

constexpr double lineSpacing = 1;

bool isRightAligned(HistoryTranscriptPDFTextMeasurer::Style style) {
    using Style = HistoryTranscriptPDFTextMeasurer::Style;
    return style == Style::time || style == Style::pageNumber;
}

QFont pinnedFont(const char* family, double pointSize, QFont::Weight weight) {
    QFont font;
    // Emoji come from a monochrome outline font: the PDF engine cannot embed the colour emoji font's bitmaps and
    // would leave a blank where they stand.
    font.setFamilies({QString::fromLatin1(family), QStringLiteral("Symbola")});
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    font.setKerning(true);
    return font;
}

}  // namespace

QtHistoryTranscriptPDFTextMeasurer::QtHistoryTranscriptPDFTextMeasurer(QPaintDevice& device) : device_(device) {}

QFont QtHistoryTranscriptPDFTextMeasurer::font(Style style) {
    constexpr const char* sans = "WenQuanYi Micro Hei";
    constexpr const char* mono = "WenQuanYi Micro Hei Mono";
    switch (style) {
        case Style::title:
            return pinnedFont(sans, 22, QFont::DemiBold);
        case Style::note:
        case Style::translation:
            return pinnedFont(sans, 11.5, QFont::Normal);
        case Style::source:
            return pinnedFont(sans, 13.5, QFont::Normal);
        case Style::time:
            return pinnedFont(mono, 9.5, QFont::DemiBold);
        case Style::pageNumber:
            return pinnedFont(mono, 9, QFont::Medium);
    }
    return QFont();
}

QColor QtHistoryTranscriptPDFTextMeasurer::color(Style style) {
    switch (style) {
        case Style::title:
        case Style::source:
            return QColor(0x11, 0x18, 0x27);
        case Style::note:
        case Style::translation:
            return QColor(0x5F, 0x66, 0x73);
        case Style::time:
        case Style::pageNumber:
            return QColor(0x98, 0xA2, 0xB3);
    }
    return QColor(Qt::black);
}

// Creates lines until the text is used up and returns the bottom of the last one. A line's width
// must be set before its height is read, because the width decides which text the line holds. It
// also anchors the right-aligned styles, whose lines end at `width`.
double QtHistoryTranscriptPDFTextMeasurer::layOut(QTextLayout& layout, Style style, double width) const {
    QTextOption option(isRightAligned(style) ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped text past endLayout, which would otherwise drop most of it and leave draw
    // to shape it again.
    layout.setCacheEnabled(true);
    double y = 0;
    int count = 0;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (count++ > 0) y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

double QtHistoryTranscriptPDFTextMeasurer::boundingHeight(std::string_view text, Style style, double width) const {
    if (text.empty()) return QFontMetricsF(font(style), &device_).height();
    QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), font(style), &device_);
    return layOut(layout, style, width);
}

std::vector<HistoryTranscriptPDFTextMeasurer::Line> QtHistoryTranscriptPDFTextMeasurer::lines(std::string_view text,
                                                                                              Style style,
                                                                                              double width) const {
    std::vector<Line> result;
    if (text.empty()) return result;
    const auto string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextLayout layout(string, font(style), &device_);
    layOut(layout, style, width);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const auto line = layout.lineAt(i);
        // Line starts and lengths count UTF-16 units, so the slice is cut from the QString and not
        // from the UTF-8 input: "中a" is 2 units but 4 bytes.
        result.push_back({string.mid(line.textStart(), line.textLength()).toStdString(), line.height()});
    }
    return result;
}

void QtHistoryTranscriptPDFTextMeasurer::draw(QPainter& painter, std::string_view text, Style style, double x, double y,
                                              double width) const {
    if (text.empty()) return;
    QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), font(style), &device_);
    layOut(layout, style, width);
    painter.setPen(color(style));
    // Line positions are relative to the layout, so one offset moves the whole block. The text
    // takes its colour from the pen set above.
    layout.draw(&painter, QPointF(x, y));
}

}  // namespace lumenvale
