#include "App/Recordings/RecordingCatalog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "App/Recordings/RecordingIndexFile.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Tests/App/Support/CatalogTest.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

Uuid uuid(int n) { return HistoryTestEnvironment::uuid(n); }

RecordingMetadata entry(int n, double startedAt) {
    RecordingMetadata record;
    record.id = uuid(n);
    record.startedAt = startedAt;
    record.filePath = "/tmp/take-" + std::to_string(n) + ".wav";
    record.duration = 1.5;
    record.byteCount = 44;
    return record;
}

std::vector<Uuid> ids(const std::vector<RecordingMetadata>& entries) {
    std::vector<Uuid> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

class RecordingCatalogTests : public CatalogTest {
protected:
    fs::path index() const { return env.base() / "recordings.json"; }
};

TEST_F(RecordingCatalogTests, FirstUpsertCreatesTheIndexInItsStoredForm) {
    RecordingMetadata record = entry(1, 1772917445.75);
    record.id = *Uuid::parse("8f0c2a4e-1b3d-4c5e-9f70-a1b2c3d4e5f6");
    record.endedAt = 1772917535.2;
    record.filePath = "/data/Recordings/a.wav";
    record.duration = 90.5;
    record.byteCount = 2896044;
    record.audioFormat = "wav/pcm_s16le";
    record.sampleRate = 16000;
    record.channelCount = 1;
    run(catalog.upsert(record));

    EXPECT_EQ(env.read(index()),
              "[\n"
              "  {\n"
              "    \"audioFormat\" : \"wav\\/pcm_s16le\",\n"
              "    \"byteCount\" : 2896044,\n"
              "    \"channelCount\" : 1,\n"
              "    \"duration\" : 90.5,\n"
              "    \"endedAt\" : \"2026-03-07T21:05:35Z\",\n"
              "    \"filePath\" : \"\\/data\\/Recordings\\/a.wav\",\n"
              "    \"id\" : \"8F0C2A4E-1B3D-4C5E-9F70-A1B2C3D4E5F6\",\n"
              "    \"sampleRate\" : 16000,\n"
              "    \"startedAt\" : \"2026-03-07T21:04:05Z\"\n"
              "  }\n"
              "]");
    EXPECT_EQ(env.catalogChanges(), 1);
    EXPECT_EQ(env.catalogChangeThreads(), std::vector{std::this_thread::get_id()});

    const auto loaded = load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].startedAt, 1772917445.0);  // the fraction is not stored
    EXPECT_FALSE(loaded[0].note.has_value());
}

TEST_F(RecordingCatalogTests, UpsertKeepsTheStoredNoteOnlyWhenTheRecordHasNone) {
    auto record = entry(1, 100);
    record.note = "lecture";
    run(catalog.upsert(record));

    auto update = entry(1, 100);
    update.duration = 42;
    run(catalog.upsert(update));
    auto loaded = load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].note, "lecture");
    EXPECT_EQ(loaded[0].duration, 42);

    update.note = "";
    run(catalog.upsert(update));
    EXPECT_EQ(load()[0].note, "");
}

TEST_F(RecordingCatalogTests, SetNoteStoresTextAsGivenAndRemovesAnEmptyOne) {
    run(catalog.upsert(entry(1, 100)));
    run(catalog.setNote("  ", uuid(1)));
    EXPECT_EQ(load()[0].note, "  ");
    run(catalog.setNote("", uuid(1)));
    EXPECT_FALSE(load()[0].note.has_value());
    EXPECT_EQ(env.read(index()).find("\"note\""), std::string::npos);

    // An unknown id still rewrites the index and announces it.
    const int before = env.catalogChanges();
    run(catalog.setNote("x", uuid(9)));
    EXPECT_EQ(env.catalogChanges(), before + 1);
    EXPECT_EQ(ids(load()), std::vector{uuid(1)});
}

