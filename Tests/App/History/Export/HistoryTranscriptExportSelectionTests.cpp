/*
 * Follows one export choice from a history row to its file name, text, document and written HTML
 * page. A selection is built from the catalog, a row, a note and perhaps the pane's word timeline;
 * the transcripts come in separately through read, and until then it has no text to export. Tests
 * then change content (0 for source, 1 for bilingual) and fmt on the same object and check what
 * each answer becomes. Sidecar files are written through the catalog's own paths, so they are
 * found by the row's recording ID.
 */
#include <gtest/gtest.h>

#include "App/History/Export/HistoryTranscriptExportSelection.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {
namespace {

class HistoryTranscriptExportSelectionTest : public ::testing::Test {
protected:
    // A saved row whose recordingID matches the sidecars writeSidecars puts on disk. The flag only
    // says that a translation exists; no file is written for it.
    HistoryItem row(bool bilingual = true) {
        HistoryItem item;
        item.recordingID = id;
        item.hasBilingualTranscript = bilingual;
        item.date = "2025年3月12日";
        item.time = "14:30:05";
        item.filePath = (env.base() / "Recordings" / "a.m4a").string();
        return item;
    }
    // Without an item the default row is used; an empty timeline argument stands for a pane that
    // has none loaded.
    HistoryTranscriptExportSelection selection(std::string note = "", std::optional<HistoryWordTimeline> timeline = {},
                                               std::optional<HistoryItem> item = {}) {
        return HistoryTranscriptExportSelection(env.catalog, item.value_or(row()), std::move(note),
                                                std::move(timeline));
    }
    // Reads the files as the popover has them read on its worker.
    static void read(HistoryTranscriptExportSelection& chosen, const RecordingCatalog& catalog) {
        chosen.setTranscripts(HistoryTranscriptExportSelection::readTranscripts(catalog, chosen.row()));
    }
    // An empty argument skips that file instead of emptying it, so a later call can add the
    // translation and keep the source already there.
    void writeSidecars(std::string_view source, std::string_view bilingual) {
        if (!source.empty()) HistoryTestEnvironment::write(env.catalog.paths().transcriptURL(id), source);
        if (!bilingual.empty())
            HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(id), bilingual);
    }

    HistoryTestEnvironment env;
    Uuid id = HistoryTestEnvironment::uuid(7);
};

// A run of characters that cannot stay becomes one hyphen, and hyphens at either end go: "  --a
// _b--  " gives "a-_b", with the underscore kept. The fallback treats the time the same way, so
// 14:30:05 turns into 14-30-05.
TEST_F(HistoryTranscriptExportSelectionTest, FileStems) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "2025年3月12日-14-30-05"},
        {" \n\t", "2025年3月12日-14-30-05"},
        {"Q3 review: final.md", "Q3-review-final-md"},
        {"  --a  _b--  ", "a-_b"},
        {"会议 🎉 纪要/v2", "会议-纪要-v2"},
        {"Café naïve", "Café-naïve"},
        {"周会 <b>bold</b> & 'quotes' 🎙", "周会-b-bold-b-quotes"},
        // Variation selectors and joiners are invisible: they vanish with the emoji they shape.
        {"会议❤\uFE0F纪要", "会议-纪要"},
        {"纪要 ❤\uFE0F", "纪要"},
        {"家庭👨\u200D👩\u200D👧会议", "家庭-会议"},
        // Nothing of the note stays: the date names the file, never a bare ".pdf".
        {"?!…", "2025年3月12日-14-30-05"},
    };
    for (const auto& [note, stem] : cases) {
        auto chosen = selection(note);
        EXPECT_EQ(chosen.fileStem(), stem) << note;
        chosen.content = 0;
        EXPECT_EQ(chosen.exportFileStem() + ".pdf", std::string(stem) + ".pdf");
        // Only the bilingual export adds a suffix, so both versions of one recording can be saved
        // side by side without a name clash.
        chosen.content = 1;
        EXPECT_EQ(chosen.exportFileStem() + ".html", std::string(stem) + "-bilingual.html");
    }
}

TEST_F(HistoryTranscriptExportSelectionTest, TextAndButtonFollowTheSidecarsAsRead) {
    auto chosen = selection();
    read(chosen, env.catalog);
    EXPECT_EQ(chosen.exportText(), std::nullopt);
    EXPECT_FALSE(chosen.canExport());
    // A new selection starts as a bilingual PDF, which is why the message names both before
    // anything is set.
    EXPECT_EQ(chosen.missingTextMessage(), "这条录音没有已保存译文，无法导出双语 PDF。");
    chosen.fmt = "html";
    EXPECT_EQ(chosen.missingTextMessage(), "这条录音没有已保存译文，无法导出双语 HTML。");

    // Nothing is read behind the caller's back: the files count once they are read again.
    writeSidecars("\n First.\nSecond. \n", "");
    chosen.content = 0;
    EXPECT_FALSE(chosen.canExport());
    read(chosen, env.catalog);
    // Blanks at both ends are trimmed while the line break between the sentences stays.
    EXPECT_EQ(chosen.exportText(), "First.\nSecond.");
    EXPECT_TRUE(chosen.canExport());
    EXPECT_EQ(chosen.missingTextMessage(), "这条录音没有识别文本。");
    chosen.content = 1;
    EXPECT_FALSE(chosen.canExport());

    writeSidecars("", "First.\n第一。");
    read(chosen, env.catalog);
    EXPECT_EQ(chosen.exportText(), "First.\n第一。");

    // Audio export depends on the row having a file path, not on the transcripts.
    chosen.fmt = "m4a";
    EXPECT_TRUE(chosen.canExport());
    auto noFile = row();
    noFile.filePath.reset();
    auto withoutAudio = selection("", std::nullopt, noFile);
    withoutAudio.fmt = "m4a";
    EXPECT_FALSE(withoutAudio.canExport());
    // Both sidecars are on disk by now, but this selection was never given their text, so txt has
    // nothing to export.
    withoutAudio.fmt = "txt";
    EXPECT_FALSE(withoutAudio.canExport());

    // Without a recording ID there is no sidecar to look up, so even a fresh read leaves the text
    // empty.
    auto live = row();
    live.recordingID.reset();
    auto unsaved = selection("", std::nullopt, live);
    read(unsaved, env.catalog);
    EXPECT_EQ(unsaved.exportText(), std::nullopt);
}

