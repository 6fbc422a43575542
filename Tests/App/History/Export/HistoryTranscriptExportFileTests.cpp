/*
 * Checks two static functions of the transcript export against real files in a temporary folder:
 * which paths count as the history's own, and that a write replaces the destination whole or
 * leaves it as it was. The first test builds a small library with links into it and asks about a
 * table of paths. The second writes over an existing file, then at a path a folder already holds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "App/History/Export/HistoryTranscriptExportFile.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

TEST(HistoryTranscriptExportFile, RecognisesTheHistorysOwnFiles) {
    TemporaryFolder folder;
    const auto base = folder / "Lumenvale";
    for (const auto* sub : {"Recordings", "Transcripts", "Diagnostics/session"}) fs::create_directories(base / sub);
    std::ofstream(base / "recordings.json") << "[]";
    fs::create_directories(folder / "Documents");
    // Both links lie outside the base and point into it, so comparing path text alone would answer
    // false; the links have to be resolved first.
    fs::create_directory_symlink(base / "Transcripts", folder / "Documents" / "linked");
    fs::create_symlink(base / "recordings.json", folder / "Documents" / "index.html");

    // Lying under the base is not enough, as defaults.pdf shows, and neither is sharing a prefix:
    // "RecordingsExtra.pdf" starts with "Recordings" but is not inside that folder.
    const std::pair<fs::path, bool> cases[] = {
        {base / "recordings.json", true},
        {base / "Recordings" / "a.m4a", true},
        {base / "Transcripts" / "new.html", true},  // not there yet, still inside
        {base / "Diagnostics" / "session" / "x.pdf", true},
        {base / "Transcripts" / ".." / "recordings.json", true},
        {folder / "Documents" / "linked" / "A.txt", true},  // through a linked folder
        {folder / "Documents" / "index.html", true},        // a link to the index
        {base / "defaults.pdf", false},
        {base / "RecordingsExtra.pdf", false},
        {base / "Transcripts", false},  // the folder itself is not a file of it
        {folder / "Documents" / "export.pdf", false},
    };
    for (const auto& [path, library] : cases) {
        EXPECT_EQ(HistoryTranscriptExportFile::isLibraryFile(path, base), library) << path;
    }
}

TEST(HistoryTranscriptExportFile, ReplacesTheOldFileWholeOrNotAtAll) {
    TemporaryFolder folder;
    const auto destination = folder / "out.html";
    std::ofstream(destination) << "old";
    EXPECT_EQ(HistoryTranscriptExportFile::write(destination, "new", folder / "base"), std::nullopt);
    EXPECT_EQ(TemporaryFolder::readAll(destination), "new");

    // A folder in the way makes the rename fail: what was there stays, no temporary file is left.
    fs::create_directories(folder / "busy" / "page.html");
    const auto error = HistoryTranscriptExportFile::write(folder / "busy" / "page.html", "x", folder / "base");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HistoryTranscriptExportError::Kind::writeFailed);
    EXPECT_EQ(error->localizedDescription().rfind("无法写入文件：", 0), 0u) << error->localizedDescription();
    EXPECT_TRUE(fs::is_directory(folder / "busy" / "page.html"));
    // The one entry is the folder page.html itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "busy"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace lumenvale