// The catalog decodes an unchanged index once; an index changed behind it, even to bytes of the same length, is
// read afresh.
TEST_F(RecordingCatalogTests, AnIndexChangedBehindTheCatalogIsReadAfresh) {
    auto first = entry(1, 100);
    first.note = "aaaa";
    run(catalog.upsert(first));
    EXPECT_EQ(load()[0].note, "aaaa");
    std::string bytes = env.read(index());
    bytes.replace(bytes.find("aaaa"), 4, "bbbb");
    TemporaryFolder::writeAll(index(), bytes);
    EXPECT_EQ(load()[0].note, "bbbb");
}

// What a recording's transcription is owed survives the recorder's and compressor's updates, which know nothing of
// it; setTranscription alone changes it, and a value that does not read costs the entry nothing else.
TEST_F(RecordingCatalogTests, TheOwedTranscriptionIsKeptByUpdatesAndReadLeniently) {
    run(catalog.upsert(entry(1, 100)));
    const RecordingTranscription owed{RecordingTranscription::State::pending, "apple-analyzer-en", "苹果", "es"};
    EXPECT_TRUE(run(catalog.setTranscription(uuid(1), owed)));
    EXPECT_NE(env.read(index()).find("\"transcription\" : {"), std::string::npos) << env.read(index());
    auto update = entry(1, 100);
    update.filePath = "/tmp/take-1.m4a";
    run(catalog.upsert(update));
    EXPECT_TRUE(run(catalog.updateExisting(update)));
    ASSERT_EQ(load().size(), 1u);
    EXPECT_EQ(load()[0].transcription, owed);
    EXPECT_EQ(load()[0].filePath, "/tmp/take-1.m4a");

    // Written again only when it changes, never for a recording the index does not hold.
    EXPECT_FALSE(run(catalog.setTranscription(uuid(1), owed)));
    EXPECT_FALSE(run(catalog.setTranscription(uuid(9), owed)));
    EXPECT_EQ(ids(load()), std::vector{uuid(1)});
    auto cancelled = owed;
    cancelled.state = RecordingTranscription::State::cancelled;
    EXPECT_TRUE(catalog.setTranscriptionBlocking(uuid(1), cancelled));
    EXPECT_EQ(load()[0].transcription, cancelled);
    catalog.setTranscriptionLater(uuid(1), std::nullopt);
    catalog.waitUntilQueuedWritten();
    EXPECT_FALSE(load()[0].transcription.has_value());
    EXPECT_EQ(env.read(index()).find("transcription"), std::string::npos);

    for (const auto& odd : {nlohmann::json("pending"), nlohmann::json{{"state", "lost"}}, nlohmann::json{{"state", 3}},
                            nlohmann::json::array()}) {
        auto document = nlohmann::ordered_json::array({entry(2, 100).toJSON()});
        document[0]["transcription"] = odd;
        env.write(index(), document.dump());
        const auto entries = load();
        ASSERT_EQ(entries.size(), 1u) << odd;
        EXPECT_FALSE(entries[0].transcription.has_value()) << odd;
    }
    auto document = nlohmann::ordered_json::array({entry(3, 100).toJSON()});
    document[0]["transcription"] = {{"state", "failed"}, {"optionID", 7}};
    env.write(index(), document.dump());
    EXPECT_EQ(load()[0].transcription, RecordingTranscription{RecordingTranscription::State::failed});
}

// The capture's loss outlives the compressor's update; a value that does not read costs only itself.
TEST_F(RecordingCatalogTests, TheLostAudioIsKeptByUpdatesAndReadLeniently) {
    auto lost = entry(1, 100);
    lost.lostAudioSeconds = 12.5;
    run(catalog.upsert(lost));
    EXPECT_NE(env.read(index()).find("\"lostAudioSeconds\" : 12.5"), std::string::npos) << env.read(index());
    auto compressed = entry(1, 100);
    compressed.filePath = "/tmp/take-1.m4a";
    EXPECT_TRUE(run(catalog.updateExisting(compressed)));
    ASSERT_EQ(load().size(), 1u);
    EXPECT_EQ(load()[0].lostAudioSeconds, 12.5);
    EXPECT_EQ(load()[0].filePath, "/tmp/take-1.m4a");

    for (const auto& odd : {nlohmann::json("12"), nlohmann::json(-3), nlohmann::json(0), nlohmann::json::object()}) {
        auto document = nlohmann::ordered_json::array({entry(2, 100).toJSON()});
        document[0]["lostAudioSeconds"] = odd;
        env.write(index(), document.dump());
        const auto entries = load();
        ASSERT_EQ(entries.size(), 1u) << odd;
        EXPECT_FALSE(entries[0].lostAudioSeconds.has_value()) << odd;
    }
}

