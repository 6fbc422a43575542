#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/Export/HistoryTranscriptExportDocument.hpp"
#include "App/History/Export/HistoryTranscriptExportError.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingCatalog.hpp"

namespace lumenvale {

// What the export popover offers for one recording: the chosen content and format, the text of the recording's
// transcript files as read once (readTranscripts, on the worker) and handed in, the suggested file name and the
// messages of an export. Until the files are handed in no document can be exported.
class HistoryTranscriptExportSelection {
public:
    // The recording's transcript files as read at one moment.
    struct Transcripts {
        std::optional<std::string> source;
        std::optional<std::string> bilingual;
    };
    // Reads `row`'s transcript files. Reads the disk: never on the main executor.
    static Transcripts readTranscripts(const RecordingCatalog& catalog, const HistoryItem& row);

    HistoryTranscriptExportSelection(const RecordingCatalog& catalog, HistoryItem row, std::string note,
                                     std::optional<HistoryWordTimeline> wordTimeline);

    // 0: the source transcript; 1: source and translation. Each showing starts bilingual, as PDF.
    int content = 1;
    std::string fmt = "pdf";  // "html", "pdf" or "m4a"

    const HistoryItem& row() const { return row_; }

    // The popover came on screen: a recording without a saved translation offers the source only.
    void didAppear();

    // What readTranscripts found; exportText and canExport answer from it.
    void setTranscripts(Transcripts transcripts) { transcripts_ = std::move(transcripts); }
    bool hasTranscripts() const { return transcripts_.has_value(); }

    std::optional<std::string> exportText() const;
    bool canExport() const;
    // The note, or the date and time, with every scalar that is not a letter, mark, number, "-" or "_" made "-",
    // runs of "-" joined and "-" trimmed; possibly empty.
    std::string fileStem() const;
    std::string exportFileStem() const;  // + "-bilingual" for source and translation
    HistoryTranscriptExportDocument exportDocument(const std::string& text) const;
    // The detail pane's timeline when it times anything, else the recording's .words.json file.
    std::vector<HistoryWordTimeline::Sentence> exportSentenceTimings() const;

    // Writes the HTML page of `text` to `destination` (never over a library file).
    std::optional<HistoryTranscriptExportError> writeHTML(const std::filesystem::path& destination,
                                                          const std::string& text) const;

    // The messages of an HTML or PDF export (`fmt` "html" or "pdf").
    std::string missingTextMessage() const;
    std::string failureMessage(const HistoryTranscriptExportError& error) const;
    static std::string savedMessage(const std::filesystem::path& destination);

private:
    const RecordingCatalog& catalog_;
    HistoryItem row_;
    std::string note_;
    std::optional<HistoryWordTimeline> wordTimeline_;
    std::optional<Transcripts> transcripts_;

    HistoryTranscriptExportContent exportContent() const;
};

}  // namespace lumenvale
