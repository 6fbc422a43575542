/*
 * Drives an audio export from the request through the save panel and a transcode on another thread
 * to a message on the main executor. The fixture keeps three traces in order: flags (true at
 * begin, false at end), messages with their saved mark, and runtime events with their fields. Once
 * a destination is chosen, exportAudio gets as far as the begin callback; the outcome arrives only
 * while the main executor is run, which awaitMessage does. The panel's choice and cancelOnBegin
 * therefore have to be set before exportAudio.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/History/HistoryDetail.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// The detail pane's audio export with the real transcode and a scripted save panel.
class HistoryDetailAudioExportTests : public ::testing::Test {
protected:
    HistoryDetailAudioExportTests() {
        recording = env.base() / "Recordings" / "rec.wav";
        std::filesystem::create_directories(recording.parent_path());
        ::lumenvale::testing::writeWav(recording, ::lumenvale::testing::sineAtLevel(-20, 1.0, 48000), 48000);
        item.id = HistoryTestEnvironment::uuid(1);
        item.recordingID = item.id;
        item.filePath = recording.string();
        item.startedAt = 1741780800;  // 2025-03-12 12:00 UTC: the 12th in every zone the tests run in
        detail = std::make_unique<HistoryDetail>(
            HistoryDetail::Environment{
                .mainExecutor = env.main,
                .timers = timers,
                .clock = clock,
                .outputs = FakeAudioOutput::factory(timers, output),
                .worker = worker,
                .catalog = env.catalog,
                .notifications = NotificationCenter::shared(),
                .events = events,
                .installKeyMonitor = {},
                .filePanel = &panel,
                .beginExport =
                    [this] {
                        flags.push_back(true);
                        HistoryAudioExportProgress::Started started = progress.begin();
                        // Cancelling before begin returns means the transcode starts out already
                        // cancelled, so the test does not race its thread.
                        if (cancelOnBegin) progress.cancel();
                        return started;
                    },
                .advanceExport = [this](std::uint64_t generation,
                                        double fraction) { progress.advance(generation, fraction); },
                .endExport =
                    [this](std::uint64_t generation) {
                        flags.push_back(false);
                        progress.end(generation);
                    },
            },
            item);
    }

    void exportAudio(const std::string& note = {}) {
        detail->performAudioExport(note, [this](const std::string& message, bool saved) {
            // The transcode runs on its own thread, so its outcome has to be handed back to the
            // main executor before the callback is called.
            EXPECT_TRUE(env.main.isCurrent());
            messages.emplace_back(message, saved);
        });
    }
    // Runs the main executor until a message arrives, waiting for the transcode's thread meanwhile.
    bool awaitMessage() {
        // Real time bounds the wait, because the transcode's thread does not follow the virtual
        // clock. If the 20 seconds pass without a message, the result is false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (messages.empty() && std::chrono::steady_clock::now() < deadline) {
            // Zero means nothing was queued; the short sleep then leaves the processor to the
            // transcode instead of spinning.
            if (env.main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !messages.empty();
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& [name, fields] : runtimeRecords) names.push_back(name);
        return names;
    }

    HistoryTestEnvironment env;
    // No test here runs this executor, so an export has to reach its outcome without it.
    ManualExecutor worker;
    // Has to stay above progress and timers: members are initialised in declaration order, and
    // both are built from the clock.
    VirtualClock clock;
    HistoryAudioExportProgress progress{clock};
    bool cancelOnBegin = false;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    HistoryEventLog events{{HistoryTestEnvironment::runtimeEvent(),
                            [this](std::string_view name, const nlohmann::json& fields) {
                                // The name arrives as a view, so it is copied into a string that
                                // stays valid after the call.
                                runtimeRecords.emplace_back(std::string(name), fields);
                            },
                            {}}};
    ::lumenvale::testing::FakeFilePanel panel;
    std::filesystem::path recording;
    HistoryItem item;
    // Declared after the environment, timers, event log and panel it is given, so it is destroyed
    // before them.
    std::unique_ptr<HistoryDetail> detail;
    std::vector<bool> flags;
    std::vector<std::pair<std::string, bool>> messages;
};

TEST_F(HistoryDetailAudioExportTests, SavesAnM4AAndReportsItsPathWithTheFlagAroundTheTranscode) {
    const auto destination = env.base() / "周会.m4a";
    panel.choice = destination;
    exportAudio("周会: 第 3 季度");
    ASSERT_EQ(panel.saveRequests.size(), 1u);
    EXPECT_EQ(panel.saveRequests[0].title, "导出录音");
    // Only the colon is dropped and the spaces stay, unlike transcript file names, which join the
    // words with hyphens.
    EXPECT_EQ(panel.saveRequests[0].proposedName, "周会 第 3 季度.m4a");
    // The main executor has not been run yet, so begin is called within the request itself and end
    // is still to come.
    EXPECT_EQ(flags, std::vector<bool>{true});
    ASSERT_TRUE(awaitMessage());
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"已保存到：" + destination.string(), true}}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    const auto probe = ::lumenvale::testing::probeAudio(destination);
    EXPECT_EQ(probe.at("codec_name"), "aac");
    // The recording was written at 48000 Hz, so 16000 shows that the audio was resampled and not
    // just put in a new container.
    EXPECT_EQ(probe.at("sample_rate"), "16000");
    EXPECT_EQ(probe.at("channels"), "1");
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"detail.audioExportStarted", "detail.audioExportFinished"}));
    const auto& finished = runtimeRecords.back().second;
    EXPECT_EQ(finished["target"], destination.string());
    EXPECT_EQ(finished["rowRecordingID"], item.id.uuidString());
    EXPECT_EQ(finished["historyEventVersion"], 1);
}

TEST_F(HistoryDetailAudioExportTests, ACancelledTranscodeEndsWithoutAMessageOrAFile) {
    const auto destination = env.base() / "cancelled.m4a";
    panel.choice = destination;
    cancelOnBegin = true;
    exportAudio();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A cancelled export sends no message, so awaitMessage would sit out its whole deadline; the
    // loop watches progress instead.
    while (progress.running() && std::chrono::steady_clock::now() < deadline) {
        if (env.main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(progress.running());
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(destination));
    // Cancelling has its own event and is not logged as a failure.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"detail.audioExportStarted", "detail.audioExportCancelled"}));
}

TEST_F(HistoryDetailAudioExportTests, CancelledPanelLeavesNoTrace) {
    // panel.choice is left unset, which stands for a user closing the panel.
    exportAudio("  ");
    ASSERT_EQ(panel.saveRequests.size(), 1u);
    // A blank note proposes the start time.
    EXPECT_TRUE(panel.saveRequests[0].proposedName.starts_with("2025年3月12日")) << panel.saveRequests[0].proposedName;
    // Runs whatever may be queued, so that a late flag or message would show up in the checks
    // below.
    env.main.runUntilIdle();
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(runtimeRecords.empty());
}

TEST_F(HistoryDetailAudioExportTests, MissingRecordingFailsAtOnceWithoutAPanel) {
    std::filesystem::remove(recording);
    // A destination is ready, so an export that did open the panel would carry on and be noticed.
    panel.choice = env.base() / "x.m4a";
    exportAudio();
    EXPECT_TRUE(panel.saveRequests.empty());
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{{"找不到录音文件。", false}}));
    // The end callback is called although begin never was, so a listener has to cope with an end
    // on its own.
    EXPECT_EQ(flags, std::vector<bool>{false});
    EXPECT_EQ(eventNames(), std::vector<std::string>{"detail.audioExportFailed"});
    EXPECT_EQ(runtimeRecords[0].second["error"], "找不到录音文件。");
}

// The refusal comes after the panel and the begin callback, so the flag goes up and down and the
// log shows a start before the failure.
TEST_F(HistoryDetailAudioExportTests, ExportOntoTheRecordingItselfIsRefusedAndLeavesItIntact) {
    const std::string before = HistoryTestEnvironment::read(recording);
    panel.choice = recording;
    exportAudio();
    ASSERT_TRUE(awaitMessage());
    EXPECT_FALSE(messages[0].second);
    EXPECT_FALSE(messages[0].first.empty());
    EXPECT_EQ(HistoryTestEnvironment::read(recording), before);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"detail.audioExportStarted", "detail.audioExportFailed"}));
    // The wording is left open, but the log and the user have to get the same text.
    EXPECT_EQ(runtimeRecords.back().second["error"], messages[0].first);
}

TEST_F(HistoryDetailAudioExportTests, RowWithoutAnAudioFileDoesNothing) {
    item.filePath.reset();
    // The pane was built with the earlier row, so changing item alone would not reach it. A row
    // without a path is ignored silently, whereas a path whose file is gone gives a message.
    detail->setRow(item);
    exportAudio();
    env.main.runUntilIdle();
    EXPECT_TRUE(panel.saveRequests.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(runtimeRecords.empty());
}

// The transcode outlives a pane the window replaced: its flag and message still arrive.
TEST_F(HistoryDetailAudioExportTests, OutcomeArrivesAfterThePaneIsGone) {
    panel.choice = env.base() / "after.m4a";
    exportAudio();
    // The main executor has not run since the request, so the outcome cannot have been delivered
    // before the pane is destroyed.
    detail.reset();
    ASSERT_TRUE(awaitMessage());
    EXPECT_TRUE(messages[0].second);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace lumenvale
