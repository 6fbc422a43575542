/*
 * Runs the recording catalog's repairs against real files and checks what is left on disk. The
 * tests lay out audio, text sidecars and recordings.json by hand, past the catalog, call one or
 * more catalog operations, then read back the files, the entries, the log and the count of
 * announced changes. The first group takes healing, reconciling, orphan cleanup and deletion
 * largely one at a time. The second builds on its fixture and runs the repairs of a start in
 * sequence: index recovery, healing, reconciling, orphan cleanup. Durations follow from file
 * sizes: 16 kHz mono 16-bit audio takes 32000 bytes a second after a 44-byte header.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "App/History/HistoryItemLoader.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "Tests/App/Support/CatalogTest.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The same number gives the same identifier every time. Number 1 is
// 00000000-0000-4000-8000-000000000001, which several tests write out in file names and JSON, so
// both spellings must stay in step.
Uuid repairUuid(int n) { return HistoryTestEnvironment::uuid(n); }

// An entry that ended normally: one second long, with an end that agrees with its duration. Tests
// reset endedAt to make it stale. No audio is written here, so the path may name a file that does
// not exist.
RecordingMetadata repairEntry(int n, const fs::path& file, double startedAt = 1000) {
    RecordingMetadata record;
    record.id = repairUuid(n);
    record.startedAt = startedAt;
    record.endedAt = startedAt + 1;
    record.filePath = file.string();
    record.duration = 1;
    return record;
}

// Puts the entries on disk without going through the catalog, so a test decides exactly what the
// next repair finds. The encoded result is dereferenced unchecked: the entries given must be ones
// that encode.
void writeIndex(const fs::path& base, const std::vector<RecordingMetadata>& entries) {
    HistoryTestEnvironment::write(base / "recordings.json", *RecordingIndexFile::encode(entries));
}

// A session WAV as a crash leaves it: the header describes `declaredBytes`, the file holds `dataBytes`.
void writeWav(const fs::path& file, std::uint32_t declaredBytes, std::size_t dataBytes, std::uint32_t rate = 16000) {
    // One channel of 16 bits makes two bytes a sample: at the default rate 3200 declared bytes are
    // 0.1 s and 32000 are one second. The declared size and the appended data are independent,
    // which is how a header falls behind its audio.
    const auto header = WavHeader{declaredBytes, rate, 1, 16}.bytes();
    std::string bytes(header.begin(), header.end());
    bytes.append(dataBytes, '\x01');
    HistoryTestEnvironment::write(file, bytes);
}

// Runs `work` and says whether it blocked on one of the FIFOs: should it wait there for a writer, one is opened
// after ten seconds to release it.
bool blocksOnFifo(const std::vector<fs::path>& fifos, const std::function<void()>& work) {
    // Both flags cross threads: this thread sets done and the rescuer reads it, the rescuer sets
    // released and this thread reads it after the join.
    std::atomic<bool> done = false;
    std::atomic<bool> released = false;
    std::thread rescuer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 5 ms, so work that never blocks costs next to no extra time. Past the
        // deadline it keeps trying each FIFO until the work returns, because the work may block on
        // one after being released from another.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (std::chrono::steady_clock::now() < deadline) continue;
            for (const auto& fifo : fifos) {
                // Opens only while a reader waits in its own open.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // A non-blocking open for writing fails on a FIFO that has no reader. Success
                // therefore proves that the work was waiting in its open, and closing the
                // descriptor again gives that reader an end of file.
                if (fd >= 0) {
                    released = true;
                    ::close(fd);
                }
            }
        }
    });
    work();
    // Must come before the join: the rescuer leaves its loop only when it sees this flag.
    done = true;
    rescuer.join();
    return released;
}

// Names the places under the test's base that the repairs read and change. These only build paths;
// a test that needs a folder to exist before any file is written into it has to create it.
class RecordingCatalogRepairsTests : public CatalogTest {
protected:
    fs::path index() const { return env.base() / "recordings.json"; }
    fs::path recordings() const { return env.base() / "Recordings"; }
    fs::path transcripts() const { return env.base() / "Transcripts"; }
};

TEST_F(RecordingCatalogRepairsTests, HealingGivesAStaleEntryItsEndToTheWholeSecond) {
    auto stale = repairEntry(1, "/nowhere/a.m4a", 1772877600);  // 2026-03-07T10:00:00Z
    stale.endedAt.reset();
    stale.duration = 90.5;
    writeIndex(env.base(), {stale, repairEntry(2, "/nowhere/b.m4a")});
    run(catalog.healStaleRecordings());
    EXPECT_NE(env.read(index()).find("\"endedAt\" : \"2026-03-07T10:01:30Z\""), std::string::npos);
    EXPECT_EQ(env.catalogChanges(), 0);

    // A second run finds nothing stale and must not write. The modification time is compared as
    // well as the text, since rewriting identical bytes would pass the text comparison alone.
    const auto healed = env.read(index());
    const auto modified = fs::last_write_time(index());
    run(catalog.healStaleRecordings());
    EXPECT_EQ(env.read(index()), healed);
    EXPECT_EQ(fs::last_write_time(index()), modified);
}

// Start plus 1e300 seconds is no date the index can write down, so the end stops at the last
// second of the year 9999. The duration itself is kept as it was.
TEST_F(RecordingCatalogRepairsTests, HealingEndsADurationBeyondTheCalendarAtTheLastDateTheIndexHolds) {
    auto stale = repairEntry(1, "/nowhere/a.m4a", 1772877600);
    stale.endedAt.reset();
    stale.duration = 1e300;
    writeIndex(env.base(), {stale});
    run(catalog.healStaleRecordings());
    const auto entries = load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].endedAt, 253402300799.0);  // 9999-12-31T23:59:59Z
    EXPECT_EQ(entries[0].duration, 1e300);
}

// The length comes from the bytes in the file, not from the header or the entry. Only a WAV inside
// the base also gets its header completed; one outside is measured and left as it is.
TEST_F(RecordingCatalogRepairsTests, HealingTakesACrashedWavsDurationFromTheAudioItHolds) {
    const auto inside = recordings() / "20260307-100000-00000000.wav";
    const auto outside = env.base().parent_path() / (env.base().filename().string() + "-outside.wav");
    writeWav(inside, 3200, 64001);  // 2 s of 16 kHz audio (and half a sample) after the last patch at 0.1 s
    writeWav(outside, 3200, 32000);
    auto crashed = repairEntry(1, inside, 1772877600);
    crashed.endedAt.reset();
    // The entry says 0 s and the header 0.1 s, so the 2.0 s expected below can only come from the
    // data: 64001 bytes hold 32000 whole samples, and 32000 / 16000 is 2.
    crashed.duration = 0;
    auto elsewhere = repairEntry(2, outside, 1772877500);
    elsewhere.endedAt.reset();
    writeIndex(env.base(), {crashed, elsewhere});

    run(catalog.healStaleRecordings());
    const auto entries = load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_DOUBLE_EQ(entries[0].duration, 2.0);
    EXPECT_EQ(entries[0].endedAt, 1772877602.0);
    // The byte count is the size of the whole file, with the header and the odd last byte. The
    // header's data size below leaves that byte out, because it is not a whole sample.
    EXPECT_EQ(entries[0].byteCount, 44 + 64001);
    EXPECT_EQ(WavHeader::read(inside)->dataSize, 64000u);  // completed: the audio plays in full
    EXPECT_DOUBLE_EQ(entries[1].duration, 1.0);
    EXPECT_EQ(WavHeader::read(outside)->dataSize, 3200u);  // outside the base: read, never changed
    fs::remove(outside);
}

// A session a crash ended never reached its stop's refinement: healing leaves it owed, as the stop would have.
// What another cause left owed or cancelled stays as it was.
TEST_F(RecordingCatalogRepairsTests, HealingLeavesACrashedSessionOwedItsTranscription) {
    // Only the crashed session has a file. The audio of the other two entries is never written,
    // yet all three entries are still there afterwards: dropping entries without audio is the work
    // of reconcileIndex.
    const auto inside = recordings() / "20260307-100000-00000000.wav";
    writeWav(inside, 3200, 32000);
    auto crashed = repairEntry(1, inside, 1772877600);
    crashed.endedAt.reset();
    auto cancelled = repairEntry(2, recordings() / "b.wav", 1772877500);
    cancelled.endedAt.reset();
    // This entry is stale too, but already carries a transcription state. Its other fields are
    // filled in so that the comparison below shows the whole value survived, not just the state.
    cancelled.transcription = RecordingTranscription{RecordingTranscription::State::cancelled, "x", "苹果", "es"};
    const auto stopped = repairEntry(3, recordings() / "c.wav", 1772877400);
    writeIndex(env.base(), {crashed, cancelled, stopped});

    run(catalog.healStaleRecordings());
    const auto entries = load();
    ASSERT_EQ(entries.size(), 3u);
    // Equal to a default-constructed value: healing marks the session as owed and fills in nothing
    // more. The next line pins down that this default means pending.
    EXPECT_EQ(entries[0].transcription, RecordingTranscription{});
    EXPECT_EQ(entries[0].transcription->state, RecordingTranscription::State::pending);
    EXPECT_EQ(entries[1].transcription, cancelled.transcription);
    // The entry already had an end, so healing does not touch it and does not make it owe a
    // transcription.
    EXPECT_FALSE(entries[2].transcription.has_value());
}

// A save, a compression, an import copy or a diagnostics write a kill cut short leaves its hidden temporary in its
// folder: the start removes it, and nothing else of the folders.
TEST_F(RecordingCatalogRepairsTests, HealingSweepsTheTemporariesAKillLeftInEveryDataFolder) {
    const Uuid id = repairUuid(1);
    ASSERT_TRUE(run(catalog.saveTranscript("Kept.", id)));
    const auto run1 = catalog.paths().diagnosticsDirectory() / "run-1";
    // What marks a temporary is a leading dot, the name of the file being written, then ".tmp-"
    // and ten lowercase letters or digits. The last two show that the sweep goes into the run
    // folders of the diagnostics and the folders below them.
    const std::vector<fs::path> killed{transcripts() / ("." + id.uuidString() + ".txt.tmp-0a1b2c3d4e"),
                                       transcripts() / ("." + id.uuidString() + ".words.json.tmp-zz09az09az"),
                                       transcripts() / ("." + id.uuidString() + ".bilingual.txt.tmp-0000000000"),
                                       recordings() / ".a.m4a.tmp-0a1b2c3d4e",
                                       recordings() / ("." + id.uuidString() + ".wav.tmp-zz09az09az"),
                                       run1 / ".manifest.json.tmp-0a1b2c3d4e",
                                       run1 / "events" / ".summary.json.tmp-0a1b2c3d4e"};
    // Near misses, which must survive: a suffix of five characters instead of ten, no file name
    // before ".tmp-", and names without the leading dot. The rest are ordinary finished files.
    const std::vector<fs::path> others{transcripts() / ("." + id.uuidString() + ".txt.tmp-short"),
                                       transcripts() / ".tmp-0a1b2c3d4e",
                                       transcripts() / "notes.tmp-0a1b2c3d4e",
                                       catalog.paths().transcriptURL(id),
                                       recordings() / "c.m4a",
                                       recordings() / "b.m4a.tmp-0a1b2c3d4e",
                                       run1 / "manifest.json"};
    for (const auto& file : killed) env.write(file, "half");
    for (const auto& file : others) {
        // The transcript saved above is in this list and already exists. Overwriting it here would
        // spoil the check at the end that it still reads "Kept.".
        if (!fs::exists(file)) env.write(file, "other");
    }
    writeIndex(env.base(), {repairEntry(1, recordings() / "a.wav")});

    run(catalog.healStaleRecordings());
    for (const auto& file : killed) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(env.read(catalog.paths().transcriptURL(id)), "Kept.");
}

// Two disguises for a file outside the base: a symbolic link placed in Recordings, and a path with
// a NUL in it. Healing may measure such files but must judge by the file really opened before it
// rewrites a header.
TEST_F(RecordingCatalogRepairsTests, HealingPatchesOnlyAWavThatReallyLiesInRecordings) {
    // Crashed WAVs whose header is short of their audio, somewhere outside the base.
    const auto outside = env.base().parent_path() / (env.base().filename().string() + "-outside");
    const auto throughLink = outside / "linked.wav";
    const auto behindNul = outside / "named.wav";
    writeWav(throughLink, 3200, 32000);
    writeWav(behindNul, 3200, 32000);
    fs::create_directories(recordings());
    // The path of this entry lies in Recordings, but the file it leads to does not. A check of the
    // path's text alone would let the header outside be patched.
    fs::create_symlink(throughLink, recordings() / "link.wav");
    // Read as text, this path ends inside Recordings/; the system stops at the NUL and opens the outside file.
    std::string nulPath = behindNul.string() + '\0';
    // Far more steps up than the path has folders. Steps beyond the root stay at the root, so the
    // absolute path appended next is reached whatever the depth of the base.
    for (int i = 0; i < 32; ++i) nulPath += "/..";
    nulPath += (recordings() / "x.wav").string();
    std::vector<RecordingMetadata> stale = {repairEntry(1, recordings() / "link.wav"), repairEntry(2, nulPath)};
    for (auto& record : stale) record.endedAt.reset();
    writeIndex(env.base(), stale);

    run(catalog.healStaleRecordings());
    EXPECT_EQ(WavHeader::read(throughLink)->dataSize, 3200u);
    EXPECT_EQ(WavHeader::read(behindNul)->dataSize, 3200u);
    const auto entries = load();
    ASSERT_EQ(entries.size(), 2u);
    // The entries themselves are still healed: each gets an end that agrees with its duration,
    // although the file behind it was not changed.
    for (const auto& healed : entries) EXPECT_EQ(healed.endedAt, healed.startedAt + healed.duration);
    fs::remove_all(outside);
}

// Opening a FIFO for reading normally waits until someone opens it for writing, which here would
// hang a start for good. The repairs therefore have to recognise a file that is not a regular one
// without waiting on it.
TEST_F(RecordingCatalogRepairsTests, AFifoInPlaceOfAFileBlocksNeitherHealingNorLoading) {
    // One where a session WAV would be, one elsewhere (only read, never patched).
    const auto outside = env.base().parent_path() / (env.base().filename().string() + "-outside.wav");
    const std::vector<fs::path> fifos = {recordings() / "20260307-100000-00000000.wav", outside};
    fs::create_directories(recordings());
    std::vector<RecordingMetadata> stale;
    for (const auto& fifo : fifos) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The size before the push gives the number, so the two entries get identifiers 1 and 2.
        stale.push_back(repairEntry(static_cast<int>(stale.size()) + 1, fifo, 1772877600));
        stale.back().endedAt.reset();
    }
    writeIndex(env.base(), stale);
    EXPECT_FALSE(blocksOnFifo(fifos, [&] { run(catalog.healStaleRecordings()); }));
    // Nothing can be measured from a FIFO, so the entry keeps its stated duration of 1 s and ends
    // one second after its start at 1772877600.
    for (const auto& healed : load()) EXPECT_EQ(healed.endedAt, 1772877601.0);
    fs::remove(outside);

    // The same trap where the index itself belongs. Loading must return at once with no entries.
    fs::remove(index());
    ASSERT_EQ(::mkfifo(index().c_str(), 0600), 0);
    EXPECT_FALSE(blocksOnFifo({index()}, [&] { EXPECT_TRUE(load().empty()); }));
}

// Entries with audio stay and entries without it go, except one whose transcription is still
// pending: it stays as failed, so the user learns why no text came. A cancelled one is owed
// nothing and goes with the rest.
TEST_F(RecordingCatalogRepairsTests, ReconcileDropsEntriesWhoseAudioIsGoneButListsTheOwedOnesWithWhy) {
    HistoryTestEnvironment::write(recordings() / "a.wav", "a");
    writeIndex(env.base(), {repairEntry(1, recordings() / "a.wav")});
    // With all audio present the run has nothing to do, so it must neither write the index,
    // announce a change nor log a line.
    const auto intact = env.read(index());
    run(catalog.reconcileIndex());
    EXPECT_EQ(env.read(index()), intact);
    EXPECT_EQ(env.catalogChanges(), 0);
    EXPECT_FALSE(env.logged("catalog reconcile"));

    auto owed = repairEntry(2, recordings() / "gone.wav");
    owed.transcription = RecordingTranscription{RecordingTranscription::State::pending, "zh-CN", "苹果", "en"};
    auto cancelled = repairEntry(4, recordings() / "gone too.wav");
    cancelled.transcription = RecordingTranscription{RecordingTranscription::State::cancelled};
    // One entry for each outcome: 1 has its audio, 2 is owed but has none, 3 has an empty path, 4
    // was cancelled. Entries 1 and 2 are expected to remain.
    writeIndex(env.base(), {repairEntry(1, recordings() / "a.wav"), owed, repairEntry(3, ""), cancelled});
    run(catalog.reconcileIndex());
    const auto entries = load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, repairUuid(1));
    EXPECT_EQ(entries[1].id, repairUuid(2));
    // The expected value is a copy of the original with two fields changed, so the comparison also
    // proves that the other fields came through unaltered.
    auto failed = *owed.transcription;
    failed.state = RecordingTranscription::State::failed;
    failed.audioMissing = true;
    EXPECT_EQ(entries[1].transcription, failed);
    EXPECT_EQ(env.catalogChanges(), 1);
    // The two pruned entries are 3 and 4. Of the two that remain only the one with audio counts as
    // kept; the one turned to failed appears in neither number but has an event of its own.
    EXPECT_TRUE(env.logged("Lumenvale catalog reconcile: pruned 2 missing-audio entries, kept 1"));
    const auto missing = env.events().named("history.transcription.audioMissing");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].at("recordingID"), repairUuid(2).uuidString());

    // History lists it with the reason in the note's place, and nothing to play.
    const auto rows = HistoryItemLoader::rows(entries, catalog);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, repairUuid(2));
    EXPECT_EQ(rows[1].unavailableReason, "录音文件已不在，无法转录");
    EXPECT_FALSE(rows[1].filePath);
    EXPECT_EQ(rows[0].unavailableReason, "");

    // Said once: the next start neither logs it again nor rewrites the index.
    const auto marked = env.read(index());
    // The entry is failed now and no longer pending, so this run has nothing left to mark. That is
    // what keeps the event from being repeated at every start.
    run(catalog.reconcileIndex());
    EXPECT_EQ(env.read(index()), marked);
    EXPECT_EQ(env.events().named("history.transcription.audioMissing").size(), 1u);
}

// A text is an orphan only if its name is an identifier followed by a sidecar suffix and no entry
// has that identifier. Anything else in the folder may belong to somebody and stays.
TEST_F(RecordingCatalogRepairsTests, OrphanCleanupRemovesOnlyUuidNamedItemsOfNoEntry) {
    // One orphan for each kind of sidecar. The last has lowercase letters in its identifier, so
    // matching must not depend on their case.
    const std::vector<std::string> orphans = {"00000000-0000-4000-8000-000000000007.txt",
                                              "00000000-0000-4000-8000-000000000007.words.json",
                                              "abcdef00-0000-4000-8000-000000000008.bilingual.txt"};
    // Each is spared for a different reason: the first belongs to the entry listed further down,
    // the next two have no identifier in their names, and the last is an identifier without a
    // suffix.
    const std::vector<std::string> kept = {"00000000-0000-4000-8000-000000000001.txt", "notes.txt", ".hidden",
                                           "00000000-0000-4000-8000-000000000009"};
    for (const auto& name : orphans) env.write(transcripts() / name, "x");
    for (const auto& name : kept) env.write(transcripts() / name, "x");

    // Without an index nothing can be called an orphan.
    run(catalog.cleanupOrphanTranscripts());
    for (const auto& name : orphans) EXPECT_TRUE(fs::exists(transcripts() / name));

    // The audio path does not exist, which does not matter here: the entry alone makes the text of
    // identifier 1 an owned one.
    writeIndex(env.base(), {repairEntry(1, "/a.wav")});
    run(catalog.cleanupOrphanTranscripts());
    for (const auto& name : orphans) EXPECT_FALSE(fs::exists(transcripts() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(transcripts() / name)) << name;
    EXPECT_TRUE(env.logged("Lumenvale catalog cleanup: removed 3 orphan transcript sidecar(s)"));
}

// An entry missing from the loaded list may only have failed to decode. Cleanup must therefore
// hold back whenever the index, or a damaged copy kept aside from it, could still have named the
// recording.
TEST_F(RecordingCatalogRepairsTests, AnIndexThatDidNotReadWholeNeverMakesSidecarsOrphans) {
    const auto sidecar = transcripts() / "00000000-0000-4000-8000-000000000002.txt";
    env.write(sidecar, "my lecture");

    // Entry 2 does not decode: its sidecars stay.
    auto bad = repairEntry(2, "/b.wav").toJSON();
    // Text where a number belongs: the document is still valid JSON and entry 1 decodes, but entry
    // 2 does not.
    bad["byteCount"] = "many";
    env.write(index(), nlohmann::ordered_json::array({repairEntry(1, "/a.wav").toJSON(), bad}).dump());
    run(catalog.cleanupOrphanTranscripts());
    EXPECT_TRUE(fs::exists(sidecar));

    // A later change keeps that index aside and writes a fresh one; entry 2's sidecars still are not orphans.
    run(catalog.setNote("n", repairUuid(1)));
    // Without this copy the next check would prove nothing: the fresh index is sound, and only the
    // damaged one set aside still tells of entry 2.
    ASSERT_EQ(RecordingIndexFile::keptAsideFiles(index()).size(), 1u);
    run(catalog.cleanupOrphanTranscripts());
    EXPECT_TRUE(fs::exists(sidecar));

    // Now the current index does not parse at all, so it says nothing about which texts are owned.
    env.write(index(), "garbage");
    run(catalog.cleanupOrphanTranscripts());
    EXPECT_TRUE(fs::exists(sidecar));
}

// Deletion follows the recording through its audio, texts, diagnostics runs and log lines.
// Recording 2 and the similarly named files are there to show where it has to stop.
TEST_F(RecordingCatalogRepairsTests, DeletingARecordingRemovesEveryTraceInsideTheBase) {
    const auto take = recordings() / "take.m4a";
    // The first three share a stem and have audio suffixes, so they are versions of the same take
    // and go together. "take.txt" shares only the stem and "other.wav" only the suffix; both stay.
    for (const char* name : {"take.m4a", "take.wav", "take.pcm", "take.txt", "other.wav"}) env.write(recordings() / name, "x");
    const auto imported = env.base() / "Imports" / "speech.mp3";
    env.write(imported, "x");
    for (const char* suffix : {".txt", ".bilingual.txt", ".words.json"}) {
        env.write(transcripts() / ("00000000-0000-4000-8000-000000000001" + std::string(suffix)), "x");
    }
    // The identifier sits inside a nested object, so a run that mentions it below the top level
    // has to be found as well.
    env.write(env.base() / "Diagnostics" / "Live-1" / "manifest.json",
              R"({"refinement": {"recordingID": "00000000-0000-4000-8000-000000000001"}})");
    env.write(env.base() / "Diagnostics" / "Live-2" / "recording.json",
              R"({"recordingID": "00000000-0000-4000-8000-000000000002"})");
    writeIndex(env.base(), {repairEntry(1, take), repairEntry(2, imported)});
    LumenvaleFileLogger::shared().event("test.mention", {{"recordingID", repairUuid(1)}});
    // This line has no identifier and mentions only the audio's file name. It must be forgotten
    // too, so the log is searched by name as well as by identifier.
    LumenvaleFileLogger::shared().event("test.mention", {{"note", "played take.wav again"}});
    LumenvaleFileLogger::shared().event("test.other", {{"recordingID", repairUuid(2)}});

    run(catalog.deleteRecording(repairUuid(1)));
    for (const char* name : {"take.m4a", "take.wav", "take.pcm"}) EXPECT_FALSE(fs::exists(recordings() / name));
    EXPECT_TRUE(fs::exists(recordings() / "take.txt"));
    EXPECT_TRUE(fs::exists(recordings() / "other.wav"));
    EXPECT_TRUE(fs::is_empty(transcripts()));
    EXPECT_FALSE(fs::exists(env.base() / "Diagnostics" / "Live-1"));
    EXPECT_TRUE(fs::exists(env.base() / "Diagnostics" / "Live-2"));
    EXPECT_EQ(env.events().names(), std::vector<std::string>{"test.other"});  // the runtime log forgot it too
    EXPECT_EQ(load().size(), 1u);
    EXPECT_EQ(env.catalogChanges(), 1);

    // Audio in another folder of the base is not the recording's own: the entry goes, the file stays.
    run(catalog.deleteRecording(repairUuid(2)));
    EXPECT_TRUE(fs::exists(imported));
    EXPECT_TRUE(load().empty());

    // An unknown id changes nothing but is still announced.
    run(catalog.deleteRecording(repairUuid(3)));
    // Three deletions, three announcements: the one that found its recording whole, the one that
    // left the audio in place, and the one that found nothing.
    EXPECT_EQ(env.catalogChanges(), 3);
}

// Four ways for an entry to point at a file that is not the catalog's: an absolute path, a climb
// with "..", a linked folder and a relative path. The entries must go, the files must not.
TEST_F(RecordingCatalogRepairsTests, DeletionNeverRemovesFilesOutsideTheBase) {
    const auto outsideFolder = env.base().parent_path() / (env.base().filename().string() + "-outside");
    const auto victim = outsideFolder / "important.wav";
    env.write(victim, "keep me");
    // A neighbour with the same stem. Deletion inside Recordings takes the other versions of a
    // take along, so this shows that outside the base it does not do so either.
    env.write(outsideFolder / "important.m4a", "keep me too");
    // The first ".." leads from Recordings to the base, the second to the folder that holds the
    // base, and from there the path goes down into the outside folder. It starts like a path in
    // Recordings but does not end there.
    const auto sneaky = recordings() / ".." / ".." / outsideFolder.filename() / "important.wav";
    fs::create_directories(recordings());
    fs::create_directory_symlink(outsideFolder, recordings() / "link");
    writeIndex(env.base(), {repairEntry(1, victim), repairEntry(2, sneaky), repairEntry(3, recordings() / "link" / "important.wav"),
                            repairEntry(4, "relative/important.wav")});
    for (int n = 1; n <= 4; ++n) run(catalog.deleteRecording(repairUuid(n)));
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(env.read(victim), "keep me");
    EXPECT_TRUE(fs::exists(outsideFolder / "important.m4a"));
    fs::remove_all(outsideFolder);
}

// A NUL ends the path the system sees: what follows it must never steer a deletion, a repair or a row.
TEST_F(RecordingCatalogRepairsTests, APathWithANulNeverReachesAnotherRecordingsFiles) {
    const auto outsideFolder = env.base().parent_path() / (env.base().filename().string() + "-nul");
    env.write(outsideFolder / "v.wav", "outside");
    env.write(recordings() / "x.wav", "another recording's audio");
    env.write(recordings() / "x.m4a", "its compressed copy");
    // "<outside>/v.wav\0/../../…/<base>/Recordings/x.wav": read as text it climbs back to x.wav.
    std::string disguised = (outsideFolder / "v.wav").string();
    disguised.push_back('\0');
    // Adds one step up for each name in the outside path, skipping the root. For /tmp/b-nul/v.wav
    // that is three steps, which as text lead back to the root; the path of x.wav follows.
    for (const auto& part : outsideFolder / "v.wav") {
        if (part != "/") disguised += "/..";
    }
    disguised += (recordings() / "x.wav").string();
    // Checks the trap itself: normalised as text the path really is x.wav in Recordings. Were it
    // not, the test would pass without testing anything.
    ASSERT_EQ(fs::path(disguised).lexically_normal(), recordings() / "x.wav");
    ASSERT_FALSE(catalog.paths().isInRecordingsDirectory(disguised));

    writeIndex(env.base(), {repairEntry(1, disguised), repairEntry(2, recordings() / "x.wav")});
    run(catalog.reconcileIndex());
    // Neither entry is dropped, so the deletion below really runs for the entry with the disguised
    // path.
    ASSERT_EQ(load().size(), 2u);
    run(catalog.deleteRecording(repairUuid(1)));
    EXPECT_EQ(env.read(recordings() / "x.wav"), "another recording's audio");
    EXPECT_EQ(env.read(recordings() / "x.m4a"), "its compressed copy");
    EXPECT_EQ(env.read(outsideFolder / "v.wav"), "outside");
    ASSERT_EQ(load().size(), 1u);
    EXPECT_EQ(load()[0].id, repairUuid(2));
    fs::remove_all(outsideFolder);
}

TEST_F(RecordingCatalogRepairsTests, DeletionRemovesOnlyTheRecordingsOwnFilesInRealFolders) {
    const std::string other = "00000000-0000-4000-8000-000000000003";
    env.write(transcripts() / (other + ".txt"), "another recording's transcript");
    // Entry 1 claims another recording's transcript as its audio. The path is inside the base but
    // not in Recordings, so deleting the entry must not take the file.
    writeIndex(env.base(), {repairEntry(1, transcripts() / (other + ".txt")), repairEntry(3, recordings() / "c.wav")});
    run(catalog.deleteRecording(repairUuid(1)));
    EXPECT_EQ(env.read(transcripts() / (other + ".txt")), "another recording's transcript");

    // Transcripts/ and Diagnostics/ as links to folders elsewhere: nothing is removed through them.
    const auto outside = env.base().parent_path() / (env.base().filename().string() + "-outside");
    env.write(outside / "Transcripts" / (other + ".words.json"), "{}");
    env.write(outside / "Diagnostics" / "Live-1" / "recording.json", R"({"recordingID": ")" + other + R"("})");
    // The real folders have to go first, because a link cannot be created where something already
    // exists.
    fs::remove_all(transcripts());
    fs::remove_all(env.base() / "Diagnostics");
    fs::create_directory_symlink(outside / "Transcripts", transcripts());
    fs::create_directory_symlink(outside / "Diagnostics", env.base() / "Diagnostics");
    // The linked folders hold a sidecar and a run that match recording 3 exactly, so only the
    // links keep them from being deleted. The entry itself still goes.
    run(catalog.deleteRecording(repairUuid(3)));
    EXPECT_TRUE(fs::exists(outside / "Transcripts" / (other + ".words.json")));
    EXPECT_TRUE(fs::exists(outside / "Diagnostics" / "Live-1" / "recording.json"));
    EXPECT_TRUE(load().empty());

    // Nor does the orphan cleanup reach through the link.
    run(catalog.cleanupOrphanTranscripts());
    EXPECT_TRUE(fs::exists(outside / "Transcripts" / (other + ".words.json")));
    fs::remove_all(outside);
}

// The emptied folders remain, and the index becomes an empty list instead of vanishing. Damaged
// copies of the index and the logs count as history; the vocabulary does not.
TEST_F(RecordingCatalogRepairsTests, DeleteAllEmptiesTheHistoryAndNothingElse) {
    env.write(recordings() / "a.wav", "x");
    env.write(transcripts() / "00000000-0000-4000-8000-000000000001.txt", "x");
    env.write(env.base() / "Diagnostics" / "Live-1" / "manifest.json", "{}");
    env.write(env.base() / "Vocabulary.json", "{}");
    env.write(index(), "not json");  // a damaged index is history too
    LumenvaleFileLogger::shared().event("test.mention");
    // Changing an entry over a damaged index sets the old bytes aside, which gives deleteAll a
    // kept-aside copy to remove.
    run(catalog.setNote("x", repairUuid(1)));
    ASSERT_EQ(RecordingIndexFile::keptAsideFiles(index()).size(), 1u);

    run(catalog.deleteAll());
    EXPECT_TRUE(fs::is_directory(recordings()) && fs::is_empty(recordings()));
    EXPECT_TRUE(fs::is_directory(env.base() / "Diagnostics") && fs::is_empty(env.base() / "Diagnostics"));
    EXPECT_TRUE(fs::is_directory(transcripts()) && fs::is_empty(transcripts()));
    EXPECT_EQ(env.read(index()), "[]");
    EXPECT_TRUE(RecordingIndexFile::keptAsideFiles(index()).empty());
    EXPECT_TRUE(fs::exists(env.base() / "Vocabulary.json"));
    EXPECT_FALSE(fs::exists(env.base() / "Logs"));
    // One announcement for the note and one for the deletion: emptying everything is announced
    // once, not for each item.
    EXPECT_EQ(env.catalogChanges(), 2);
}

// A run matches when one of its JSON files names the recording at any depth. Among the matches the
// most recently modified folder wins, and on equal times the greater name.
TEST_F(RecordingCatalogRepairsTests, DiagnosticsRunURLFindsTheNewestMatchingRun) {
    const auto diagnostics = env.base() / "Diagnostics";
    const std::string id = "00000000-0000-4000-8000-000000000001";
    env.write(diagnostics / "Live-a" / "recording.json", R"({"recordingID": ")" + id + R"("})");
    env.write(diagnostics / "Live-b" / "manifest.json", R"([{"x": {"recordingID": ")" + id + R"("}}])");
    // An unreadable recording.json must not end the search of this run: the manifest beside it
    // still names the recording.
    env.write(diagnostics / "Live-c" / "recording.json", "not json");
    env.write(diagnostics / "Live-c" / "manifest.json", R"({"recordingID": ")" + id + R"("})");
    // This folder keeps its fresh modification time, later than those set below. If hidden folders
    // were considered, it would win.
    env.write(diagnostics / ".Live-hidden" / "recording.json", R"({"recordingID": ")" + id + R"("})");
    env.write(diagnostics / "Live-other" / "recording.json", R"({"recordingID": "something else"})");
    const auto t = fs::file_time_type::clock::now();
    // Set after the files are written, since creating a file in a folder changes that folder's
    // time. Runs a and c tie at one hour old; b is older.
    fs::last_write_time(diagnostics / "Live-a", t - std::chrono::hours(1));
    fs::last_write_time(diagnostics / "Live-b", t - std::chrono::hours(2));
    fs::last_write_time(diagnostics / "Live-c", t - std::chrono::hours(1));

    EXPECT_EQ(run(catalog.diagnosticsRunURL(repairUuid(1))), diagnostics / "Live-c");  // tie: greater name first
    EXPECT_EQ(run(catalog.diagnosticsRunURL(repairUuid(5))), std::nullopt);
}


// --- A damaged index made again from the files ---

class RecordingCatalogRecoveryTests : public RecordingCatalogRepairsTests {
protected:
    // The next start: a catalog of its own over the same base, running the repairs in their order.
    void restart() {
        // A new object remembers nothing of the earlier repair, so whatever it lists must have
        // been saved to disk.
        RecordingCatalog next({env.base(), NotificationCenter::shared(), HistoryTestEnvironment::runtimeEvent(), {}});
        // The order matters. Recovery comes first so that the later steps see a full list, and
        // orphan cleanup last because it judges the texts by that list; run on a list with gaps,
        // it could take texts whose recordings were about to be found.
        run(next.recoverIndex());
        run(next.healStaleRecordings());
        run(next.reconcileIndex());
        run(next.cleanupOrphanTranscripts());
    }
    // The same sequence on the fixture's own catalog, so that a test can ask it afterwards what
    // indexRepair reports.
    void startRepairs() {
        run(catalog.recoverIndex());
        run(catalog.healStaleRecordings());
        run(catalog.reconcileIndex());
        run(catalog.cleanupOrphanTranscripts());
    }
    // Two sessions and an import, each with its texts, listed in a sound index; `damage` then spoils the index.
    void recordThree() {
        sessionA = repairEntry(1, recordings() / "20260307-100000-12345678.wav", sessionStart(2026, 3, 7, 10));
        // The first eight digits of the identifier are those in the file name, 12345678 here and
        // ABCDEF01 for the second session. The import below carries its whole identifier as its
        // name.
        sessionA.id = *Uuid::parse("12345678-0000-4000-8000-000000000001");
        sessionB = repairEntry(2, recordings() / "20260308-090000-ABCDEF01.wav", sessionStart(2026, 3, 8, 9));
        sessionB.id = *Uuid::parse("ABCDEF01-0000-4000-8000-000000000002");
        sessionB.note = "weekly meeting";
        imported = repairEntry(3, recordings() / (repairUuid(3).uuidString() + ".wav"), 1772900000);
        for (auto* entry : {&sessionA, &sessionB, &imported}) {
            // Declared and actual sizes agree, so these files are sound and any later change to a
            // header stands out.
            writeWav(entry->filePath, 32000, 32000);  // 1 s
            for (const auto& sidecar :
                 {catalog.paths().transcriptURL(entry->id), catalog.paths().bilingualTranscriptURL(entry->id),
                  catalog.paths().wordTimelineURL(entry->id)}) {
                env.write(sidecar, "text of " + entry->id.uuidString());
            }
        }
    }
    // The start the recorder puts in a session's name: local time.
    static double sessionStart(int year, int month, int day, int hour) {
        std::tm local{};
        // The calendar structure counts years from 1900 and months from 0, so 7 March 2026 becomes
        // year 126, month 2.
        local.tm_year = year - 1900, local.tm_mon = month - 1, local.tm_mday = day, local.tm_hour = hour;
        // A negative value lets mktime work out whether summer time applied on that date, so the
        // helper gives the right instant in any local zone.
        local.tm_isdst = -1;
        return static_cast<double>(std::mktime(&local));
    }
    // Lets a loop start each round afresh in the same base. The kept-aside copies must go too,
    // since the rounds count them and a leftover from an earlier round would add to that count.
    void removeHistory() {
        for (const auto& copy : RecordingIndexFile::keptAsideFiles(index())) fs::remove(copy);
        fs::remove(index());
        fs::remove_all(recordings());
        fs::remove_all(transcripts());
    }
    // A set ignores order but also hides duplicates, so tests that care about those check the
    // number of entries as well.
    std::set<Uuid> listedIDs() {
        std::set<Uuid> ids;
        for (const auto& entry : load()) ids.insert(entry.id);
        return ids;
    }
    bool sidecarsKept(const RecordingMetadata& entry) {
        return fs::exists(catalog.paths().transcriptURL(entry.id)) &&
               fs::exists(catalog.paths().bilingualTranscriptURL(entry.id)) &&
               fs::exists(catalog.paths().wordTimelineURL(entry.id));
    }

    // Filled anew by recordThree, which must run before they are used. Tests change them
    // afterwards to vary what is stored.
    RecordingMetadata sessionA, sessionB, imported;
};

// Whatever the damage, three sources together restore the list: the entries still legible in the
// old bytes, the audio files and the names of the files. Each round then runs a second start to
// show that the result lasts.
TEST_F(RecordingCatalogRecoveryTests, ADamagedIndexComesBackWholeFromTheFilesAndLosesNoText) {
    struct Damage {
        const char* name;
        std::function<std::string(const std::string& sound)> spoil;
    };
    // Three different failures: text that does not parse, valid JSON that is not a list, and a
    // proper list in which no entry decodes.
    const std::vector<Damage> damages = {
        {"cut short", [](const std::string& sound) { return sound.substr(0, sound.size() / 2); }},
        {"an object", [](const std::string& sound) { return "{\"recordings\": " + sound + "}"; }},
        {"wrong field types",
         [](const std::string& sound) {
             auto document = nlohmann::json::parse(sound);
             for (auto& entry : document) entry["byteCount"] = "many";
             return document.dump();
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        removeHistory();
        recordThree();
        // The session with the note is stored first, so the copy cut in half still holds that
        // entry entire and its note can be expected back below.
        writeIndex(env.base(), {sessionB, sessionA, imported});
        const auto sound = env.read(index());
        env.write(index(), damage.spoil(sound));

        startRepairs();
        const auto repair = catalog.indexRepair();
        ASSERT_TRUE(repair.has_value());
        // The rebuilt list was written as the new index, and the old one could at least be read as
        // bytes. A folder in place of the index gives the opposite pair of values in a later test.
        EXPECT_TRUE(repair->saved);
        EXPECT_FALSE(repair->unreadable);
        // The damaged bytes are kept, and the index is whole again.
        ASSERT_EQ(RecordingIndexFile::keptAsideFiles(index()).size(), 1u);
        EXPECT_EQ(RecordingIndexFile::read(index()).condition, RecordingIndexFile::Condition::intact);
        const auto entries = load();
        // Checked apart from the identifiers, because the set compared below would hide a
        // recording listed twice.
        ASSERT_EQ(entries.size(), 3u);
        for (const auto& entry : entries) {
            EXPECT_DOUBLE_EQ(entry.duration, 1.0) << entry.filePath;
            EXPECT_TRUE(entry.endedAt.has_value());
        }
        EXPECT_EQ(listedIDs(), (std::set<Uuid>{sessionA.id, sessionB.id, imported.id}));
        const auto b = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == sessionB.id; });
        EXPECT_EQ(b->note, std::optional<std::string>("weekly meeting"));
        const auto a = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == sessionA.id; });
        // A start the index no longer tells comes from the session's name.
        EXPECT_EQ(a->startedAt, sessionStart(2026, 3, 7, 10));
        EXPECT_EQ(b->startedAt, sessionStart(2026, 3, 8, 9));

        // Neither the start that found the damage nor the next one takes a recording's texts away.
        for (const auto* entry : {&sessionA, &sessionB, &imported}) EXPECT_TRUE(sidecarsKept(*entry));
        restart();
        EXPECT_EQ(listedIDs(), (std::set<Uuid>{sessionA.id, sessionB.id, imported.id}));
        for (const auto* entry : {&sessionA, &sessionB, &imported}) EXPECT_TRUE(sidecarsKept(*entry));
    }
}

TEST_F(RecordingCatalogRecoveryTests, ASaveIntoADamagedIndexKeepsEveryRecordingOnDisk) {
    recordThree();
    writeIndex(env.base(), {sessionB, sessionA, imported});
    // Forty characters do not reach the end of the first entry, so no entry is left whole and the
    // recordings have to be found from their files.
    env.write(index(), env.read(index()).substr(0, 40));

    auto next = repairEntry(4, recordings() / "20260309-080000-00000000.wav", 1773043200);
    writeWav(next.filePath, 32000, 32000);
    // No repair has run before this save. Had it written only what the index still told plus the
    // new entry, the three earlier recordings would have dropped out of the list.
    EXPECT_TRUE(run(catalog.upsert(next)));
    EXPECT_EQ(listedIDs(), (std::set<Uuid>{sessionA.id, sessionB.id, imported.id, next.id}));
}

// Unlike damaged bytes, a folder cannot be read or set aside, so the catalog lists what it finds
// and saves nothing. Changes are refused rather than appearing to succeed.
TEST_F(RecordingCatalogRecoveryTests, AnUnreadableIndexIsLeftAloneWhileTheFilesAreListedAndTheRefusalSaysWhy) {
    recordThree();
    fs::create_directories(index());  // a folder where the index belongs

    startRepairs();
    const auto repair = catalog.indexRepair();
    ASSERT_TRUE(repair.has_value());
    EXPECT_TRUE(repair->unreadable);
    EXPECT_FALSE(repair->saved);
    // The three recordings were found although nothing could be saved, so the list below comes
    // from the files.
    EXPECT_EQ(repair->recovered, 3u);
    EXPECT_EQ(listedIDs(), (std::set<Uuid>{sessionA.id, sessionB.id, imported.id}));
    // The same identifiers at every listing, so a selection holds.
    EXPECT_EQ(listedIDs(), listedIDs());
    EXPECT_TRUE(fs::is_directory(index()));
    for (const auto* entry : {&sessionA, &sessionB, &imported}) EXPECT_TRUE(sidecarsKept(*entry));

    EXPECT_FALSE(run(catalog.upsert(repairEntry(5, recordings() / "x.wav"))));
    const auto refusal = catalog.indexRefusal();
    ASSERT_TRUE(refusal.has_value());
    // The message shown to the user must say that the path is a folder and, in the next check,
    // name the index, so that they can remove the obstacle themselves.
    EXPECT_NE(refusal->find("是一个文件夹"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("recordings.json"), std::string::npos) << *refusal;
}

// A crash leaves the header of the session it cut short behind its audio; the index may no longer say which one.
TEST_F(RecordingCatalogRecoveryTests, ACrashedSessionPlaysToItsLastSampleWhateverStateTheIndexIsIn) {
    struct IndexState {
        const char* name;
        std::function<void()> spoil;
    };
    // Each spoiler runs after a sound index listing all four recordings is written, so the rounds
    // differ only in what became of it.
    const std::vector<IndexState> states = {
        {"unreadable", [&] { fs::remove(index()), fs::create_directories(index()); }},
        {"missing", [&] { fs::remove(index()); }},
        {"cut short", [&] { env.write(index(), env.read(index()).substr(0, 40)); }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // The unreadable round leaves a folder at this path. It is cleared here before the next
        // round writes an index file in its place.
        fs::remove_all(index());
        removeHistory();
        recordThree();
        auto crashed = repairEntry(4, recordings() / "20260309-080000-0000ABCD.wav", sessionStart(2026, 3, 9, 8));
        crashed.endedAt.reset();
        // The header tells of 2048 bytes, about 0.06 s, while the file holds 1828864, which is
        // 57.152 s. Without the repair a player that trusts the header would stop almost at once.
        writeWav(crashed.filePath, 2048, 1828864);
        writeWav(imported.filePath, 2048, 32000);  // not the recorder's: its header is never rewritten
        writeIndex(env.base(), {sessionB, sessionA, imported, crashed});
        state.spoil();

        startRepairs();
        EXPECT_EQ(WavHeader::read(crashed.filePath)->dataSize, 1828864u);
        EXPECT_EQ(WavHeader::read(imported.filePath)->dataSize, 2048u);
        // A sound header is left with the size it had: completing one only ever matters where the
        // audio goes on past it.
        EXPECT_EQ(WavHeader::read(sessionA.filePath)->dataSize, 32000u);
    }
    fs::remove_all(index());
}

// No index is written before the first start, so the missing file itself is the case tested. Four
// repairs run, yet the rebuild is announced once.
TEST_F(RecordingCatalogRecoveryTests, ALostIndexIsMadeAgainAndASoundOneIsLeftAsItIs) {
    recordThree();
    startRepairs();
    ASSERT_TRUE(catalog.indexRepair().has_value());
    EXPECT_TRUE(catalog.indexRepair()->missing);
    EXPECT_EQ(catalog.indexRepair()->recovered, 3u);
    EXPECT_EQ(load().size(), 3u);
    EXPECT_EQ(env.catalogChanges(), 1);

    const auto sound = env.read(index());
    RecordingCatalog next({env.base(), NotificationCenter::shared(), HistoryTestEnvironment::runtimeEvent(), {}});
    run(next.recoverIndex());
    // An empty result means there was nothing to repair. Together with the unchanged text below it
    // shows that a sound index is not rebuilt from the files.
    EXPECT_FALSE(next.indexRepair().has_value());
    EXPECT_EQ(env.read(index()), sound);
}

TEST_F(RecordingCatalogRecoveryTests, ARecordingWithoutAudioIsListedByNoRoad) {
    // Killed within a second of its start: a header and nothing else, an entry without an end.
    auto killed = repairEntry(1, recordings() / "20260307-100000-00000000.wav", 1772877600);
    killed.endedAt.reset();
    // Only the 44 header bytes exist, so there is no audio to keep. Healing drops the entry and
    // removes the file as well.
    writeWav(killed.filePath, 0, 0);
    auto spoken = repairEntry(2, recordings() / "20260307-110000-00000000.wav", 1772881200);
    spoken.endedAt.reset();
    // This header also declares 0 bytes, but 16000 bytes of audio follow, half a second. What
    // decides is the audio present, not the header.
    writeWav(spoken.filePath, 0, 16000);
    writeIndex(env.base(), {spoken, killed});
    run(catalog.healStaleRecordings());
    const auto entries = load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, spoken.id);
    EXPECT_FALSE(fs::exists(killed.filePath));

    // Found by the files alone, it is not listed either.
    writeWav(killed.filePath, 0, 0);
    // Without an index the recordings can only be found through their files, and that search has
    // to apply the same rule.
    fs::remove(index());
    run(catalog.recoverIndex());
    const auto found = load();
    ASSERT_EQ(found.size(), 1u);
    // Compared by path, because the index that held the identifier is gone.
    EXPECT_EQ(found[0].filePath, spoken.filePath);
}

// Even a sound index may lack recordings that are on disk. Cleanup therefore also looks at the
// audio files: the sessions' names give the start of their identifiers, the import's name gives
// all of it.
TEST_F(RecordingCatalogRecoveryTests, OrphanCleanupSparesTheTextsOfAnyRecordingFileOnDisk) {
    recordThree();
    writeIndex(env.base(), {});  // a sound index that lists none of them
    // Neither an entry nor an audio file goes with this identifier, so its text is a true orphan.
    // It shows that cleanup did run and did not merely hold back.
    const auto stranger = repairEntry(9, "/nowhere.wav");
    env.write(catalog.paths().transcriptURL(stranger.id), "x");
    run(catalog.cleanupOrphanTranscripts());
    for (const auto* entry : {&sessionA, &sessionB, &imported}) EXPECT_TRUE(sidecarsKept(*entry));
    EXPECT_FALSE(fs::exists(catalog.paths().transcriptURL(stranger.id)));
}


// Damage in one place must cost at most the entry it falls in. The others are expected back with
// identifier, start, note and duration exactly as stored; the damaged one need only be listed
// again from its file.
TEST_F(RecordingCatalogRecoveryTests, EveryWholeEntryKeepsItsIdentifierStartAndNoteWhereverTheDamageLies) {
    struct Damage {
        const char* name;
        std::function<std::string(const std::string& sound)> spoil;
        std::vector<int> whole;  // of the entries as stored: B, A, the import
    };
    // Finds where the nth entry starts, counting from 0, by counting opening braces. This works
    // only while the entries hold no nested object and no brace in a text, as is the case with
    // those stored here.
    const auto entryAt = [](const std::string& sound, int n) {
        std::size_t at = sound.find('{');
        for (int i = 0; i < n; ++i) at = sound.find('{', at + 1);
        return at;
    };
    // The first damage ends the text 60 characters into the third entry, leaving 0 and 1 whole.
    // The other two spoil the first entry, so reading has to pick up again at the second.
    const std::vector<Damage> damages = {
        {"cut inside the last entry", [&](const std::string& sound) { return sound.substr(0, entryAt(sound, 2) + 60); },
         {0, 1}},
        {"a stray byte inside the first entry",
         [&](const std::string& sound) { return std::string(sound).insert(entryAt(sound, 0) + 1, "x"); },
         {1, 2}},
        {"an invalid UTF-8 byte inside the first entry",
         [&](const std::string& sound) {
             std::string bytes = sound;
             // Overwrites the first letter of the note "weekly meeting", which only the first
             // stored entry has. The byte 0xFF occurs nowhere in valid UTF-8.
             bytes[bytes.find("weekly")] = '\xFF';
             return bytes;
         },
         {1, 2}},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        removeHistory();
        recordThree();
        // No sidecar tells the sessions' identifiers: only the damaged bytes do.
        fs::remove_all(transcripts());
        sessionA.note = "first lecture";
        imported.note = "my import";
        // The file name says 10:00:00 and the entry 10:00:17, so this start can be recovered only
        // from the entry's own bytes.
        sessionA.startedAt += 17;  // a start the name alone cannot tell
        const std::vector<RecordingMetadata> stored = {sessionB, sessionA, imported};
        writeIndex(env.base(), stored);
        env.write(index(), damage.spoil(env.read(index())));

        startRepairs();
        const auto entries = load();
        EXPECT_EQ(entries.size(), 3u);
        for (const int n : damage.whole) {
            const auto& expected = stored[n];
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&](const auto& entry) { return entry.id == expected.id; });
            // Stops the test here if the entry is missing, because the lines below dereference the
            // iterator.
            ASSERT_NE(found, entries.end()) << expected.filePath;
            EXPECT_EQ(found->note, expected.note);
            EXPECT_EQ(found->startedAt, expected.startedAt);
            EXPECT_EQ(found->duration, expected.duration);
        }
    }
}

// A session's name holds local time without a zone. Read after a move, it would give the wrong
// instant, so the rebuild must not rely on the name alone.
TEST_F(RecordingCatalogRecoveryTests, ARebuiltStartDoesNotDependOnTheZone) {
    const char* previous = std::getenv("TZ");
    // Copied before the variable is changed, as the pointer from getenv may no longer be valid
    // once setenv runs. No value means that it was not set, and it is then removed again at the
    // end.
    const std::optional<std::string> savedZone = previous ? std::optional<std::string>(previous) : std::nullopt;
    const auto setZone = [](const char* zone) {
        if (zone) {
            ::setenv("TZ", zone, 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    };
    // Recorded in Shanghai at 2026-03-07T10:00:00Z, one second long, and listed again after a move to UTC.
    const double began = 1772877600;
    // Shanghai is eight hours ahead of UTC, so 10:00Z gives the name 20260307-180000-12345678.wav.
    // Read as UTC that would be 18:00Z, eight hours late.
    setZone("Asia/Shanghai");
    const std::time_t start = static_cast<std::time_t>(began);
    std::tm wall{};
    ::localtime_r(&start, &wall);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &wall);
    const auto file = recordings() / (std::string(stamp) + "-12345678.wav");
    writeWav(file, 32000, 32000);
    // The modification time is an instant that does not depend on the zone. It is set to the end
    // of the one second of audio, so time minus duration gives the true start.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(start + 1)));
    setZone("UTC");
    run(catalog.recoverIndex());
    // Put back before the assertions, because a failing ASSERT leaves the test at once and the
    // zone would stay changed for the tests that follow in this process.
    setZone(savedZone ? savedZone->c_str() : nullptr);
    const auto entries = load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].startedAt, began);
}

TEST_F(RecordingCatalogRecoveryTests, EveryFileTheRebuildCountsIsListedAndNamedByItsPath) {
    // Names a person or another program may have left: Latin-1 bytes, bytes of no encoding, a newline, a
    // right-to-left mark.
    const std::vector<std::string> names = {"caf\xE9.wav", "\xFF\xFE" "bytes.wav", "line\nbreak.wav",
                                            "\xE2\x80\x8F" "mark.wav"};
    for (const auto& name : names) writeWav(recordings() / name, 32000, 32000);
    fs::remove(index());
    startRepairs();
    ASSERT_TRUE(catalog.indexRepair().has_value());
    EXPECT_EQ(catalog.indexRepair()->recovered, names.size());
    const auto entries = load();
    ASSERT_EQ(entries.size(), names.size());
    // The listed path must open a real file. A name that cannot be stored as text must therefore
    // not end up in the index in a form that leads nowhere.
    for (const auto& entry : entries) EXPECT_TRUE(fs::is_regular_file(entry.filePath)) << entry.filePath;
    // The byte 0xE9 is "é" in Latin-1. The entry now has that letter in UTF-8, and since its path
    // must also exist, the file on disk bears the new name as well.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const auto& entry) { return fs::path(entry.filePath).filename() == "café.wav"; }));
    restart();
    // A further start finds the same number again: none is lost to its odd name and none is listed
    // a second time.
    EXPECT_EQ(load().size(), names.size());
}

TEST_F(RecordingCatalogRecoveryTests, TheRebuildTellsHowFarItHasCome) {
    recordThree();
    // The beginning of a list and of an entry, then nothing: enough to count as damaged and set
    // off a rebuild.
    env.write(index(), "[{");
    // Guards the list of reports, since the observer may be called on a thread other than the one
    // that runs the test.
    std::mutex lock;
    std::vector<std::pair<std::size_t, std::size_t>> told;
    auto observer = NotificationCenter::shared().addObserver(
        std::string(recordingIndexRebuildProgress), [&](const std::any& payload) {
            // The payload must hold exactly this type: a cast to any other throws.
            const auto& progress = std::any_cast<const RecordingCatalog::RebuildProgress&>(payload);
            std::lock_guard guard(lock);
            told.emplace_back(progress.done, progress.total);
        });
    run(catalog.recoverIndex());
    std::lock_guard guard(lock);
    // Only the first and the last report are fixed, 0 of 3 and 3 of 3. How many come between them
    // is left open, so the rebuild may report in larger steps.
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front(), (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_EQ(told.back(), (std::pair<std::size_t, std::size_t>{3, 3}));
}

}  // namespace
}  // namespace lumenvale
