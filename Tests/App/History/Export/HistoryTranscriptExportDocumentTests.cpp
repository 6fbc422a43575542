/*
 * Checks the HTML page, the PDF rows and the helper functions of HistoryTranscriptExportDocument.
 * Whole pages are compared with stored golden files, while smaller cases look at single fields or
 * fragments of markup. Two helpers supply the input: one builds sentence timings from start times,
 * the other reads a golden file. Several cases turn on one rule: a timing belongs to a line or
 * block by its position, not by its text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/History/Export/HistoryTranscriptExportDocument.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Content = HistoryTranscriptExportContent;

// Each sentence lasts one second and carries the same placeholder text: {0, 61.5} gives 0 to 1 and
// 61.5 to 62.5. Only the start times and their order matter to the expectations here.
std::vector<HistoryWordTimeline::Sentence> timings(std::initializer_list<double> starts) {
    std::vector<HistoryWordTimeline::Sentence> sentences;
    for (const double start : starts) sentences.push_back({"s", start, start + 1, std::nullopt, "asr"});
    return sentences;
}

std::string golden(const std::string& name) {
    return TemporaryFolder::readAll(std::string(LUMENVALE_FIXTURES_DIR) + "/export/" + name);
}

TEST(HistoryTranscriptExportDocument, GoldenPages) {
    struct Case {
        const char* file;
        HistoryTranscriptExportDocument document;
    };
    const Case cases[] = {
        // Two sentences around an empty line, the second padded; no timing, no note.
        {"source-no-timing.html",
         {"2025年3月12日 14:30:05", "", Content::source, "First sentence.\n\n  Second one.  ", {}}},
        // Three blocks, the second with a two-line translation, two timings; a note.
        {"bilingual-timed.html",
         {"Q3 review", "Weekly sync", Content::bilingual,
          "Hello there.\n你好。\n\nTwo lines.\n第一行\n第二行\n\nNo time left.\n没有时间了。", timings({0, 61.5})}},
        // Markup in the title, a line and the note stays text.
        {"escaping-title.html",
         {"</div><script>alert(1)</script> & \"Tom's\" &amp;", "<b>note</b>", Content::source,
          "</div><script>alert(1)</script>", timings({3725})}},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so even a change of whitespace in html() needs new golden
        // files.
        EXPECT_EQ(c.document.html(), golden(c.file)) << c.file;
    }
}

TEST(HistoryTranscriptExportDocument, TimeStrings) {
    // Rounding comes before the split into units: 59.5 becomes 60 and shows as 01:00, and 3599.5
    // already gains an hour field. Negative and non-finite values give 00:00.
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00"},
        {2.6, "00:03"},
        {59.49, "00:59"},
        {59.5, "01:00"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {3600, "1:00:00"},
        {37230.2, "10:20:30"},
        {-5, "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00"},
        {1e20, "2562047788015215:30:07"},  // beyond the 64-bit second range: clamped, no overflow
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(HistoryTranscriptExportDocument::timeString(seconds), expected) << seconds;
    }
}

TEST(HistoryTranscriptExportDocument, SelectedTextTakesTheChosenTrimmedText) {
    using D = HistoryTranscriptExportDocument;
    EXPECT_EQ(D::selectedText(Content::source, " a \n", "b"), "a");
    // Trimming touches only the ends; the line break inside the translation stays.
    EXPECT_EQ(D::selectedText(Content::bilingual, "a", "\n b\nc \n"), "b\nc");
    // A missing translation gives no text at all rather than falling back to the source.
    EXPECT_EQ(D::selectedText(Content::bilingual, "a", std::nullopt), std::nullopt);
    EXPECT_EQ(D::selectedText(Content::source, " \n\t", "b"), std::nullopt);
    EXPECT_EQ(historyTranscriptExportContent(1), Content::bilingual);
    EXPECT_EQ(historyTranscriptExportContent(2), std::nullopt);
}

TEST(HistoryTranscriptExportDocument, PDFRowsCarryTimesByPosition) {
    // Three lines against two timings, so the last row has none to take.
    const HistoryTranscriptExportDocument document{"T", "  note \n", Content::source, "a\nb\nc", timings({1, 2})};
    const auto pdf = document.pdfDocument();
    EXPECT_EQ(pdf.title, "T");
    EXPECT_EQ(pdf.note, "note");
    ASSERT_EQ(pdf.rows.size(), 3u);
    EXPECT_EQ(pdf.rows[0], (HistoryTranscriptPDFDocument::Row{"00:01", "a", ""}));
    EXPECT_EQ(pdf.rows[1].time, "00:02");
    // Beyond the last timing: a time column without a value, which is not the same as no time.
    EXPECT_EQ(pdf.rows[2].time, std::optional<std::string>(""));
    // Makes sure that row equality tells an empty time from an absent one, which the checks on
    // time rely on.
    auto untimed = pdf.rows[2];
    untimed.time.reset();
    EXPECT_NE(untimed, pdf.rows[2]);

    const HistoryTranscriptExportDocument withoutTimings{"T", "", Content::source, "a\nb", {}};
    for (const auto& row : withoutTimings.pdfDocument().rows) EXPECT_EQ(row.time, std::nullopt);
}

TEST(HistoryTranscriptExportDocument, BilingualRowsTakeTheTimingOfTheirBlock) {
    // The second piece of the sidecar is empty: sentence 1 has no block, and the third block is sentence 2.
    const HistoryTranscriptExportDocument document{"T", "", Content::bilingual, "One.\n一。\n\n \n\nThree.\n三。",
                                                   timings({1, 65, 130})};
    const auto rows = document.pdfDocument().rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].time, "00:01");
    // 130 seconds is 02:10. If blank blocks were dropped before counting, the third block would
    // take the second timing, 65 seconds, and show 01:05.
    EXPECT_EQ(rows[1].time, "02:10");
    EXPECT_NE(document.html().find("<div class=\"time\">02:10</div>\n  <div class=\"block\">\n    "
                                   "<div class=\"source\">Three.</div>"),
              std::string::npos);
}

TEST(HistoryTranscriptExportDocument, BlankNoteAndEmptyTranscript) {
    const HistoryTranscriptExportDocument document{"T", " \n ", Content::source, "", timings({1})};
    const auto html = document.html();
    // A note of nothing but whitespace leaves an empty line in the header instead of an element.
    EXPECT_NE(html.find("        <h1>T</h1>\n        \n      </header>"), std::string::npos);
    // The timing class depends on the timings given, not on the rows: it stays although the
    // transcript is empty.
    EXPECT_NE(html.find("        <div class=\"transcript with-timing\">\n  \n</div>\n      </section>"),
              std::string::npos);
}

}  // namespace
}  // namespace lumenvale