TEST_F(RecordingCatalogTests, KeepsTheIndexNewestFirstWithAStableOrderForEqualStarts) {
    run(catalog.upsert(entry(2, 100)));  // B
    run(catalog.upsert(entry(1, 100)));  // A, same start
    run(catalog.upsert(entry(3, 200)));  // C, newer
    EXPECT_EQ(ids(load()), (std::vector{uuid(3), uuid(2), uuid(1)}));
}

TEST_F(RecordingCatalogTests, UnknownKeysAreIgnoredAndDroppedByTheNextChange) {
    auto document = nlohmann::ordered_json::array({entry(1, 100).toJSON()});
    document[0]["colour"] = "blue";
    env.write(index(), document.dump());
    ASSERT_EQ(load().size(), 1u);
    run(catalog.setNote("n", uuid(1)));
    EXPECT_EQ(env.read(index()).find("colour"), std::string::npos);
    EXPECT_TRUE(RecordingIndexFile::keptAsideFiles(index()).empty());
}

TEST_F(RecordingCatalogTests, OneBadEntryCostsOnlyItselfAndTheOriginalIsKeptAside) {
    auto bad = entry(2, 150).toJSON();
    bad.erase("filePath");
    const auto original =
        nlohmann::ordered_json::array({entry(1, 100).toJSON(), bad, entry(3, 200).toJSON()}).dump(2);
    env.write(index(), original);

    // The entries that decode, newest first as every index is kept.
    EXPECT_EQ(ids(load()), (std::vector{uuid(3), uuid(1)}));

    run(catalog.upsert(entry(4, 300)));
    EXPECT_EQ(ids(load()), (std::vector{uuid(4), uuid(3), uuid(1)}));
    const auto aside = RecordingIndexFile::keptAsideFiles(index());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("recordings.json.unreadable-"));
    EXPECT_EQ(env.read(aside[0]), original);
    EXPECT_TRUE(env.logged("filePath"));

    // Once replaced, the index is whole again: no second copy.
    run(catalog.setNote("x", uuid(4)));
    EXPECT_EQ(RecordingIndexFile::keptAsideFiles(index()).size(), 1u);
}

TEST_F(RecordingCatalogTests, DatesThatReadFineAreWrittenBackReadable) {
    auto early = entry(1, 100).toJSON();
    early["startedAt"] = "0999-06-01T12:00:00Z";
    env.write(index(), nlohmann::ordered_json::array({early, entry(2, 200).toJSON()}).dump());
    ASSERT_EQ(load().size(), 2u);

    // A date beyond four-digit years cannot be written: the entry keeps the text it had.
    auto changed = entry(2, 200);
    changed.endedAt = 1e300;
    changed.note = "kept";
    run(catalog.upsert(changed));
    auto added = entry(3, 300);
    added.endedAt = 1e300;
    run(catalog.upsert(added));
    const auto entries = load();
    ASSERT_EQ(ids(entries), (std::vector{uuid(3), uuid(2), uuid(1)}));
    EXPECT_EQ(entries[0].endedAt, 253402300799.0);  // no earlier text: the last date that can be written
    EXPECT_EQ(entries[1].endedAt, std::nullopt);
    EXPECT_EQ(entries[1].note, "kept");
    EXPECT_NE(env.read(index()).find("\"startedAt\" : \"0999-06-01T12:00:00Z\""), std::string::npos);
    EXPECT_TRUE(RecordingIndexFile::keptAsideFiles(index()).empty());
}

