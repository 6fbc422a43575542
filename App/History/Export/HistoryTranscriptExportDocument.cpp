/*
 * Turns one transcript text, with its title, note and optional sentence times, into a complete
 * HTML page or into the row model for a PDF. Both outputs start from transcriptRows, so they hold
 * the same sentences with the same times. Whether sentenceTimings is empty decides in each of them
 * if times appear at all. Text is escaped only on its way into HTML; the PDF model receives it as
 * it is.
 */
#include "App/History/Export/HistoryTranscriptExportDocument.hpp"

#include <cmath>

#include "App/History/Shared/HistoryTranscriptPayload.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace {

// The search resumes after the inserted text, so replacing an ampersand with an entity that
// contains one doesn't loop. The searched text must not be empty: it would be found at each
// position and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// The ampersand goes first so that the entities made by the later steps are not escaped again.
std::string escaped(std::string_view text) {
    std::string result(text);
    replaceAll(result, "&", "&amp;");
    replaceAll(result, "<", "&lt;");
    replaceAll(result, ">", "&gt;");
    replaceAll(result, "\"", "&quot;");
    replaceAll(result, "'", "&#39;");
    return result;
}

// Keeps empty pieces: an empty text gives one empty piece, and a text ending in a line break gives
// an empty last one. The pieces are views into the argument, which must outlive them.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find('\n', from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

// Splits first and escapes each piece on its own; escaping the joined text would turn the inserted
// break tags into visible characters. The class name is written unescaped, so it must be a plain
// literal, as it is in the calls here.
std::string htmlDiv(std::string_view className, std::string_view text) {
    std::string joined;
    bool first = true;
    for (const auto piece : lines(text)) {
        if (!first) joined += "<br>";
        joined += escaped(piece);
        first = false;
    }
    return "<div class=\"" + std::string(className) + "\">" + joined + "</div>";
}

// The style sheet, each rule in its written form.
constexpr std::string_view styleSheet[] = {
    "    :root {",
    "      --page: #f6f7f9;",
    "      --sheet: #ffffff;",
    "      --line: #e5e7eb;",
    "      --line-strong: #d0d5dd;",
    "      --text-primary: #111827;",
    "      --text-secondary: #5f6673;",
    "      --text-tertiary: #98a2b3;",
    "      --accent: #21bb54;",
    "      --gutter: 40px;",
    "      --gutter-gap: 8px;",
    "    }",
    "",
    "    * { box-sizing: border-box; }",
    "",
    "    html {",
    "      background: var(--page);",
    "    }",
    "",
    "    body {",
    "      margin: 0;",
    "      background: var(--page);",
    "      color: var(--text-primary);",
    "      font-family: -apple-system, BlinkMacSystemFont, \"SF Pro Text\", \"PingFang SC\", \"Hiragino Sans GB\", "
    "\"Microsoft YaHei\", sans-serif;",
    "      letter-spacing: 0;",
    "      -webkit-font-smoothing: antialiased;",
    "      text-rendering: optimizeLegibility;",
    "    }",
    "",
    "    .document {",
    "      width: min(100%, 900px);",
    "      margin: 0 auto;",
    "      padding: 38px 32px 46px;",
    "    }",
    "",
    "    .sheet {",
    "      background: var(--sheet);",
    "      border: 1px solid var(--line);",
    "      border-radius: 12px;",
    "      overflow: hidden;",
    "      box-shadow: 0 16px 42px rgba(15, 23, 42, 0.08);",
    "    }",
    "",
    "    .header {",
    "      padding: 28px 36px 20px;",
    "      border-bottom: 1px solid var(--line);",
    "    }",
    "",
    "    h1 {",
    "      margin: 0;",
    "      color: var(--text-primary);",
    "      font-size: 30px;",
    "      line-height: 1.18;",
    "      font-weight: 750;",
    "    }",
    "",
    "    .note {",
    "      display: inline-block;",
    "      margin-top: 18px;",
    "      padding: 8px 11px;",
    "      border: 1px solid var(--line-strong);",
    "      border-radius: 8px;",
    "      color: #475467;",
    "      background: #f9fafb;",
    "      font-size: 14px;",
    "      line-height: 1.45;",
    "    }",
    "",
    "    .content {",
    "      padding: 20px 36px 32px;",
    "    }",
    "",
    "    .transcript {",
    "      display: grid;",
    "      gap: 2px;",
    "    }",
    "",
    "    .row {",
    "      display: grid;",
    "      align-items: start;",
    "      padding: 5px 0;",
    "      break-inside: avoid;",
    "      page-break-inside: avoid;",
    "    }",
    "",
    "    .transcript.with-timing .row {",
    "      grid-template-columns: var(--gutter) minmax(0, 1fr);",
    "      column-gap: var(--gutter-gap);",
    "    }",
    "",
    "    .transcript.no-timing .row {",
    "      grid-template-columns: minmax(0, 1fr);",
    "    }",
    "",
    "    .time {",
    "      width: var(--gutter);",
    "      justify-self: end;",
    "      padding-top: 4px;",
    "      color: var(--text-tertiary);",
    "      font-size: 11px;",
    "      line-height: 1.1;",
    "      font-weight: 700;",
    "      font-variant-numeric: tabular-nums;",
    "      text-align: right;",
    "      white-space: nowrap;",
    "      overflow: visible;",
    "    }",
    "",
    "    .block {",
    "      min-width: 0;",
    "      border-left: 2px solid var(--accent);",
    "      padding-left: 14px;",
    "    }",
    "",
    "    .source {",
    "      color: var(--text-primary);",
    "      font-size: 18px;",
    "      line-height: 1.42;",
    "      font-weight: 500;",
    "    }",
    "",
    "    .translation {",
    "      margin-top: 5px;",
    "      color: var(--text-secondary);",
    "      font-size: 13.5px;",
    "      line-height: 1.48;",
    "      font-weight: 500;",
    "    }",
    "",
    "    @media (max-width: 720px) {",
    "      .document { padding: 18px 12px 28px; }",
    "      .sheet { border-radius: 10px; }",
    "      .header, .content { padding-left: 18px; padding-right: 18px; }",
    "      h1 { font-size: 23px; }",
    "      .source { font-size: 16px; }",
    "      .translation { font-size: 13px; }",
    "    }",
    "",
    "    @page {",
    "      size: Letter;",
    "      margin: 13mm;",
    "    }",
    "",
    "    @media print {",
    "      html, body {",
    "        background: #ffffff;",
    "      }",
    "",
    "      body {",
    "        -webkit-print-color-adjust: exact;",
    "        print-color-adjust: exact;",
    "      }",
    "",
    "      .document {",
    "        width: 100%;",
    "        padding: 0;",
    "      }",
    "",
    "      .sheet {",
    "        border: 0;",
    "        border-radius: 0;",
    "        box-shadow: none;",
    "      }",
    "",
    "      .header {",
    "        padding-top: 0;",
    "      }",
    "    }",
};

}  // namespace

