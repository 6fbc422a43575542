/*
 * Drives one recording through HistoryRefinementService with the real PocketSphinx backend and the
 * translator made by AppleTranslator, then reads the results back from disk. The fixture writes a
 * WAV file, registers it in a RecordingCatalog over a temporary folder and collects the transcript
 * notifications. refine() schedules the request and pumps the manual executor until the completion
 * callback fires. The tests then check the saved files against the logged events and the number of
 * notifications, for a target language that works and for one that does not.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <thread>

#include "App/History/HistoryRefinementService.hpp"
#include "App/History/HistoryTranscriptPayload.hpp"
#include "App/History/RecordingCatalog.hpp"
#include "App/History/RecordingNotificationNames.hpp"
#include "App/Services/AppleTranslator.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/Subscription.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Services/SpeechAnalyzer/SpeechAnalyzerTestHarness.hpp"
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
    // The old override is read in the initialiser list, before the body replaces it, so the
    // destructor can put it back.
    HistoryRefinementServicePocketSphinx() : previousBase_(LumenvalePaths::appSupportBaseOverride()) {
        LumenvalePaths::setAppSupportBaseOverride(folder_.path());
        fs::create_directories(folder_ / "Recordings");
        // Half a second of silence at 16 kHz. Each clip is followed by a full second of it (16000
        // samples), which keeps the two sentences apart.
        std::vector<float> samples(8000, 0.0f);
        for (const char* clip : {"sense_and_sensibility_01_austen_64kb-0870.wav",
                                 "sense_and_sensibility_01_austen_64kb-0880.wav"}) {
            for (auto sample : testing::readWavSamples(std::string(testing::librivoxDir()) + clip)) {
                // Scales 16-bit samples to the range from -1 up to just under 1: 16384 becomes 0.5
                // and -32768 becomes -1.
                samples.push_back(static_cast<float>(sample) / 32768.0f);
            }
            samples.insert(samples.end(), 16000, 0.0f);
        }
        audio_ = folder_ / "Recordings" / "clips.wav";
        testing::writeWav(audio_, samples, 16000);
        RecordingMetadata record;
        record.id = recordingID;
        record.startedAt = 1000;
        // The end follows from the sample count, so the record agrees with the file: 160000
        // samples would give 1010.
        record.endedAt = 1000 + static_cast<double>(samples.size()) / 16000;
        record.filePath = audio_.string();
        catalog.upsertBlocking(record);
        observer_ = NotificationCenter::shared().addObserver(
            std::string(recordingTranscriptDidUpdate), [this](const std::any& payload) {
                // The lock lets a notification arrive on a thread other than the test's.
                std::lock_guard lock(mutex_);
                updates_.push_back(std::any_cast<Uuid>(payload));
            });
    }
    ~HistoryRefinementServicePocketSphinx() override {
        // Must go first: the handler uses mutex_ and updates_, which are declared after observer_
        // and so would be destroyed before it.
        observer_.reset();
        // The override is shared by the whole process, so tests that run later would otherwise
        // inherit this folder.
        LumenvalePaths::setAppSupportBaseOverride(previousBase_);
    }

    // Runs one refinement to its end on this thread's executor; the analyser and apertium run on their own.
    bool refine(const std::string& target) {
        HistoryRefinementService service({PocketSphinxSpeechBackend::shared(), tasks, ThreadPool::shared(), clock,
                                          NotificationCenter::shared(), catalog, events.sink(),
                                          [this] { return AppleTranslator::make(tasks); }});
        // A plain bool, not an atomic one: the callback has to run on this thread, from inside
        // runUntilIdle().
        bool finished = false;
        service.schedule(HistoryRefinementService::Request{recordingID, audio_.string(), "apple-analyzer-en",
                                                           "en-US", "苹果", target},
                         [&finished] { finished = true; });
        const auto giveUp = std::chrono::steady_clock::now() + hangGuard;
        while (!finished && std::chrono::steady_clock::now() < giveUp) {
            // When nothing was queued the work is on other threads, so a short sleep gives them
            // the processor instead of spinning. If the guard expires, the method returns false
            // and the test's ASSERT_TRUE fails instead of hanging.
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return finished;
    }
    std::vector<Uuid> updates() {
        std::lock_guard lock(mutex_);
        return updates_;
    }

    const Uuid recordingID = *Uuid::parse("0D1E2F30-4152-4637-8899-AABBCCDDEEFF");
    // Declared before catalog because the catalog's initialiser uses its path; the reverse order
    // of destruction also lets the folder outlive the catalog.
    TemporaryFolder folder_;
    std::optional<fs::path> previousBase_;
    fs::path audio_;
    RecordingCatalog catalog{{folder_.path(), NotificationCenter::shared(), {}, {}}};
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
    const auto source = TemporaryFolder::readAll(catalog.transcriptURL(recordingID));
    // One sentence per clip; the words are the decoder's best reading.
    EXPECT_NE(source.find("leisure to consider"), std::string::npos) << source;
    EXPECT_NE(source.find("young man"), std::string::npos) << source;
    const auto blocks = HistoryTranscriptPayload::bilingualBlocks(
        TemporaryFolder::readAll(catalog.bilingualTranscriptURL(recordingID)));
    // Without this check an empty list would pass the loop below without testing a single
    // translation.
    ASSERT_FALSE(blocks.empty());
    std::string sources;
    for (const auto& block : blocks) {
        EXPECT_FALSE(block.translation.empty()) << block.source;
        // Joins the block sources with single newlines, so "a" and "b" give "a\nb". The result
        // must equal the transcript exactly, which shows that no sentence was lost, repeated or
        // reordered on the way to the bilingual file.
        sources += (sources.empty() ? "" : "\n") + block.source;
    }
    EXPECT_EQ(sources, source);
    const auto timeline = HistoryWordTimeline::fromJSON(
        nlohmann::json::parse(TemporaryFolder::readAll(catalog.wordTimelineURL(recordingID))));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->timingKind, "audioWord");
    EXPECT_FALSE(timeline->words.empty());
    EXPECT_EQ(updates(), (std::vector<Uuid>{recordingID, recordingID}));  // source first, then bilingual
}

TEST_F(HistoryRefinementServicePocketSphinx, AnUnsupportedTargetLeavesTheRefinedSource) {
    // Completion is reported even though the translation fails, so refine() still returns true.
    ASSERT_TRUE(refine("zh-Hans"));
    EXPECT_NE(events.find("history.refine.source.done"), nullptr);
    const auto* failed = events.find("history.refine.translation.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->important);
    EXPECT_EQ(failed->fields["target"], "zh-Hans");
    EXPECT_EQ(failed->fields["error"], "不支持的翻译方向: en → zh-Hans");
    EXPECT_FALSE(TemporaryFolder::readAll(catalog.transcriptURL(recordingID)).empty());
    EXPECT_FALSE(fs::exists(catalog.bilingualTranscriptURL(recordingID)));
    // One notification, for the source; the failed translation adds none.
    EXPECT_EQ(updates(), std::vector<Uuid>{recordingID});
}

}  // namespace
}  // namespace lumenvale