TEST_F(RecordingCatalogTests, AnEntryNestedTooDeeplyIsRefused) {
    auto deep = entry(2, 200).toJSON();
    std::string nested = "0";
    for (int i = 0; i < 100; ++i) nested = "[" + nested + "]";
    const auto text = nlohmann::ordered_json::array({entry(1, 100).toJSON(), deep}).dump();
    // The second entry carries an unknown key holding arrays 100 deep.
    env.write(index(), text.substr(0, text.size() - 2) + ",\"extra\":" + nested + "}]");
    EXPECT_EQ(ids(load()), std::vector{uuid(1)});
}

// Valid JSON of the wrong shape inside an entry: an unknown key holding far more than any entry of ours is skipped
// as it is read (it would otherwise be built whole in memory, at many times its size) and costs only its entry.
TEST_F(RecordingCatalogTests, AnEntryLargerThanAnyOfOursIsSkippedAsItIsRead) {
    std::string junk = "[0";
    for (std::size_t i = 0; i < RecordingIndexFile::maxEntryBuiltBytes / 16; ++i) junk += ",0";
    junk += "]";
    const auto text = nlohmann::ordered_json::array({entry(1, 100).toJSON(), entry(2, 200).toJSON()}).dump();
    const auto second = text.find("},{") + 1;
    env.write(index(), text.substr(0, second - 1) + ",\"extra\":" + junk + text.substr(second - 1));
    const auto contents = RecordingIndexFile::read(index());
    EXPECT_EQ(contents.condition, RecordingIndexFile::Condition::damaged);
    EXPECT_EQ(ids(contents.entries), std::vector{uuid(2)});
    ASSERT_EQ(contents.problems.size(), 1u);
    EXPECT_EQ(contents.problems[0], "entry 0: larger than any recording's entry");
}

// An index larger than its reader takes is left as it is, and the history says why in Chinese.
TEST_F(RecordingCatalogTests, AnIndexTooLargeToReadIsLeftAloneWithAChineseRefusal) {
    run(catalog.upsert(entry(1, 100)));
    fs::resize_file(index(), RecordingIndexFile::maxBytes + 1);
    const auto contents = RecordingIndexFile::read(index());
    EXPECT_EQ(contents.condition, RecordingIndexFile::Condition::unreadable);
    EXPECT_EQ(contents.readError, std::errc::file_too_large);
    run(catalog.upsert(entry(2, 200)));
    EXPECT_EQ(fs::file_size(index()), RecordingIndexFile::maxBytes + 1);
    const auto refusal = catalog.indexRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("太大"), std::string::npos) << *refusal;
}

TEST_F(RecordingCatalogTests, LoadingClearsTemporaryCopiesAKilledWriteLeftBehind) {
    run(catalog.upsert(entry(1, 100)));
    const auto stale = env.base() / ".recordings.json.tmp-0a1b2c3d4e";
    const auto foreign = env.base() / ".notes.json.tmp-0a1b2c3d4e";
    const auto similar = env.base() / ".recordings.json.tmp-mine";
    for (const auto& file : {stale, foreign, similar}) env.write(file, "[]");
    EXPECT_EQ(load().size(), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(similar));
}

TEST_F(RecordingCatalogTests, AnIndexThatIsNotJSONIsKeptAsideNotOverwritten) {
    env.write(index(), "[{\"id\": truncated");
    EXPECT_TRUE(load().empty());
    run(catalog.upsert(entry(1, 100)));
    EXPECT_EQ(ids(load()), std::vector{uuid(1)});
    const auto aside = RecordingIndexFile::keptAsideFiles(index());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(env.read(aside[0]), "[{\"id\": truncated");
}

