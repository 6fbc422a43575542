/*
 * Checks the PDF export of a transcript by writing real files and reading them back with the
 * poppler command-line tools, so the assertions rest on what another program sees in the PDF. Most
 * tests build a document, write it into a per-test folder through the fixture, then search the
 * text those tools print or the page images they draw. Page count, selectable text, embedded fonts
 * and visible emoji are covered this way. The last two tests compare the writer with the layout it
 * must agree with, and check which files survive when a write is refused or fails.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "App/History/Export/HistoryTranscriptPDFLayout.hpp"
#include "App/History/Views/HistoryTranscriptPDFWriter.hpp"
#include "App/History/Views/QtHistoryTranscriptPDFTextMeasurer.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;

// A transcript long enough for three pages: English sentences with their Chinese translations, timed.
HistoryTranscriptPDFDocument longDocument() {
    HistoryTranscriptPDFDocument document;
    document.title = "Q3 review 第三季度复盘";
    document.note = "Weekly sync 周会";
    for (int i = 0; i < 30; ++i) {
        // The seconds get a leading zero below ten, so row 7 is timed "0:07", a string the
        // read-back test searches for.
        document.rows.push_back(
            {std::to_string(i / 60) + std::string(i % 60 < 10 ? ":0" : ":") + std::to_string(i % 60),
             "Row " + std::to_string(i) + ": we shipped the export feature and checked the pages.",
             "第" + std::to_string(i) + "行：我们发布了导出功能并检查了页面。"});
    }
    return document;
}

class HistoryTranscriptPDFWriterTest : public ::testing::Test {
protected:
    // Qt needs its application object before fonts are used, so it is obtained before each test
    // body runs.
    void SetUp() override { lumenvale::testing::qtTestApplication(); }

    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. The
    // path therefore comes back even after a failed write, and the caller's next step runs on it.
    // The output lies beside the "base" folder, not inside it.
    fs::path write(const HistoryTranscriptPDFDocument& document, const std::string& name) {
        const auto path = folder / name;
        EXPECT_EQ(HistoryTranscriptPDFWriter::write(document, path, folder / "base"), std::nullopt);
        return path;
    }

    // gtest builds a new fixture for each test, so file names cannot clash between tests.
    TemporaryFolder folder;
};

TEST_F(HistoryTranscriptPDFWriterTest, OnePageWithoutRowsOnLetterPaper) {
    const auto pdf = write({"空白录音 Empty", "", {}}, "empty.pdf");
    const auto info = runProgram({"pdfinfo", pdf.string()});
    ASSERT_TRUE(info) << "pdfinfo (poppler-utils) must be installed";
    // The spaces match pdfinfo's column padding exactly, and the newline keeps "1" from also
    // matching 10 or 12.
    EXPECT_NE(info->find("Pages:           1\n"), std::string::npos) << *info;
    EXPECT_NE(info->find("Page size:       612 x 792 pts (letter)"), std::string::npos) << *info;
    const auto text = runProgram({"pdftotext", "-layout", pdf.string(), "-"});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("空白录音 Empty"), std::string::npos) << *text;
    EXPECT_NE(text->find("1 / 1"), std::string::npos) << *text;
}

TEST_F(HistoryTranscriptPDFWriterTest, LongTranscriptReadsBackPageByPageWithEmbeddedChineseFont) {
    const auto document = longDocument();
    const auto pdf = write(document, "long.pdf");

    const auto info = runProgram({"pdfinfo", pdf.string()});
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Pages:           3\n"), std::string::npos) << *info;

    for (int page = 1; page <= 3; ++page) {
        // Giving -f and -l the same number limits the text to one page, so "2 / 3" has to be on
        // page 2 itself.
        const auto text =
            runProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(std::to_string(page) + " / 3"), std::string::npos) << page << "\n" << *text;
    }
    const auto text = runProgram({"pdftotext", pdf.string(), "-"});
    ASSERT_TRUE(text);
    // Searching finds the exact characters, digits and Chinese included.
    for (const auto* expected :
         {"Q3 review 第三季度复盘", "备注：Weekly sync 周会", "0:07", "Row 0: we shipped",
          "第0行：我们发布了导出功能并检查了页面。", "第29行：我们发布了导出功能并检查了页面。"}) {
        // pdftotext breaks its output where lines end, so each expected string has to fit on one
        // line of the page.
        EXPECT_NE(text->find(expected), std::string::npos) << expected << "\n" << *text;
    }

    const auto fonts = runProgram({"pdffonts", pdf.string()});
    ASSERT_TRUE(fonts);
    // pdffonts prints one font per line and "." does not match a newline, so the name and the
    // "yes" must belong to the same font.
    EXPECT_TRUE(std::regex_search(*fonts, std::regex("WenQuanYi.*Micro.*Hei.* yes "))) << *fonts;

    // The first page as a reader draws it, at a pixel a point, to look at.
    const auto page = testing::screenshotsDirectory() / "history-export-pdf-page1";
    fs::create_directories(page.parent_path());
    // With -singlefile the tool adds only ".png" and no page number, which is why the path has no
    // extension here and gains one when the image is loaded.
    ASSERT_TRUE(runProgram({"pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(),
                            page.string()}));
    EXPECT_EQ(QImage(QString::fromStdString(page.string() + ".png")).size(), QSize(612, 792));
}

TEST_F(HistoryTranscriptPDFWriterTest, EmojiAreDrawnWhereTheyStand) {
    const auto pdf = write({"Standup 站会", "周会 🎙️", {{"0:01", "We ship today 🚀", "我们今天发布 🚀"}}}, "emoji.pdf");
    const auto fonts = runProgram({"pdffonts", pdf.string()});
    ASSERT_TRUE(fonts);
    EXPECT_TRUE(std::regex_search(*fonts, std::regex("Symbola.* yes "))) << *fonts;
    // Right after the word before each emoji, the page as a reader draws it has ink.
    const auto words = runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    ASSERT_TRUE(words);
    const auto page = testing::screenshotsDirectory() / "history-export-pdf-emoji";
    fs::create_directories(page.parent_path());
    ASSERT_TRUE(runProgram({"pdftoppm", "-png", "-r", "72", "-singlefile", pdf.string(), page.string()}));
    const QImage image(QString::fromStdString(page.string() + ".png"));
    // An image that failed to load is null and has size 0 by 0, so this stops the test before any
    // pixel is read.
    ASSERT_EQ(image.size(), QSize(612, 792));
    for (const std::string before : {"备注：周会", "today", "我们今天发布"}) {
        // The captures are yMin, xMax and yMax in points from the top left. At 72 dots per inch a
        // point is a pixel, so they index the image directly.
        const std::regex box("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">" + before +
                             "</word>");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(*words, found, box)) << before << "\n" << *words;
        // The strip starts just past the word and is 18 pixels wide: an xMax of 140.6 gives
        // columns 142 to 159, over the height of the word's box.
        const int left = static_cast<int>(std::stod(found[2])) + 2;
        int inked = 0;
        for (int y = static_cast<int>(std::stod(found[1])); y <= static_cast<int>(std::stod(found[3])); ++y) {
            for (int x = left; x < left + 18; ++x) {
                // Gray runs from 0 for black to 255 for white, so nearly white pixels do not count
                // as ink.
                if (qGray(image.pixel(x, y)) < 220) ++inked;
            }
        }
        EXPECT_GT(inked, 4) << "after " << before;
    }
}

TEST_F(HistoryTranscriptPDFWriterTest, WritesThePagesTheLayoutCounts) {
    // The writer and the layout agree on the number of pages for the same document.
    auto document = longDocument();
    document.rows.resize(12);
    const auto bytes = HistoryTranscriptPDFWriter::render(document);
    ASSERT_TRUE(bytes);
    const auto path = folder / "twelve.pdf";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before
    // pdfinfo opens the file.
    std::ofstream(path, std::ios::binary) << *bytes;
    QImage device(10, 10, QImage::Format_RGB32);
    // 2835 dots per metre is about 72 per inch (2835 × 0.0254 ≈ 72.01), so the text is measured in
    // the points the page size uses.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const QtHistoryTranscriptPDFTextMeasurer measurer(device);
    // The content box leaves 54 points on every side: 612 − 108 = 504 and 792 − 108 = 684.
    const HistoryTranscriptPDFLayout view(document, 612, 792, {54, 54, 504, 684}, measurer);
    const auto info = runProgram({"pdfinfo", path.string()});
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Pages:           " + std::to_string(view.totalPages) + "\n"), std::string::npos) << *info;
}

TEST_F(HistoryTranscriptPDFWriterTest, RefusesTheHistorysOwnFilesAndKeepsAnOldFileOnFailure) {
    const auto base = folder / "base";
    fs::create_directories(base / "Transcripts");
    const auto transcript = base / "Transcripts" / "A.txt";
    std::ofstream(transcript) << "keep me";
    const auto error = HistoryTranscriptPDFWriter::write(longDocument(), transcript, base);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HistoryTranscriptExportError::Kind::libraryFile);
    EXPECT_EQ(TemporaryFolder::readAll(transcript), "keep me");

    // A rename that fails (here over a folder of that name) leaves what was there and no temporary file.
    const auto target = folder / "out" / "old.pdf";
    // The target is a folder with a file in it, which a rename cannot replace with a plain file.
    fs::create_directories(target);
    std::ofstream(target / "inside") << "old";
    const auto failed = HistoryTranscriptPDFWriter::write(longDocument(), target, base);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, HistoryTranscriptExportError::Kind::writeFailed);
    EXPECT_EQ(TemporaryFolder::readAll(target / "inside"), "old");
    // The iterator does not descend, so only "old.pdf" itself is counted. A leftover temporary
    // file beside it would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace lumenvale
