/*
 * Runs whole refinements with the real PocketSphinx decoder and Apertium, and checks the
 * transcripts, notifications, events and diagnostics they leave. The fixture puts application
 * support in a temporary folder, writes a recording there and enters it in the catalog. A test
 * schedules a request and then runs the manual executor on its own thread until the completion
 * callback sets a flag. Decoding and translation proceed elsewhere but need that executor to
 * advance, so a test must keep running it and never simply block.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <thread>

#include "App/History/Shared/HistoryTranscriptPayload.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Only a hang guard: the real decoder under sanitizers on a loaded machine can be many times slower than usual.
constexpr auto hangGuard = std::chrono::seconds(400);

// A recording made of two clips of Debian's pocketsphinx test data, refined by the real analyser (the file
// decoded by FFmpeg) and translated by the device's apertium, under a temporary application-support base.
class HistoryRefinementServicePocketSphinx : public ::testing::Test {
protected:
    // The earlier override is read in the initialiser list, before the body replaces it, so the
    // destructor can put it back. The setting is shared by the whole process.
    HistoryRefinementServicePocketSphinx() : previousBase_(LumenvalePaths::appSupportBaseOverride()) {
        LumenvalePaths::setAppSupportBaseOverride(folder_.path());
        fs::create_directories(folder_ / "Recordings");
        // Half a second of silence at 16000 samples a second before the first clip.
        std::vector<float> samples(8000, 0.0f);
        for (const char* clip : {"sense_and_sensibility_01_austen_64kb-0870.wav",
                                 "sense_and_sensibility_01_austen_64kb-0880.wav"}) {
            for (auto sample : testing::readWavSamples(std::string(testing::librivoxDir()) + clip)) {
                // Brings samples to the range from -1 to 1; 16384 becomes 0.5.
                samples.push_back(static_cast<float>(sample) / 32768.0f);
            }
            // A second of silence after each clip keeps the two sentences apart.
            samples.insert(samples.end(), 16000, 0.0f);
        }
        audio_ = folder_ / "Recordings" / "clips.wav";
        testing::writeWav(audio_, samples, 16000);
        RecordingMetadata record;
        record.id = recordingID;
        record.startedAt = 1000;
        // The end follows from the real sample count. The silence alone is 8000 + 2 * 16000 =
        // 40000 samples, or 2.5 seconds, on top of the clips.
        record.endedAt = 1000 + static_cast<double>(samples.size()) / 16000;
        record.filePath = audio_.string();
        catalog.upsertBlocking(record);
        observer_ = NotificationCenter::shared().addObserver(
            std::string(recordingTranscriptDidUpdate), [this](const std::any& payload) {
                // Pairs with the lock in updates(). The cast throws if the payload is anything but
                // a Uuid.
                std::lock_guard lock(mutex_);
                updates_.push_back(std::any_cast<Uuid>(payload));
            });
    }
    ~HistoryRefinementServicePocketSphinx() override {
        // The handler uses mutex_ and updates_, which are declared after observer_ and so
        // destroyed before it. Unsubscribing here keeps a late notification from reaching them.
        observer_.reset();
        LumenvalePaths::setAppSupportBaseOverride(previousBase_);
    }

    // Runs this thread's executor until `done` holds; false when it never does.
    template <class Done>
    bool runUntil(Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + hangGuard;
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            // Sleeps only when no task was ready, so waiting for the other threads does not spin,
            // and a busy executor is not slowed.
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so a condition met by the last round of tasks still counts after the
        // deadline has passed.
        return done();
    }

    // Runs one refinement to its end on this thread's executor; the analyser and apertium run on their own.
    bool refine(const std::string& target) {
        // A true result means only that the completion callback came. A refinement whose
        // translation failed also completes, so callers have to check the events and files for the
        // outcome.
        HistoryRefinementService service(
            {PocketSphinxSpeechBackend::shared(), tasks, ThreadPool::shared(), clock, NotificationCenter::shared(),
             catalog, events.sink(),
             [this] { return ApertiumTranslator::make(tasks, ApertiumTranslationPlatform::shared()); }});
        bool finished = false;
        service.schedule(HistoryRefinementService::Request{recordingID, audio_.string(), "apple-analyzer-en",
                                                           "en-US", "苹果", target},
                         [&finished] { finished = true; });
        return runUntil([&finished] { return finished; });
    }
    std::vector<Uuid> updates() {
        // Returns a copy made under the lock, so callers can compare it while the handler may
        // still add to the list.
        std::lock_guard lock(mutex_);
        return updates_;
    }

    const Uuid recordingID = *Uuid::parse("0D1E2F30-4152-4637-8899-AABBCCDDEEFF");
    TemporaryFolder folder_;
    std::optional<fs::path> previousBase_;
    fs::path audio_;
    // Takes its base from folder_, which must stay declared earlier.
    RecordingCatalog catalog{{folder_.path(), NotificationCenter::shared(), {}, {}}};
    // Runs tasks only when a test asks it to, which lets a test stop between two steps of a
    // refinement.
    ManualExecutor tasks;
    SystemClock clock;
    testing::EventRecorder events;
    Subscription observer_;
    std::mutex mutex_;
    std::vector<Uuid> updates_;
};

TEST_F(HistoryRefinementServicePocketSphinx, RefinesAndTranslatesIntoSpanish) {
    ASSERT_TRUE(refine("es"));
    ASSERT_NE(events.find("history.refine.translation.done"), nullptr) << events.names().size();
    const auto source = TemporaryFolder::readAll(catalog.paths().transcriptURL(recordingID));
    // One sentence per clip; the words are the decoder's best reading.
    EXPECT_NE(source.find("leisure to consider"), std::string::npos) << source;
    EXPECT_NE(source.find("young man"), std::string::npos) << source;
    const auto blocks = HistoryTranscriptPayload::bilingualBlocks(
        TemporaryFolder::readAll(catalog.paths().bilingualTranscriptURL(recordingID)));
    ASSERT_FALSE(blocks.empty());
    // Joins the block sources with newlines, so blocks "A" and "B" give "A\nB". Equality with the
    // saved transcript shows that no sentence was lost, repeated or reordered on the way to the
    // bilingual file.
    std::string sources;
    for (const auto& block : blocks) {
        EXPECT_FALSE(block.translation.empty()) << block.source;
        sources += (sources.empty() ? "" : "\n") + block.source;
    }
    EXPECT_EQ(sources, source);
    const auto timeline = HistoryWordTimeline::fromJSON(
        nlohmann::json::parse(TemporaryFolder::readAll(catalog.paths().wordTimelineURL(recordingID))));
    ASSERT_TRUE(timeline);
    // The word times must come from the audio, not from an estimate over the text.
    EXPECT_EQ(timeline->timingKind, "audioWord");
    EXPECT_FALSE(timeline->words.empty());
    EXPECT_EQ(updates(), (std::vector<Uuid>{recordingID, recordingID}));  // source first, then bilingual
}

TEST_F(HistoryRefinementServicePocketSphinx, ARecordingWithATraceRunGetsItsRefinementLogsAndManifestBlock) {
    // A finished full run names the refinement's files before they exist.
    const fs::path run = folder_ / "Diagnostics" / "Live-2026-03-07-21-04-00";
    fs::create_directories(run / "events");
    nlohmann::json files = nlohmann::json::array();
    // The refinement's four names stand between two others, so the checks at the end can see
    // whether an entry moved.
    for (const char* name : {"settings", "refineLifecycleEvents", "refineAppleSummary", "refineSegments",
                             "refineTranslation", "lifecycleEvents"}) {
        files.push_back({{"name", name}, {"exists", false}});
    }
    // Nothing in the request names the run folder; the manifest carries the recording's ID, which
    // ties the two together.
    TemporaryFolder::writeAll(run / "manifest.json",
                              nlohmann::json{{"kind", "liveSessionDiagnosticsManifest"},
                                             {"capturesFullDiagnostics", true},
                                             {"recording", {{"recordingID", recordingID.uuidString()}}},
                                             {"files", files}}
                                  .dump());
    ASSERT_TRUE(refine("es"));

    const auto lines = [&](const char* name) {
        std::vector<nlohmann::json> parsed;
        for (const auto& line : TemporaryFolder::readLines(run / "events" / name)) {
            parsed.push_back(nlohmann::json::parse(line));
        }
        return parsed;
    };
    const auto apple = lines("refine_apple_summary.ndjson");
    const auto segments = lines("refine_segments.ndjson");
    const auto translation = lines("refine_translation.ndjson");
    const auto lifecycle = lines("refine_lifecycle.ndjson");
    ASSERT_FALSE(apple.empty());
    // The number of lifecycle lines is only bounded from below, but the first and the last are
    // fixed.
    ASSERT_GE(lifecycle.size(), 4u);
    EXPECT_EQ(lifecycle.front()["event"], "history.refine");
    EXPECT_EQ(lifecycle.back()["phase"], "finish");
    std::size_t finals = 0, splits = 0;
    for (const auto& line : segments) {
        // Each comparison adds 0 or 1, which counts both kinds of line in one pass.
        finals += line["event"] == "segment.final";
        splits += line["event"] == "segment.splitCandidate";
        EXPECT_TRUE(line.contains("textPreview"));  // a full run keeps its previews
    }

    const auto manifest = nlohmann::json::parse(TemporaryFolder::readAll(run / "manifest.json"));
    const auto& block = manifest["refinementDiagnostics"];
    EXPECT_EQ(block["status"], "finished");
    // How many results and segments the real decoder gives is not fixed here, so the counters are
    // checked against the lines in the logs instead of constants.
    EXPECT_EQ(block["counters"]["appleResultCount"], apple.size());
    EXPECT_EQ(block["counters"]["finalSegmentCount"], finals);
    EXPECT_EQ(block["counters"]["splitObservationCount"], splits);
    EXPECT_EQ(block["counters"]["translationStartCount"], finals);
    EXPECT_EQ(block["counters"]["translationSuccessCount"], finals);
    // Each final segment is translated on its own and logs a start and a success, so three
    // segments would give six lines.
    EXPECT_EQ(translation.size(), 2 * finals);
    EXPECT_EQ(block["counters"]["bilingualSaved"], true);
    // The four entries replaced in place, the others kept where they were.
    const auto& entries = manifest["files"];
    // Still the six entries written above: each refinement file already had one, so nothing is
    // appended.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0]["name"], "settings");
    EXPECT_EQ(entries[5]["name"], "lifecycleEvents");
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(entries[i]["exists"], true) << entries[i]["name"];
        // Entry paths are relative to the run folder, and the recorded size must match the
        // finished file.
        EXPECT_EQ(entries[i]["bytes"], fs::file_size(run / entries[i]["path"].get<std::string>()));
    }
}

// A failed translation still completes the refinement and must not cost the user the new source
// transcript.
TEST_F(HistoryRefinementServicePocketSphinx, AnUnsupportedTargetLeavesTheRefinedSource) {
    ASSERT_TRUE(refine("zh-Hans"));
    EXPECT_NE(events.find("history.refine.source.done"), nullptr);
    const auto* failed = events.find("history.refine.translation.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["target"], "zh-Hans");
    EXPECT_EQ(failed->fields["error"], "不支持的翻译方向: en → zh-Hans");
    EXPECT_FALSE(TemporaryFolder::readAll(catalog.paths().transcriptURL(recordingID)).empty());
    // No bilingual file may be left behind, not even an empty one, and so only the source's update
    // is announced, where a full refinement sends two.
    EXPECT_FALSE(fs::exists(catalog.paths().bilingualTranscriptURL(recordingID)));
    EXPECT_EQ(updates(), std::vector<Uuid>{recordingID});
}

// Live sessions and a refinement never hold a decoder each: the refinement waits for the session it met, gives its
// decoder to the next one that starts while it decodes, and then decodes the recording again to the end. One
// decoder serves all of it.
TEST_F(HistoryRefinementServicePocketSphinx, MakesWayForLiveSessionsAndStillFinishes) {
    PocketSphinxDecoderPool pool(1);
    // Uses its own pool of one decoder instead of the shared backend, so the test decides who
    // holds it. Pool and backend are declared before the service and therefore outlive it.
    PocketSphinxSpeechBackend backend(pool);
    const auto model = *SpeechModelTable::modelFor("en-US");
    // Taken before the refinement is scheduled, so the refinement finds no decoder free.
    auto live = pool.acquire(model);
    ASSERT_NE(live, nullptr);
    // Kept only to compare addresses later; the lease it came from ends before that.
    ps_decoder_s* const decoder = live->decoder();
    HistoryRefinementService service(
        {backend, tasks, ThreadPool::shared(), clock, NotificationCenter::shared(), catalog, events.sink(),
         [this] { return ApertiumTranslator::make(tasks, ApertiumTranslationPlatform::shared()); }});
    bool finished = false;
    service.schedule(
        HistoryRefinementService::Request{recordingID, audio_.string(), "apple-analyzer-en", "en-US", "苹果", "en"},
        [&finished] { finished = true; });

    // Runs until no task is left. With the only decoder held here, the refinement must have
    // stopped short of saving a source.
    while (tasks.runUntilIdle() > 0) {
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(events.find("history.refine.source.done"), nullptr);

    // Ending the lease gives the decoder back to the pool, where the waiting refinement can take
    // it.
    live.reset();
    ASSERT_TRUE(runUntil([&] { return pool.idleCount() == 0; }));  // the refinement took the decoder
    std::unique_ptr<PocketSphinxDecoderPool::Lease> next;
    // Acquired on a thread of its own because the call may have to wait until the refinement gives
    // way, and the refinement needs this thread to keep running its tasks. Calling it here could
    // leave both waiting.
    std::thread starting([&] { next = pool.acquire(model); });
    ASSERT_TRUE(runUntil([&] { return events.find("history.refine.yielded") != nullptr; }));
    // Joined before next is read, since the other thread writes it.
    starting.join();
    ASSERT_NE(next, nullptr);
    // The same address shows that the decoder was handed over and no second one was made.
    EXPECT_EQ(next->decoder(), decoder);
    EXPECT_FALSE(finished);

    // Frees the decoder for the second attempt. Words from both clips must be in the transcript,
    // so the interrupted decoding may not leave a gap.
    next.reset();
    ASSERT_TRUE(runUntil([&finished] { return finished; }));
    EXPECT_NE(events.find("history.refine.source.done"), nullptr);
    const auto source = TemporaryFolder::readAll(catalog.paths().transcriptURL(recordingID));
    EXPECT_NE(source.find("leisure to consider"), std::string::npos) << source;
    EXPECT_NE(source.find("young man"), std::string::npos) << source;
    EXPECT_EQ(pool.idleCount(), 1u);
    // The lease is a temporary that lasts to the end of this statement, long enough to compare its
    // decoder.
    EXPECT_EQ(pool.acquire(model)->decoder(), decoder);
}

}  // namespace
}  // namespace lumenvale