std::optional<std::string> HistoryTranscriptExportDocument::selectedText(
    HistoryTranscriptExportContent content, const std::optional<std::string>& sourceText,
    const std::optional<std::string>& bilingualText) {
    // The two texts don't stand in for each other: a bilingual export without a bilingual text
    // gives nothing, even when the source text exists.
    const auto& chosen = content == HistoryTranscriptExportContent::bilingual ? bilingualText : sourceText;
    if (!chosen) return std::nullopt;
    const auto trimmed = UnicodeText::trimmed(*chosen);
    // A text of nothing but white space counts as missing.
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// A start that is infinite or not a number is shown as zero.
std::string HistoryTranscriptExportDocument::timeString(double seconds) {
    // The time History's chips show for the same sentence: one rounding wherever a start is read.
    return DurationTextFormatter::compact(std::isfinite(seconds) ? seconds : 0.0);
}

std::vector<HistoryTranscriptExportDocument::TranscriptRow> HistoryTranscriptExportDocument::transcriptRows() const {
    // There may be fewer timings than sentences; those past the end get no start.
    const auto startOf = [this](std::size_t sentence) -> std::optional<double> {
        if (sentence < sentenceTimings.size()) return sentenceTimings[sentence].start;
        return std::nullopt;
    };
    std::vector<TranscriptRow> rows;
    if (content == HistoryTranscriptExportContent::bilingual) {
        // A block is timed by the piece it was cut from, as the transcript view times it: an empty piece in the
        // text leaves a sentence without a block rather than shifting every later time.
        for (auto& block : HistoryTranscriptPayload::bilingualBlocks(text)) {
            // The block's id, not its position among the rows, picks the timing: if the blocks
            // have ids 0 and 2, the second row takes timing 2.
            rows.push_back(
                {std::move(block.source), std::move(block.translation), startOf(static_cast<std::size_t>(block.id))});
        }
        return rows;
    }
    for (const auto line : lines(text)) {
        const auto trimmed = UnicodeText::trimmed(line);
        if (trimmed.empty()) continue;
        // Here the index counts the rows kept so far, so blank lines use up no timing: in a text
        // of A, an empty line and B, B takes timing 1.
        rows.push_back({std::string(trimmed), std::string(), startOf(rows.size())});
    }
    return rows;
}

std::string HistoryTranscriptExportDocument::transcriptRow(const TranscriptRow& row) const {
    std::string timeCell;
    // Once the document has timings, each row gets a time cell, empty if its own start is missing.
    // The style sheet lays such rows out in two columns, and without the cell the sentence would
    // slide into the narrow time gutter.
    if (!sentenceTimings.empty()) {
        timeCell = "<div class=\"time\">" + (row.start ? escaped(timeString(*row.start)) : std::string()) + "</div>";
    }
    // No element is written for a missing translation, so its top margin adds no space under the
    // source line.
    const auto translationCell = row.translation.empty() ? std::string() : htmlDiv("translation", row.translation);
    return "<section class=\"row\">\n  " + timeCell + "\n  <div class=\"block\">\n    " +
           htmlDiv("source", row.source) + "\n    " + translationCell + "\n  </div>\n</section>";
}

std::string HistoryTranscriptExportDocument::transcriptContainer(const std::vector<std::string>& rows) const {
    std::string body;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) body += '\n';
        body += rows[i];
    }
    // This must follow the same test as the time cell in transcriptRow, because the class chooses
    // between the one-column and the two-column grid.
    const char* classes = sentenceTimings.empty() ? "transcript no-timing" : "transcript with-timing";
    return std::string("<div class=\"") + classes + "\">\n  " + body + "\n</div>";
}