TEST_F(RecordingCatalogTests, ReadsWhatItCanOfACutOrOddlyShapedIndex) {
    auto withExtras = entry(2, 200).toJSON();
    withExtras["tags"] = {{"nested", {1, 2, {{"deep", nullptr}}}}, {"list", nlohmann::json::array()}};
    const auto whole = nlohmann::ordered_json::array({entry(3, 300).toJSON(), withExtras, entry(1, 100).toJSON()}).dump(2);
    env.write(index(), whole);
    EXPECT_EQ(ids(load()), (std::vector{uuid(3), uuid(2), uuid(1)}));

    // Cut inside the third entry, as a full disk might leave it: the first two still read.
    env.write(index(), whole.substr(0, whole.rfind("startedAt")));
    EXPECT_EQ(ids(load()), (std::vector{uuid(3), uuid(2)}));

    const std::pair<const char*, std::size_t> shapes[] = {
        {"{\"id\": 1}", 0}, {"42", 0}, {"", 0}, {"[] []", 0}, {"[1, \"x\", null]", 0}};
    for (const auto& [text, count] : shapes) {
        env.write(index(), text);
        const auto contents = RecordingIndexFile::read(index());
        EXPECT_EQ(contents.condition, RecordingIndexFile::Condition::damaged) << text;
        EXPECT_EQ(contents.entries.size(), count) << text;
    }
    env.write(index(), " [ ] ");
    EXPECT_EQ(RecordingIndexFile::read(index()).condition, RecordingIndexFile::Condition::intact);
}

// The change fails, but the recording stays listed for the run: the one being made keeps its live row, its stop
// ends that row, and once the index can be written again the next change saves it too.
TEST_F(RecordingCatalogTests, AnIndexThatCannotBeReadIsLeftAloneAndTheRefusedRecordStaysListed) {
    fs::create_directories(index());  // exists, but reading it fails
    fs::create_directories(env.catalog.paths().recordingsDirectory());
    auto live = entry(1, 100);
    live.filePath = (env.catalog.paths().recordingsDirectory() / "20260307-100000-12345678.wav").string();
    // Listed from the files too, under an identifier of the list's own: one row all the same.
    testing::writeWav(live.filePath, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    EXPECT_FALSE(run(catalog.upsert(live)));
    EXPECT_TRUE(fs::is_directory(index()));
    EXPECT_TRUE(env.logged("Lumenvale failed to update recording catalog: "));
    EXPECT_EQ(env.catalogChanges(), 1);
    auto listed = load();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, live.id);
    EXPECT_FALSE(listed[0].endedAt);

    auto stopped = live;
    stopped.endedAt = 160;
    EXPECT_FALSE(run(catalog.updateExisting(stopped)));
    EXPECT_EQ(env.catalogChanges(), 2);
    listed = load();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].endedAt, 160);
    // Another recording the index never had is not made up by an update.
    EXPECT_FALSE(run(catalog.updateExisting(entry(2, 200))));
    EXPECT_EQ(load().size(), 1u);

    fs::remove_all(index());
    EXPECT_TRUE(run(catalog.upsert(entry(3, 300))));
    EXPECT_EQ(ids(load()), (std::vector<Uuid>{uuid(3), uuid(1)}));
    const auto stored = RecordingIndexFile::read(index()).entries;
    EXPECT_EQ(ids(stored), (std::vector<Uuid>{uuid(3), uuid(1)}));
}

TEST_F(RecordingCatalogTests, UpdateExistingNeverAddsARecording) {
    EXPECT_FALSE(run(catalog.updateExisting(entry(1, 100))));
    EXPECT_TRUE(load().empty());

    auto record = entry(1, 100);
    record.note = "kept";
    run(catalog.upsert(record));
    auto finished = entry(1, 100);
    finished.endedAt = 160;
    finished.duration = 60;
    EXPECT_TRUE(run(catalog.updateExisting(finished)));
    const auto loaded = load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].endedAt, 160);
    EXPECT_EQ(loaded[0].note, "kept");
}

TEST_F(RecordingCatalogTests, ChangesFromManyThreadsAreAllKept) {
    // Half the threads await the catalog's tasks on executors of their own, half wait on it as writer queues do.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            ManualExecutor own;
            for (int i = 0; i < 8; ++i) {
                const auto record = entry(t * 10 + i + 1, t * 10 + i);
                if (t % 2 == 0) {
                    testing::runToEnd(own, catalog.upsert(record));
                } else {
                    catalog.upsertBlocking(record);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const auto loaded = load();
    EXPECT_EQ(loaded.size(), 32u);
    EXPECT_EQ(env.catalogChanges(), 32);
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end(),
                               [](const auto& a, const auto& b) { return a.startedAt > b.startedAt; }));
}

