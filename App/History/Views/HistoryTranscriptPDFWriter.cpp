/*
 * Draws a laid-out transcript onto a PDF device held in memory and hands the finished bytes to the
 * export file code. The layout places title, note, rows and page numbers on one tall canvas; for
 * each page, rendering shifts that canvas up by the page's top and draws the part the page covers.
 * One measurer, built on the PDF device, serves both layout and drawing, so text is drawn with the
 * same metrics it was placed by.
 */
#include "App/History/Views/HistoryTranscriptPDFWriter.hpp"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "App/History/Export/HistoryTranscriptExportFile.hpp"
#include "App/History/Export/HistoryTranscriptPDFLayout.hpp"
#include "App/History/Views/QtHistoryTranscriptPDFTextMeasurer.hpp"

namespace lumenvale {

namespace {

using Rect = HistoryTranscriptPDFLayout::Rect;
using Style = HistoryTranscriptPDFTextMeasurer::Style;

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
// The page less 54 on each side: 612 - 108 = 504 wide, 792 - 108 = 684 high. It has to change
// together with the page size.
constexpr Rect contentRect{54, 54, 504, 684};

const QColor accent(0x21, 0xBB, 0x54);

void drawText(QPainter& painter, const QtHistoryTranscriptPDFTextMeasurer& measurer, const std::string& text,
              Style style, const Rect& frame) {
    measurer.draw(painter, text, style, frame.x, frame.y, frame.width);
}

// Draws the part of the canvas inside `dirty`: blocks missing it are skipped whole; then the page numbers.
void drawCanvas(QPainter& painter, const HistoryTranscriptPDFLayout& view,
                const QtHistoryTranscriptPDFTextMeasurer& measurer, const Rect& dirty) {
    const auto& layout = view.layout;
    painter.fillRect(QRectF(dirty.x, dirty.y, dirty.width, dirty.height), Qt::white);
    if (layout.title.frame.intersects(dirty)) {
        drawText(painter, measurer, layout.title.text, layout.title.style, layout.title.frame);
    }
    if (layout.note && layout.note->frame.intersects(dirty)) {
        drawText(painter, measurer, layout.note->text, layout.note->style, layout.note->frame);
    }
    for (const auto& row : layout.rows) {
        // A row that crosses a page edge meets the rectangles of both pages, so it is drawn whole
        // on each and the page's edge cuts it.
        if (!row.frame.intersects(dirty)) continue;
        if (row.time) drawText(painter, measurer, row.time->text, row.time->style, row.time->frame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(row.barRect.x, row.barRect.y, row.barRect.width, row.barRect.height), 1, 1);
        painter.setBrush(Qt::NoBrush);
        for (const auto& line : row.lines) drawText(painter, measurer, line.text, line.style, line.frame);
    }
    for (const int page : view.pageNumberPages(dirty)) {
        const auto label = view.pageNumberLabel(page);
        const double height = std::ceil(measurer.boundingHeight(label, Style::pageNumber, contentRect.width));
        drawText(painter, measurer, label, Style::pageNumber, view.pageNumberRect(page, height));
    }
}

}  // namespace

std::optional<std::string> HistoryTranscriptPDFWriter::render(const HistoryTranscriptPDFDocument& document,
                                                              const Progress& progress) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        // At 72 dots per inch one device unit is one point, so the layout's numbers need no
        // scaling. It is set before the measurer is made from this device.
        writer.setResolution(72);
        const QtHistoryTranscriptPDFTextMeasurer measurer(writer);
        const HistoryTranscriptPDFLayout view(document, pageWidth, pageHeight, contentRect, measurer);

        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        if (progress) progress(0, view.totalPages);
        for (int page = 0; page < view.totalPages; ++page) {
            // Beginning the painter already opens the first page; only later ones ask for a new
            // page.
            if (page > 0 && !writer.newPage()) return std::nullopt;
            // The loop counts from 0, the layout's pages from 1. If a page's rectangle starts at y
            // = 792, text at canvas y = 800 lands 8 below that page's top.
            const auto pageRect = view.rectForPage(page + 1);
            painter.save();
            painter.translate(0, -pageRect.y);
            drawCanvas(painter, view, measurer, pageRect);
            painter.restore();
            if (progress) progress(page + 1, view.totalPages);
        }
        if (!painter.end()) return std::nullopt;
    }
    // Read only after the inner block, when the painter has ended and the PDF writer is gone, so
    // the bytes are complete.
    return buffer.data().toStdString();
}

std::optional<HistoryTranscriptExportError> HistoryTranscriptPDFWriter::write(
    const HistoryTranscriptPDFDocument& document, const std::filesystem::path& destination,
    const std::filesystem::path& appSupportBase, const Progress& progress) {
    // Refused before the pages are drawn, so a refusal costs nothing.
    if (HistoryTranscriptExportFile::isLibraryFile(destination, appSupportBase)) {
        return HistoryTranscriptExportError{HistoryTranscriptExportError::Kind::libraryFile, {}};
    }
    // The whole PDF is in memory before the destination is touched, so a failed rendering leaves
    // an existing file as it was. The last progress call comes before the file is written and does
    // not mean it was saved.
    const auto bytes = render(document, progress);
    if (!bytes) return HistoryTranscriptExportError{HistoryTranscriptExportError::Kind::renderFailed, {}};
    return HistoryTranscriptExportFile::write(destination, *bytes, appSupportBase);
}

}  // namespace lumenvale
