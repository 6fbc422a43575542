#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/History/Export/HistoryTranscriptExportContent.hpp"
#include "App/History/Export/HistoryTranscriptPDFDocument.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"

namespace lumenvale {

// One recording's transcript as it is exported: a self-contained HTML page (inline style sheet, no script, no
// external file) or the rows of the PDF export. Pure text processing; every text that comes from the user or a
// transcript is escaped on its way into the HTML.
struct HistoryTranscriptExportDocument {
    std::string title;  // used as it is, not trimmed
    std::string note;   // shown under the heading when not blank
    HistoryTranscriptExportContent content = HistoryTranscriptExportContent::source;
    std::string text;
    // Sentence start times; sentence n times the source line n, or the bilingual block cut from piece n.
    std::vector<HistoryWordTimeline::Sentence> sentenceTimings;

    friend bool operator==(const HistoryTranscriptExportDocument&, const HistoryTranscriptExportDocument&) = default;

    // The saved text for `content`, trimmed; nothing when it is missing or blank.
    static std::optional<std::string> selectedText(HistoryTranscriptExportContent content,
                                                   const std::optional<std::string>& sourceText,
                                                   const std::optional<std::string>& bilingualText);

    std::string html() const;
    HistoryTranscriptPDFDocument pdfDocument() const;

    // "mm:ss" below an hour, "h:mm:ss" from an hour on, to the nearest second as History's chips; a negative or
    // non-finite start reads "00:00".
    static std::string timeString(double seconds);

private:
    struct TranscriptRow {
        std::string source;
        std::string translation;
        std::optional<double> start;  // nothing when no sentence times this row
    };

    std::vector<TranscriptRow> transcriptRows() const;
    std::string transcriptRow(const TranscriptRow& row) const;
    std::string transcriptContainer(const std::vector<std::string>& rows) const;
    std::string noteBlock() const;
};

}  // namespace lumenvale
