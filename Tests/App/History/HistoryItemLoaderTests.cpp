/*
 * Checks how HistoryItemLoader turns the recording index and the files it refers to into history
 * rows. A test creates audio files through entry(), writes the index as JSON, may add a bilingual
 * sidecar, and calls load(), which looks at the disk anew. The index supplies times, note and
 * duration, while the disk supplies the size and decides whether there is a bilingual text.
 */
#include "App/History/HistoryItemLoader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, so index and sidecars do not carry over.
class HistoryItemLoaderTests : public ::testing::Test {
protected:

    // The rows, with the files looked at on the test's own executor.
    std::vector<HistoryItem> load() { return testing::runToEnd(main, HistoryItemLoader::load(catalog, main)); }

    // An index entry whose audio file holds `bytes` bytes.
    RecordingMetadata entry(int n, const std::string& fileName, std::size_t bytes) {
        // Creates the file along with the entry, so a test that wants a missing file has to remove
        // it.
        const auto file = folder_ / fileName;
        TemporaryFolder::writeAll(file, std::string(bytes, 'x'));
        RecordingMetadata record;
        // n must be a single digit: it completes the last group of 12, and with a second digit
        // parse() would have no value to dereference.
        record.id = *Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
        record.startedAt = 1741352645;  // 2025-03-07 21:04:05 in Shanghai
        record.endedAt = record.startedAt + 60;
        record.filePath = file.string();
        record.duration = 60;
        // Differs from the file sizes checked below, 0 and 20000, so a size taken from the index
        // would be noticed.
        record.byteCount = 1;
        return record;
    }
    // Keeps the order of the entries, which is also the order the tests expect the rows in.
    void writeIndex(const std::vector<RecordingMetadata>& entries) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& entry : entries) array.push_back(entry.toJSON());
        TemporaryFolder::writeAll(catalog.paths().indexURL(), array.dump());
    }

    // The rows' dates are in the computer's zone as the formatter finds it.
    ScopedEnvironment zone_{"TZ", "Asia/Shanghai"};
    // Must come before the catalog, which is built on its path and is destroyed before it.
    TemporaryFolder folder_;
    ManualExecutor main;
    RecordingCatalog catalog{{folder_.path(), NotificationCenter::shared(), {}, {}}};
};

TEST_F(HistoryItemLoaderTests, MakesRowsWithDateTimeDurationAndNote) {
    auto first = entry(1, "a.wav", 0);  // a WAV of 0 bytes is listed
    // An entry without an end gives a live row.
    first.endedAt.reset();
    first.note = "周会";
    first.duration = 3600;
    auto second = entry(2, "b.mp3", 20000);
    // Shown rounded up as 01:00, while durationSeconds keeps 59.5. The 3600 seconds above come out
    // with an hour part, as 1:00:00.
    second.duration = 59.5;
    writeIndex({first, second});
    ASSERT_TRUE(testing::runToEnd(main, catalog.saveBilingualTranscript("Hello.\n你好。", second.id)));

    const auto items = load();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, first.id);
    EXPECT_EQ(items[0].recordingID, first.id);
    EXPECT_TRUE(items[0].live);
    EXPECT_EQ(items[0].date, "2025年3月7日");
    EXPECT_EQ(items[0].time, "21:04:05");
    EXPECT_EQ(items[0].dur, "1:00:00");
    EXPECT_EQ(items[0].note, "周会");
    EXPECT_EQ(items[0].byteCount, 0);
    EXPECT_FALSE(items[0].hasBilingualTranscript);
    EXPECT_FALSE(items[1].live);
    EXPECT_EQ(items[1].dur, "01:00");
    EXPECT_EQ(items[1].durationSeconds, 59.5);
    EXPECT_EQ(items[1].note, "");
    EXPECT_EQ(items[1].byteCount, 20000);  // the file's size, not the stored one
    EXPECT_EQ(items[1].filePath, (folder_ / "b.mp3").string());
    EXPECT_TRUE(items[1].hasBilingualTranscript);
}

TEST_F(HistoryItemLoaderTests, HidesSmallCompressedFilesOnlyWithoutAnyDuration) {
    auto gone = entry(5, "gone.wav", 10);
    fs::remove(gone.filePath);
    // Hidden for its 16384 bytes together with a zero duration. The upper-case extension still
    // counts as a compressed format.
    auto empty = entry(1, "small.M4A", 16384);
    empty.duration = 0;
    auto emptyImport = entry(4, "noextension", 100);
    // A name without an extension is treated the same way, so 100 bytes and a zero duration hide
    // it.
    emptyImport.duration = 0;
    // A four-second recording compresses to about 16 KB: it stays listed.
    auto shortRecording = entry(6, "short.m4a", 12000);
    // Smaller than small.M4A, yet listed, because it has a duration.
    shortRecording.duration = 3.8;
    writeIndex({empty, entry(2, "big.M4A", 16385), entry(3, "raw.PCM", 10), emptyImport, gone, shortRecording});
    auto items = load();
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(fs::path(*item.filePath).filename().string());
    // Three of the six entries remain, in index order. The one missing for another reason than
    // size and duration is gone.wav, whose file was removed.
    EXPECT_EQ(names, (std::vector<std::string>{"big.M4A", "raw.PCM", "short.m4a"}));

    // A zero-byte bilingual transcript is no bilingual transcript.
    TemporaryFolder::writeAll(catalog.paths().bilingualTranscriptURL(items[0].id), "");
    EXPECT_FALSE(load()[0].hasBilingualTranscript);
}

TEST_F(HistoryItemLoaderTests, NeitherANulInTheAudioPathNorALinkedBilingualSidecarCounts) {
    // The system would open the existing a.wav, though the path says otherwise.
    auto disguised = entry(1, "a.wav", 100);
    // The length is passed because a plain literal would end at its first character, the NUL, and
    // add nothing to the path.
    disguised.filePath += std::string("\0/../b.wav", 11);
    auto linked = entry(2, "c.wav", 100);
    TemporaryFolder::writeAll(folder_ / "outside.txt", "Hello.\n你好。");
    fs::create_directories(catalog.paths().transcriptsDirectory());
    // The target holds a proper bilingual text, so being a link is the one reason not to count it.
    fs::create_symlink(folder_ / "outside.txt", catalog.paths().bilingualTranscriptURL(linked.id));
    writeIndex({disguised, linked});
    const auto items = load();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, linked.id);
    EXPECT_FALSE(items[0].hasBilingualTranscript);
}

// A new folder has no index file, which gives an empty list just as unreadable JSON does.
TEST_F(HistoryItemLoaderTests, AMissingOrBrokenIndexGivesNoRows) {
    EXPECT_TRUE(load().empty());
    TemporaryFolder::writeAll(catalog.paths().indexURL(), "not json");
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().indexURL()), "not json");  // only read, never written
}

}  // namespace
}  // namespace lumenvale
