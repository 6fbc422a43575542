/*
 * Drives a HistoryDetail, the pane for one recording, through reading its sidecar files,
 * reloading, taking the space key and playing audio. File reads queue on a worker executor and
 * their results come back through the main executor, so a test decides how far a read gets by
 * choosing which of the two it runs. Playback moves when a test advances the virtual timers. The
 * usual order is to write files, make the pane, call appear(), drain both executors, and check the
 * pane and the events it logged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "App/History/HistoryDetail.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// The panes are locals of the tests, so they are gone before the executors, timers and callbacks
// in this fixture that they refer to.
class HistoryDetailTests : public ::testing::Test {
protected:
    // The item and its recording share uuid(n), so row(n) belongs with the files that sidecar(n,
    // ...) writes.
    HistoryItem row(int n, std::optional<std::string> filePath = std::nullopt) {
        HistoryItem item;
        item.id = HistoryTestEnvironment::uuid(n);
        item.recordingID = HistoryTestEnvironment::uuid(n);
        item.filePath = std::move(filePath);
        return item;
    }
    // The length is what tells files apart later: the audio test recognises the open file by its
    // duration of 10, 12 or 14 seconds.
    std::string wav(const std::string& name, double seconds) {
        const auto file = env.base() / "Recordings" / name;
        std::filesystem::create_directories(file.parent_path());
        testing::writeWav(file, testing::sineAtLevel(-20, seconds, 16000), 16000);
        return file.string();
    }
    // The name is the recording's uuid plus the suffix, and the suffix decides what the bytes are
    // read as. Writing again changes the disk at once, but a pane sees it on its next read.
    void sidecar(int n, const std::string& suffix, std::string_view bytes) {
        HistoryTestEnvironment::write(env.base() / "Transcripts" / (HistoryTestEnvironment::uuid(n).uuidString() + suffix),
                                      bytes);
    }

    std::unique_ptr<HistoryDetail> make(HistoryItem item,
                                        std::function<bool(const Uuid&, const std::string&)> transcribeAgain = {}) {
        return std::make_unique<HistoryDetail>(
            HistoryDetail::Environment{
                .mainExecutor = env.main,
                .timers = timers,
                .clock = clock,
                .outputs = FakeAudioOutput::factory(timers, output),
                .worker = worker,
                .catalog = env.catalog,
                .notifications = NotificationCenter::shared(),
                .events = events,
                .transcribingIDs = nullptr,
                .installKeyMonitor =
                    [this](HistoryDetail::KeyHandler handler) -> std::optional<Subscription> {
                    // The handler is kept so that a test can press keys by calling it, and the
                    // count shows whether a monitor was installed twice.
                    ++installs;
                    keyHandler = std::move(handler);
                    // An engaged optional means a monitor is in place. The Subscription in it is
                    // not tied to keyHandler.
                    return Subscription();
                },
                .transcribeAgain = std::move(transcribeAgain),
            },
            std::move(item));
    }

    // A read finishes on the worker and is delivered on the main executor, which may queue more
    // work, so both run in turns until a whole round does nothing.
    void settle() {
        // The sum runs both executors in each round; with || the main executor would be skipped
        // whenever the worker had run something.
        while (worker.runUntilIdle() + env.main.runUntilIdle() > 0) {
        }
    }
    // Advances in blocks of 0.01 s, so step(0.5) makes 50 moves. The worker is not run here: file
    // work queued during a step waits for settle().
    void step(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01)); i < n; ++i) {
            timers.advance(0.01);
            env.main.runUntilIdle();
        }
    }
    // Gives the fields oldest first, so back() is the newest. Records add up over the whole test,
    // which is why the tests compare totals.
    std::vector<nlohmann::json> records(std::string_view name) const {
        std::vector<nlohmann::json> found;
        for (const auto& [recorded, fields] : runtimeRecords) {
            if (recorded == name) found.push_back(fields);
        }
        return found;
    }

    HistoryTestEnvironment env;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    // Asked through a callback instead of being copied into the log, so a test can switch it on
    // between two reads.
    bool playbackDiagnostics = false;
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    HistoryEventLog events{{HistoryTestEnvironment::runtimeEvent(),
                            [this](std::string_view name, const nlohmann::json& fields) {
                                runtimeRecords.emplace_back(std::string(name), fields);
                            },
                            [this] { return playbackDiagnostics; }}};
    int installs = 0;
    HistoryDetail::KeyHandler keyHandler;
};

// Takes one pane through blank files, a source alone, a bilingual text and a row without a
// recording. A broken sidecar counts as absent and leaves the others usable.
TEST_F(HistoryDetailTests, ReadsEachSidecarOnItsOwnAndDerivesTheViewFromTheTrimmedTexts) {
    // A whitespace-only source and an empty bilingual file with the translation toggle on.
    sidecar(1, ".txt", " \n\t\n ");
    sidecar(1, ".bilingual.txt", "");
    sidecar(1, ".words.json", "{not json");
    auto detail = make(row(1));
    detail->appear();
    settle();
    EXPECT_EQ(detail->transcriptPayload(), HistoryTranscriptPayload());
    EXPECT_TRUE(detail->showTranslation());
    EXPECT_EQ(detail->viewMode(), 0);
    EXPECT_FALSE(detail->hasBilingualTranscript());
    EXPECT_FALSE(detail->wordTimeline());
    // Without a usable timeline the count is absent here, while the event below reports 0 sentence
    // timings.
    EXPECT_EQ(detail->sentenceCount(), std::nullopt);
    auto loaded = records("detail.transcriptLoaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]["reason"], "appear");
    // Counts the text before trimming: space, newline, tab, newline and space make 5, though the
    // payload is empty.
    EXPECT_EQ(loaded[0]["sourceCharacters"], 5);
    EXPECT_EQ(loaded[0]["bilingualCharacters"], 0);
    EXPECT_EQ(loaded[0]["hasWordTimeline"], false);
    EXPECT_EQ(loaded[0]["sentenceTimingCount"], 0);
    EXPECT_EQ(loaded[0]["rowExists"], true);
    EXPECT_EQ(loaded[0]["historyEventVersion"], 1);
    EXPECT_TRUE(records("playback.transcriptLoaded").empty());

    // Source text with a bilingual file that is no UTF-8: the copy text is the trimmed source; a good timeline
    // still counts its sentences.
    sidecar(1, ".txt", "  第一句。\n第二句。\n");
    // The byte 0xff cannot occur in UTF-8, so this file yields no bilingual text and the copy text
    // stays with the source.
    sidecar(1, ".bilingual.txt", "\xff\xfe broken");
    HistoryWordTimeline timeline;
    timeline.words = {{"a", 0.1, HistoryTestEnvironment::uuid(7)}, {"b", 0.5, HistoryTestEnvironment::uuid(8)}};
    sidecar(1, ".words.json", timeline.toJSON().dump());
    // Turned on between the reads, so just the second one leaves a playback record.
    playbackDiagnostics = true;
    detail->loadTranscript("recordingTranscriptDidUpdate");
    settle();
    EXPECT_EQ(detail->transcriptPayload().sourceText, "第一句。\n第二句。");
    EXPECT_EQ(detail->bilingualTranscript(), "");
    EXPECT_EQ(detail->copyText(), "第一句。\n第二句。");
    ASSERT_TRUE(detail->wordTimeline());
    EXPECT_EQ(detail->sentenceCount(), 2);
    const auto playback = records("playback.transcriptLoaded");
    ASSERT_EQ(playback.size(), 1u);
    EXPECT_EQ(playback[0]["historyPlaybackDiagnosticsVersion"], 1);
    EXPECT_EQ(playback[0]["wordCount"], 2);
    EXPECT_EQ(playback[0]["sentenceTimingCount"], 2);

    // A bilingual text switches the view until the toggle is turned off.
    sidecar(1, ".bilingual.txt", "第一句。\nFirst.\n");
    detail->loadTranscript("recordingTranscriptDidUpdate");
    settle();
    EXPECT_EQ(detail->viewMode(), 1);
    EXPECT_EQ(detail->copyText(), "第一句。\nFirst.");
    // Takes effect without a new read: the bilingual text stays held, while the view mode and the
    // copy text go back to the source.
    detail->setShowTranslation(false);
    EXPECT_EQ(detail->viewMode(), 0);
    EXPECT_TRUE(detail->hasBilingualTranscript());
    EXPECT_EQ(detail->copyText(), "第一句。\n第二句。");

    // A row without recording identifier clears everything.
    auto live = row(2);
    live.recordingID.reset();
    live.live = true;
    // No settle() follows: the old text must be gone as soon as setRow() returns.
    detail->setRow(live);
    EXPECT_EQ(detail->transcript(), "");
    EXPECT_FALSE(detail->wordTimeline());
    EXPECT_EQ(records("detail.recordingChanged").back()["previousRecordingID"],
              HistoryTestEnvironment::uuid(1).uuidString());
    EXPECT_EQ(records("detail.recordingChanged").back()["recordingID"], "");
}

// The notification centre is process-wide and a post carries a recording's uuid, so the pane has
// to compare it with its own.
TEST_F(HistoryDetailTests, ReloadsOnlyForItsOwnRecordingsTranscriptUpdate) {
    sidecar(1, ".txt", "旧的");
    auto detail = make(row(1));
    detail->appear();
    settle();
    sidecar(1, ".txt", "新的");
    // The new text is already on disk, so a reload caused by the wrong uuid would show.
    NotificationCenter::shared().post(std::string(recordingTranscriptDidUpdate), HistoryTestEnvironment::uuid(2));
    settle();
    EXPECT_EQ(detail->transcript(), "旧的");
    EXPECT_EQ(records("detail.transcriptLoaded").size(), 1u);

    auto live = row(1);
    live.live = true;
    detail->setRow(live);
    NotificationCenter::shared().post(std::string(recordingTranscriptDidUpdate), HistoryTestEnvironment::uuid(1));
    settle();
    EXPECT_EQ(detail->transcript(), "新的");
    EXPECT_EQ(records("detail.transcriptLoaded").back()["reason"], "recordingTranscriptDidUpdate");

    // The live row was saved.
    live.live = false;
    // Going from live to saved on the same recording starts a read by itself, without a
    // notification.
    detail->setRow(live);
    settle();
    EXPECT_EQ(records("detail.liveFinished").size(), 1u);
    EXPECT_EQ(records("detail.transcriptLoaded").back()["reason"], "liveFinished");
}

// A day's word timeline takes a while to read: the main executor never waits on it, a read overtaken by a newer
// one is never shown, and a pane closed meanwhile is not touched.
TEST_F(HistoryDetailTests, ReadsTheSidecarsOnTheWorkerAndShowsOnlyTheLatestRead) {
    HistoryWordTimeline timeline;
    timeline.words = {{"a", 0.1, HistoryTestEnvironment::uuid(7)}};
    sidecar(1, ".words.json", timeline.toJSON().dump());
    sidecar(1, ".txt", "第一次");
    auto detail = make(row(1));
    detail->appear();
    // The worker has not run, so the read is still queued and there is nothing to show or log.
    env.main.runUntilIdle();
    EXPECT_FALSE(detail->wordTimeline());
    EXPECT_TRUE(records("detail.transcriptLoaded").empty());
    // The first read now completes, but its result stays undelivered because the main executor
    // does not run before the second request.
    EXPECT_GT(worker.runUntilIdle(), 0u);

    sidecar(1, ".txt", "第二次");
    detail->loadTranscript("recordingTranscriptDidUpdate");
    settle();
    EXPECT_EQ(detail->transcript(), "第二次");
    ASSERT_TRUE(detail->wordTimeline());
    const auto loaded = records("detail.transcriptLoaded");
    // The single record, with the later reason, shows that the overtaken result was dropped before
    // it was shown or logged.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]["reason"], "recordingTranscriptDidUpdate");

    detail->loadTranscript("recordingTranscriptDidUpdate");
    // The pane goes while its read is queued; settle() then runs what is left, which must not
    // reach the destroyed object.
    detail.reset();
    settle();
    EXPECT_EQ(records("detail.transcriptLoaded").size(), 1u);
}

// Until its sidecars are read the pane is loading, which is not the same as having no text: only once the read
// found none does it offer to transcribe the recording again.
TEST_F(HistoryDetailTests, WhileItsTextsAreReadThePaneIsLoadingAndOffersNothing) {
    std::vector<std::pair<Uuid, std::string>> asked;
    const auto audio = wav("a.wav", 1);
    auto detail = make(row(1, audio), [&](const Uuid& id, const std::string& path) {
        asked.emplace_back(id, path);
        return true;
    });
    int changes = 0;
    const auto counted = detail->changed.connect([&] { ++changes; });
    // True before appear() has asked for a read, so an unread recording is not mistaken for an
    // empty one.
    EXPECT_TRUE(detail->isLoadingTranscript());
    detail->appear();
    env.main.runUntilIdle();
    EXPECT_TRUE(detail->isLoadingTranscript());
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(detail->offersTranscribeAgain());
    detail->transcribeAgain();
    EXPECT_TRUE(asked.empty());
    settle();
    EXPECT_FALSE(detail->isLoadingTranscript());
    EXPECT_TRUE(detail->transcript().empty());
    ASSERT_TRUE(detail->offersTranscribeAgain());
    detail->transcribeAgain();
    // Of the two calls to transcribeAgain(), the one made while loading was not passed on.
    EXPECT_EQ(asked, (std::vector<std::pair<Uuid, std::string>>{{HistoryTestEnvironment::uuid(1), audio}}));

    // A text read while a later read is under way stays shown; a recording with text is not offered again here.
    sidecar(1, ".txt", "Hello.");
    detail->loadTranscript("recordingTranscriptDidUpdate");
    EXPECT_TRUE(detail->isLoadingTranscript());
    settle();
    EXPECT_EQ(detail->transcript(), "Hello.");
    EXPECT_FALSE(detail->offersTranscribeAgain());
}

TEST_F(HistoryDetailTests, SpaceTogglesOnlyForTheLoadedHistoryWindowWithoutCommandModifiers) {
    auto detail = make(row(1, wav("a.wav", 10)));
    detail->appear();
    // A second appear() must not add a second monitor, or one press could toggle playback twice.
    detail->appear();
    EXPECT_EQ(installs, 1);
    ASSERT_TRUE(keyHandler);

    const HistoryDetail::KeyPress space{.isSpace = true, .inHistoryWindow = true};
    // Not loaded yet: passes through.
    EXPECT_FALSE(keyHandler(space));
    settle();
    ASSERT_TRUE(detail->audio().isLoaded().get());

    // The field takes stands for two expectations: the handler returns true and playback toggles.
    // A refused press returns false and leaves playback as it was.
    struct Case {
        const char* name;
        HistoryDetail::KeyPress press;
        bool editing;
        bool takes;
    };
    const Case cases[] = {
        {"plain", space, false, true},
        {"control", {.isSpace = true, .inHistoryWindow = true, .control = true}, false, false},
        {"alt", {.isSpace = true, .inHistoryWindow = true, .alt = true}, false, false},
        {"meta", {.isSpace = true, .inHistoryWindow = true, .meta = true}, false, false},
        {"another window", {.isSpace = true, .inHistoryWindow = false}, false, false},
        {"another key", {.isSpace = false, .inHistoryWindow = true}, false, false},
        {"editing the note", space, true, false},
    };
    // The first case starts playback and the rest are refused, so they run against a playing clip,
    // where a wrong toggle would pause it.
    for (const auto& c : cases) {
        detail->setEditingNote(c.editing);
        const bool wasPlaying = detail->audio().isPlaying().get();
        EXPECT_EQ(keyHandler(c.press), c.takes) << c.name;
        EXPECT_EQ(detail->audio().isPlaying().get(), c.takes ? !wasPlaying : wasPlaying) << c.name;
    }

    // Leaving removes the monitor and ends editing; coming back installs it again.
    detail->setEditingNote(true);
    detail->disappear();
    EXPECT_FALSE(detail->hasKeyMonitor());
    EXPECT_FALSE(detail->isEditingNote());
    detail->appear();
    EXPECT_EQ(installs, 2);
}

// The recording stays the same while its path changes; when the new file is opened depends on
// whether the old one is playing.
TEST_F(HistoryDetailTests, FollowsANewAudioFileAndReturnsToThePosition) {
    auto item = row(1, wav("a.wav", 10));
    auto detail = make(item);
    detail->appear();
    settle();
    auto& audio = detail->audio();
    ASSERT_DOUBLE_EQ(audio.duration().get(), 10.0);

    // Paused: the player reads the new file at once and seeks back.
    audio.seek(3.0, false);
    item.filePath = wav("a.m4a.wav", 12);
    detail->setRow(item);
    settle();
    EXPECT_DOUBLE_EQ(audio.duration().get(), 12.0);
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), 3.0);
    EXPECT_TRUE(records("detail.recordingChanged").empty());

    // Playing: it keeps the open file until the next pause.
    audio.togglePlay();
    step(1.0);
    item.filePath = wav("b.wav", 14);
    detail->setRow(item);
    // Drains the executors without moving time, so a file opened too early would show here as a
    // duration of 14.
    settle();
    EXPECT_TRUE(audio.isPlaying().get());
    EXPECT_DOUBLE_EQ(audio.duration().get(), 12.0);
    step(0.5);
    audio.togglePlay();
    // Read before settle(), because the waiting file is opened there and the position has to
    // survive that exactly.
    const double pausedAt = audio.currentTime().get();
    // Played from 3.0 for 1.0 and then 0.5 seconds, which makes about 4.5.
    EXPECT_NEAR(pausedAt, 4.5, 0.16);
    settle();
    EXPECT_DOUBLE_EQ(audio.duration().get(), 14.0);
    EXPECT_DOUBLE_EQ(audio.currentTime().get(), pausedAt);
    EXPECT_FALSE(audio.isPlaying().get());
}

}  // namespace
}  // namespace lumenvale
