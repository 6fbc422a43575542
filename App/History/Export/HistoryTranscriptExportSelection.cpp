/*
 * Holds the user's export choices for one recording and derives from them what can be exported,
 * under which name and with which messages. The transcripts are read separately and handed in;
 * from then on the text for the chosen content is picked from that copy, without reading the files
 * again. An HTML export builds the document from the text passed in, adds title and sentence
 * times, and goes through the guarded file write.
 */
#include "App/History/Export/HistoryTranscriptExportSelection.hpp"

#include "App/History/Export/HistoryTranscriptExportFile.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Text/FileNameStem.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

// The catalog is kept by reference and must outlive this object; row, note and timeline are owned
// here.
HistoryTranscriptExportSelection::HistoryTranscriptExportSelection(const RecordingCatalog& catalog, HistoryItem row,
                                                                   std::string note,
                                                                   std::optional<HistoryWordTimeline> wordTimeline)
    : catalog_(catalog), row_(std::move(row)), note_(std::move(note)), wordTimeline_(std::move(wordTimeline)) {}

void HistoryTranscriptExportSelection::didAppear() {
    // Only ever switches to the source; a recording with a translation keeps the current choice.
    if (!row_.hasBilingualTranscript) content = 0;
}

HistoryTranscriptExportContent HistoryTranscriptExportSelection::exportContent() const {
    // Any value other than 1 counts as the source transcript.
    return content == 1 ? HistoryTranscriptExportContent::bilingual : HistoryTranscriptExportContent::source;
}

HistoryTranscriptExportSelection::Transcripts HistoryTranscriptExportSelection::readTranscripts(
    const RecordingCatalog& catalog, const HistoryItem& row) {
    if (!row.recordingID) return {};
    return {RecordingCatalog::readSidecar(catalog.paths().transcriptURL(*row.recordingID)),
            RecordingCatalog::readSidecar(catalog.paths().bilingualTranscriptURL(*row.recordingID))};
}

std::optional<std::string> HistoryTranscriptExportSelection::exportText() const {
    // Nothing handed in yet and a blank transcript give the same answer; hasTranscripts tells them
    // apart.
    if (!transcripts_) return std::nullopt;
    return HistoryTranscriptExportDocument::selectedText(exportContent(), transcripts_->source,
                                                         transcripts_->bilingual);
}

bool HistoryTranscriptExportSelection::canExport() const {
    // The audio needs only a file path, so it can be exported before the transcripts are handed
    // in.
    if (fmt == "m4a") return row_.filePath.has_value();
    if (fmt == "html" || fmt == "pdf") return exportText().has_value();
    return false;
}

std::string HistoryTranscriptExportSelection::fileStem() const {
    // A note of nothing but symbols leaves no stem: the date and time name the file then, never a bare ".pdf".
    std::string stem = fileNameStem(UnicodeText::trimmed(note_));
    if (stem.empty()) stem = fileNameStem(row_.date + "-" + row_.time);
    return stem;
}

// The note "Q3: plan" gives "Q3-plan", and "Q3-plan-bilingual" for source and translation.
std::string HistoryTranscriptExportSelection::exportFileStem() const {
    return fileStem() + (content == 1 ? "-bilingual" : "");
}

// May read the word timeline file through exportSentenceTimings, so a call can touch the disk.
HistoryTranscriptExportDocument HistoryTranscriptExportSelection::exportDocument(const std::string& text) const {
    HistoryTranscriptExportDocument document;
    const auto trimmedNote = UnicodeText::trimmed(note_);
    // The note is the title, so the document carries no note block.
    document.title = trimmedNote.empty() ? row_.date + " " + row_.time : std::string(trimmedNote);
    document.content = exportContent();
    document.text = text;
    document.sentenceTimings = exportSentenceTimings();
    return document;
}

std::vector<HistoryWordTimeline::Sentence> HistoryTranscriptExportSelection::exportSentenceTimings() const {
    if (wordTimeline_) {
        // A timeline without sentences does not end the search; the saved file may still have
        // times.
        if (auto sentences = wordTimeline_->effectiveSentences(); !sentences.empty()) return sentences;
    }
    // Without a recording ID there is no file to look up, and the transcript is exported without
    // times.
    if (!row_.recordingID) return {};
    const auto timeline = RecordingCatalog::readWordTimeline(catalog_.paths().wordTimelineURL(*row_.recordingID));
    return timeline ? timeline->effectiveSentences() : std::vector<HistoryWordTimeline::Sentence>();
}

std::optional<HistoryTranscriptExportError> HistoryTranscriptExportSelection::writeHTML(
    const std::filesystem::path& destination, const std::string& text) const {
    return HistoryTranscriptExportFile::write(destination, exportDocument(text).html(),
                                              catalog_.paths().appSupportBase());
}

std::string HistoryTranscriptExportSelection::missingTextMessage() const {
    // The source message names no format; the bilingual one does, so its text depends on fmt, and
    // anything but "html" reads as PDF.
    if (content != 1) return localized("这条录音没有识别文本。");
    return localized(fmt == "html" ? "这条录音没有已保存译文，无法导出双语 HTML。"
                                   : "这条录音没有已保存译文，无法导出双语 PDF。");
}

std::string HistoryTranscriptExportSelection::failureMessage(const HistoryTranscriptExportError& error) const {
    return localizedFormat(localized(fmt == "html" ? "HTML 导出失败：%@" : "PDF 导出失败：%@"),
                           {error.localizedDescription()});
}

std::string HistoryTranscriptExportSelection::savedMessage(const std::filesystem::path& destination) {
    return localizedFormat(localized("已保存到：%@"), {destination.string()});
}

}  // namespace lumenvale