// didAppear goes by the row's flag: no sidecar is written in this test, and the flagged row still
// gets bilingual content.
TEST_F(HistoryTranscriptExportSelectionTest, ContentFallsBackToSourceWithoutASavedTranslation) {
    auto withTranslation = selection();
    withTranslation.didAppear();
    EXPECT_EQ(withTranslation.content, 1);
    EXPECT_EQ(withTranslation.fmt, "pdf");
    auto without = selection("", std::nullopt, row(false));
    without.didAppear();
    EXPECT_EQ(without.content, 0);
}

TEST_F(HistoryTranscriptExportSelectionTest, DocumentTitleAndTimings) {
    HistoryWordTimeline stored;
    stored.recognitionOptionID = "en-US";
    stored.timingKind = "asr";
    // The start times tell the two sources apart: 4 is the stored file, 9 the pane.
    stored.sentences = {{"From file.", 4, 5, std::nullopt, "asr"}};
    HistoryTestEnvironment::write(env.catalog.paths().wordTimelineURL(id), stored.toJSON().dump());

    // The pane's timeline wins when it times anything; an empty one falls back to the file.
    HistoryWordTimeline pane = stored;
    pane.sentences = {{"From pane.", 9, 10, std::nullopt, "asr"}};
    const auto fromPane = selection("  Standup \n", pane).exportDocument("a");
    EXPECT_EQ(fromPane.title, "Standup");
    // The trimmed note has become the title, so the note field stays empty and the layout draws no
    // separate note line.
    EXPECT_EQ(fromPane.note, "");
    EXPECT_EQ(fromPane.content, HistoryTranscriptExportContent::bilingual);
    ASSERT_EQ(fromPane.sentenceTimings.size(), 1u);
    EXPECT_EQ(fromPane.sentenceTimings[0].start, 9);

    HistoryWordTimeline empty = stored;
    empty.sentences.clear();
    const auto fromFile = selection(" ", empty).exportDocument("a");
    // A blank note gives the date and time as title, here with the colons a file name has to lose.
    EXPECT_EQ(fromFile.title, "2025年3月12日 14:30:05");
    ASSERT_EQ(fromFile.sentenceTimings.size(), 1u);
    EXPECT_EQ(fromFile.sentenceTimings[0].start, 4);

    // A timeline file that does not parse counts as no timings; the export goes on without them.
    HistoryTestEnvironment::write(env.catalog.paths().wordTimelineURL(id), "{not json");
    EXPECT_TRUE(selection().exportSentenceTimings().empty());
}

TEST_F(HistoryTranscriptExportSelectionTest, HTMLIsWrittenButNeverOverTheHistorysFiles) {
    writeSidecars("One.", "");
    auto chosen = selection("Title");
    chosen.fmt = "html";
    chosen.content = 0;
    read(chosen, env.catalog);
    // Dereferencing is only valid because the source was written and read above; otherwise
    // exportText returns nullopt.
    const auto text = *chosen.exportText();

    const auto index = env.base() / "recordings.json";
    HistoryTestEnvironment::write(index, "[]");
    const auto refused = chosen.writeHTML(index, text);
    ASSERT_TRUE(refused);
    EXPECT_EQ(chosen.failureMessage(*refused), "HTML 导出失败：不能覆盖录音库中的文件。");
    EXPECT_EQ(HistoryTestEnvironment::read(index), "[]");
    // The error does not carry the format: the message takes it from fmt when asked, so the same
    // refusal now reads as a PDF failure.
    chosen.fmt = "pdf";
    EXPECT_EQ(chosen.failureMessage(*refused), "PDF 导出失败：不能覆盖录音库中的文件。");

    // The base's parent is outside the library, so the write is allowed.
    const auto destination = env.base().parent_path() / ("export-" + id.uuidString() + ".html");
    // fmt still says "pdf" here; writeHTML writes a page regardless.
    EXPECT_EQ(chosen.writeHTML(destination, text), std::nullopt);
    const auto page = HistoryTestEnvironment::read(destination);
    // The page is already in memory, so the file can go before the checks.
    std::filesystem::remove(destination);
    EXPECT_NE(page.find("<h1>Title</h1>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"source\">One.</div>"), std::string::npos);
    EXPECT_EQ(HistoryTranscriptExportSelection::savedMessage(destination), "已保存到：" + destination.string());
}

}  // namespace
}  // namespace lumenvale