std::string HistoryTranscriptExportDocument::noteBlock() const {
    const auto trimmed = UnicodeText::trimmed(note);
    // A blank note gives an empty text, and html then writes a line holding just the indent.
    if (trimmed.empty()) return {};
    // The note is escaped before it goes into the localized pattern; the pattern itself is
    // inserted as it stands. Line breaks in the note stay plain newlines, unlike those in the
    // transcript cells.
    return "  <div class=\"note\">" + localizedFormat(localized("备注：%@"), {escaped(trimmed)}) + "</div>";
}

std::string HistoryTranscriptExportDocument::html() const {
    std::vector<std::string> rowHTML;
    for (const auto& row : transcriptRows()) rowHTML.push_back(transcriptRow(row));
    // Escaped once for both places that show it, the head and the heading. The local name hides
    // the member, hence the explicit this.
    const auto title = escaped(this->title);

    std::vector<std::string> out = {
        "<!doctype html>",
        "<html lang=\"" + escaped(localized("zh-CN")) + "\">",
        "<head>",
        "  <meta charset=\"utf-8\">",
        "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
        "  <title>" + title + "</title>",
        "  <style>",
    };
    // A string is built from a view only explicitly, so emplace_back works here where push_back
    // would not compile.
    for (const auto line : styleSheet) out.emplace_back(line);
    // The list needs a single element type, so bare literals are wrapped as strings. Its elements
    // are const; each is copied into the loop variable, and that copy is then moved.
    for (auto line : {
             std::string("  </style>"),
             std::string("</head>"),
             std::string("<body>"),
             std::string("  <main class=\"document\">"),
             std::string("    <article class=\"sheet\">"),
             std::string("      <header class=\"header\">"),
             "        <h1>" + title + "</h1>",
             "        " + noteBlock(),
             std::string("      </header>"),
             std::string("      <section class=\"content\">"),
             "        " + transcriptContainer(rowHTML),
             std::string("      </section>"),
             std::string("    </article>"),
             std::string("  </main>"),
             std::string("</body>"),
             std::string("</html>"),
         }) {
        out.push_back(std::move(line));
    }

    std::string document;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Line breaks go between the lines only, so the page ends without one.
        if (i > 0) document += '\n';
        document += out[i];
    }
    return document;
}

HistoryTranscriptPDFDocument HistoryTranscriptExportDocument::pdfDocument() const {
    HistoryTranscriptPDFDocument document;
    // Title, note and rows are passed on unescaped because this model isn't markup; entities would
    // show up as literal characters. The note is trimmed as in the HTML but gets no localized
    // label here.
    document.title = title;
    document.note = std::string(UnicodeText::trimmed(note));
    // transcriptRows builds a fresh list for each call, so its texts can be moved out without
    // touching this document.
    for (auto& row : transcriptRows()) {
        HistoryTranscriptPDFDocument::Row pdfRow;
        // The time is set only when the document has timings; a sentence without its own start
        // then gets an empty text, matching the empty cell in the HTML.
        if (!sentenceTimings.empty()) pdfRow.time = row.start ? timeString(*row.start) : std::string();
        pdfRow.source = std::move(row.source);
        pdfRow.translation = std::move(row.translation);
        document.rows.push_back(std::move(pdfRow));
    }
    return document;
}

}  // namespace lumenvale