TEST_F(RecordingCatalogTests, BlockingChangesCalledFromTheIndexQueueRunInline) {
    // The runtime log is emptied on the index queue while the history is cleared: a blocking change made from there
    // must run inline instead of waiting for the queue it is on. The empty index is saved after it.
    RecordingCatalog* self = nullptr;
    std::optional<bool> changedInline;
    const auto changeInline = [&] { changedInline = self->upsertBlocking(entry(2, 200)); };
    RecordingCatalog clearing({env.base(), NotificationCenter::shared(), {}, {{}, changeInline}});
    self = &clearing;
    run(clearing.upsert(entry(1, 100)));
    run(clearing.deleteAll());
    EXPECT_EQ(changedInline, true);
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(env.read(index()), "[]");
}

TEST_F(RecordingCatalogTests, DeletingEverythingLeavesEachFolderEmptyAsOnAFirstStart) {
    run(catalog.upsert(entry(1, 100)));
    env.write(catalog.paths().recordingsDirectory() / (uuid(1).uuidString() + ".m4a"), "audio");
    ASSERT_TRUE(run(catalog.saveTranscript("Hello.", uuid(1))));
    env.write(catalog.paths().diagnosticsDirectory() / "run-1" / "recording.json", "{}");
    run(catalog.deleteAll());
    for (const auto& folder : {catalog.paths().recordingsDirectory(), catalog.paths().transcriptsDirectory(),
                               catalog.paths().diagnosticsDirectory()}) {
        SCOPED_TRACE(folder.filename().string());
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
    EXPECT_EQ(env.read(index()), "[]");
    // The next session's transcript lands there as before.
    EXPECT_TRUE(run(catalog.saveTranscript("Again.", uuid(2))));
}

TEST_F(RecordingCatalogTests, OperationsRunOnTheIndexQueueWhileTheCallersExecutorGoesOn) {
    // A deletion holds the index queue, stopped inside the runtime log's deletion; two changes wait behind it.
    std::thread::id queueThread;
    std::atomic<bool> holding = false;
    std::atomic<bool> open = false;
    RecordingCatalog held({env.base(), NotificationCenter::shared(), {},
                           {[&](const std::set<Uuid>&, const std::set<std::string>&) {
                                queueThread = std::this_thread::get_id();
                                holding = true;
                                while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            },
                            {}}});
    struct Release {
        std::atomic<bool>& open;
        ~Release() { open = true; }
    } release{open};
    run(held.upsert(entry(1, 100)));
    ASSERT_EQ(env.catalogChanges(), 1);

    auto deletion = spawn(env.main, held.deleteRecording(uuid(1)));
    auto upsert = spawn(env.main, held.upsert(entry(2, 200)));
    auto note = spawn(env.main, held.setNote("n", uuid(2)));
    bool otherWorkRan = false;
    env.main.post([&] { otherWorkRan = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!holding && std::chrono::steady_clock::now() < deadline) {
        env.main.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holding);
    env.main.runUntilIdle();
    EXPECT_TRUE(otherWorkRan);
    EXPECT_NE(queueThread, std::this_thread::get_id());
    EXPECT_FALSE(deletion.isDone() || upsert.isDone() || note.isDone());
    EXPECT_EQ(env.catalogChanges(), 1);

    open = true;
    testing::runToEnd(env.main, note);
    EXPECT_TRUE(deletion.isDone() && upsert.isDone());
    // Each change is announced once, on the thread that runs the caller's executor.
    EXPECT_EQ(env.catalogChanges(), 4);
    EXPECT_EQ(env.catalogChangeThreads(), std::vector(4, std::this_thread::get_id()));
    const auto loaded = load();
    ASSERT_EQ(ids(loaded), std::vector{uuid(2)});
    EXPECT_EQ(loaded[0].note, "n");
}

// A quit waits for the writes queued before it, not for the reads: an index of years takes seconds to read, and
// nobody will see it. What was not read writes nothing.
TEST_F(RecordingCatalogTests, AQuitWaitsForQueuedWritesButNotForLoadsOrRepairs) {
    std::promise<void> holding;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    RecordingCatalog held({env.base(), NotificationCenter::shared(), {},
                           {[&, opened](const std::set<Uuid>&, const std::set<std::string>&) {
                                holding.set_value();
                                opened.wait();
                            },
                            {}}});
    struct Release {
        std::promise<void>& open;
        bool done = false;
        ~Release() {
            if (!done) open.set_value();
        }
    } release{open};
    auto crashed = entry(3, 300);  // no end: the start's repairs would give it one
    for (const auto& record : {entry(1, 100), entry(2, 200), crashed}) ASSERT_TRUE(held.upsertBlocking(record));
    const auto before = RecordingIndexFile::read(index()).entries;

    // The queue is held inside a deletion; a load, the repairs and a write wait behind it, in that order.
    auto deletion = spawn(env.main, held.deleteRecording(uuid(1)));
    env.main.runUntilIdle();
    holding.get_future().wait();
    auto loading = spawn(env.main, held.load());
    auto repairs = spawn(env.main, held.healStaleRecordings());
    env.main.runUntilIdle();
    held.setTranscriptionLater(uuid(2), RecordingTranscription{});

    std::thread quit([&] { held.waitUntilQueuedWritten(); });
    while (!held.readsAbandoned()) std::this_thread::yield();
    release.done = true;
    open.set_value();
    quit.join();

    EXPECT_TRUE(testing::runToEnd(env.main, loading).empty());
    testing::runToEnd(env.main, repairs);
    testing::runToEnd(env.main, deletion);
    // The deletion and the write are saved; the repair left the entry as it was.
    const auto after = RecordingIndexFile::read(index()).entries;
    ASSERT_EQ(ids(after), (std::vector{uuid(3), uuid(2)}));
    EXPECT_EQ(after[0], before[0]);
    EXPECT_FALSE(after[0].endedAt);
    EXPECT_EQ(after[1].transcription, RecordingTranscription{});
    // Once the quit is through, loads read again.
    EXPECT_EQ(ids(testing::runToEnd(env.main, held.load())), (std::vector{uuid(3), uuid(2)}));
}

TEST_F(RecordingCatalogTests, PrepareDirectoriesCreatesRecordingsAndDiagnostics) {
    EXPECT_FALSE(catalog.prepareDirectoriesBlocking());
    EXPECT_TRUE(fs::is_directory(env.base() / "Recordings"));
    EXPECT_TRUE(fs::is_directory(env.base() / "Diagnostics"));
    EXPECT_FALSE(fs::exists(env.base() / "Transcripts"));

    // A folder linked elsewhere is never written through. A linked Recordings folder fails the preparation; a linked
    // Diagnostics folder only stays unused, so a recording can still start.
    for (const auto& [name, fails] : {std::pair{"Recordings", true}, std::pair{"Diagnostics", false}}) {
        SCOPED_TRACE(name);
        TemporaryFolder base;
        TemporaryFolder outside;
        fs::create_directory_symlink(outside.path(), base.path() / name);
        RecordingCatalog linked({base.path(), NotificationCenter::shared(), {}, {}});
        EXPECT_EQ(static_cast<bool>(linked.prepareDirectoriesBlocking()), fails);
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }

    env.write(env.base() / "Blocked", "file");
    RecordingCatalog blocked({env.base() / "Blocked", NotificationCenter::shared(), {}, {}});
    EXPECT_TRUE(blocked.prepareDirectoriesBlocking());
    run(blocked.upsert(entry(1, 100)));
    EXPECT_EQ(env.catalogChanges(), 0);
}

}  // namespace
}  // namespace lumenvale
