#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/History/Export/HistoryTranscriptExportError.hpp"
#include "App/History/Export/HistoryTranscriptPDFDocument.hpp"

namespace lumenvale {

// Prints a transcript as a PDF: US Letter pages (612 × 792 pt, a unit is a point), 54 pt margins, the layout of
// HistoryTranscriptPDFLayout drawn page by page with "p / N" at the foot of each. Text stays text, in an embedded
// font, so it can be searched and copied. Runs on any thread once a QGuiApplication exists: it paints on a PDF
// device, never on the screen.
namespace HistoryTranscriptPDFWriter {

// How far a rendering has got: called once the pages are laid out with 0 drawn, then after each page drawn.
using Progress = std::function<void(int drawnPages, int totalPages)>;

// The PDF file's bytes, or nothing when Qt could not paint on the PDF device.
std::optional<std::string> render(const HistoryTranscriptPDFDocument& document, const Progress& progress = {});

// Renders the document and writes it to `destination` the way HistoryTranscriptExportFile::write does: never over
// one of the history's own files under `appSupportBase`, and never leaving half a file over an old one.
std::optional<HistoryTranscriptExportError> write(const HistoryTranscriptPDFDocument& document,
                                                  const std::filesystem::path& destination,
                                                  const std::filesystem::path& appSupportBase,
                                                  const Progress& progress = {});

}  // namespace HistoryTranscriptPDFWriter

}  // namespace lumenvale
